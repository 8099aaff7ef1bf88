/*
 * Builds the control pieces that stand below a generator page's action bar. The controls line is
 * the part with changing state: when a resize crosses the width one row needs, it tears down its
 * layout and builds the other one around the same group widgets. The groups outlive each rebuild,
 * while the layout and the wrapping lines are thrown away. The editing line shows a text and
 * passes a click on to the callback it was given.
 */
#include "GeneratorParts.h"

#include "MainWindow/MainWindowModel.h"
#include "Views/FlowLayout.h"
#include "Views/TextEntry.h"
#include "Views/ViewStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

namespace tessik {

QWidget* controlGroup(QWidget* parent, int spacing, const QList<QWidget*>& items) {
    auto* group = new QWidget(parent);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // The layout already belongs to the group, so adding an item also makes the group its parent,
    // whatever widget it was created under.
    for (QWidget* item : items)
        layout->addWidget(item, 0, Qt::AlignVCenter);
    return group;
}

QLineEdit* makeNameField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(name, parent);
    field->setObjectName(QStringLiteral("nameField"));
    TextEntry::name(field);
    field->setAccessibleName(QStringLiteral("Name"));
    field->setMinimumWidth(90);
    field->setMaximumWidth(150);
    return field;
}

TwoArrangements::TwoArrangements(QList<QWidget*> groups, QList<int> narrowLines,
                                 std::optional<int> flexibleGap, int rowSpacing, int stackedSpacing,
                                 QWidget* parent)
    : QWidget(parent), m_groups(std::move(groups)), m_narrowLines(std::move(narrowLines)), m_gap(flexibleGap),
      m_rowSpacing(rowSpacing), m_stackedSpacing(stackedSpacing) {
    for (QWidget* group : m_groups)
        group->setParent(this);
    // Builds the row at once, so m_layout is set before any resize; a resize to less than the row
    // needs then switches to lines.
    arrange(true);
}

// Adds the groups' preferred widths and the spacing between them; the gap replaces the last
// spacing instead of adding to it. Two groups of 350 and 260 with spacing 12 and gap 16 need 350 +
// 260 + 12 + 4 = 626. With no groups the count is held at 0, so the spacing can't turn negative.
int TwoArrangements::wideWidth() const {
    int width = 0;
    for (QWidget* group : m_groups)
        width += group->sizeHint().width();
    width += m_rowSpacing * int(std::max<qsizetype>(m_groups.size() - 1, 0));
    if (m_gap) width += *m_gap - m_rowSpacing;
    return width;
}

void TwoArrangements::arrange(bool wide) {
    m_wide = wide;
    // Take the groups back before the old lines go.
    for (QWidget* group : m_groups)
        group->setParent(this);
    // A widget takes one layout at a time, so the old one has to go before a new one is installed.
    // On the first call it is null and the delete does nothing.
    delete m_layout;
    qDeleteAll(m_lines);
    m_lines.clear();
    if (wide) {
        auto* row = new QHBoxLayout(this);
        row->setSpacing(m_rowSpacing);
        for (int i = 0; i < m_groups.size(); ++i) {
            if (m_gap && i == m_groups.size() - 1 && m_groups.size() > 1) {
                row->addStretch(1);
                row->addSpacing(*m_gap - m_rowSpacing);
            }
            row->addWidget(m_groups[i], 0, Qt::AlignVCenter);
        }
        if (!m_gap) row->addStretch(1);
        // The one row must not hold the width up: narrower, it gives way to the lines.
        row->setSizeConstraint(QLayout::SetNoConstraint);
        setMinimumWidth(0);
        m_layout = row;
    } else {
        auto* column = new QVBoxLayout(this);
        column->setSpacing(m_stackedSpacing);
        int next = 0;
        // The counts are used up in list order: {1, 1} gives two lines of one group each. They
        // must add up to at least the number of groups, since a group left over gets no line and
        // no layout places it.
        for (int count : m_narrowLines) {
            // Each line wraps its groups when even it is too wide.
            auto* line = new QWidget(this);
            auto* flow = new FlowLayout(line, m_rowSpacing);
            flow->setContentsMargins(0, 0, 0, 0);
            for (int i = 0; i < count && next < m_groups.size(); ++i) {
                m_groups[next]->setParent(line);
                flow->addWidget(m_groups[next++]);
            }
            m_lines.append(line);
            column->addWidget(line);
        }
        m_layout = column;
    }
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Changing a widget's parent hides it, so the groups moved above must be shown again.
    for (QWidget* group : m_groups)
        group->show();
    updateGeometry();
}

void TwoArrangements::resizeEvent(QResizeEvent* event) {
    const bool fits = event->size().width() >= wideWidth();
    if (fits != m_wide) arrange(fits);
    QWidget::resizeEvent(event);
}

EditingLine::EditingLine(std::function<void()> startFresh, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("editingText"));
    m_text->setWordWrap(true);
    useSecondaryInk(m_text);
    row->addWidget(m_text, 1);
    m_button = new QPushButton(QStringLiteral("Start Fresh"), this);
    m_button->setObjectName(QStringLiteral("startFreshButton"));
    m_button->setToolTip(QStringLiteral("Stop editing the saved palette; Save makes a new one"));
    m_button->setFont(styledFont(TextStyle::callout));
    connect(m_button, &QPushButton::clicked, this, [startFresh = std::move(startFresh)] { startFresh(); });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
}

QString EditingLine::textFor(const QString& paletteName) {
    return QStringLiteral("Editing “") + paletteName +
           QStringLiteral("”. Save writes the changes back into that palette.");
}

void EditingLine::setPaletteName(const QString& name) {
    m_text->setText(textFor(name));
}

} // namespace tessik
