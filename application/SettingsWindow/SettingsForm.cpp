#include "SettingsForm.h"

#include "SettingsModel.h"
#include "Views/FocusMark.h"
#include "Views/ScrollerStyle.h"
#include "Views/UIState.h"
#include "Views/ViewStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessik {
namespace {
constexpr int rowHeight = 36;
constexpr int rowPadding = 12;
} // namespace

FormSection::FormSection(QWidget* parent) : QFrame(parent) {
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 2, 0, 2);
    m_rows->setSpacing(0);
}

void FormSection::addRow(QWidget* content) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowPadding, 6, rowPadding, 6);
    layout->addStrut(rowHeight - 12);
    layout->addWidget(content);
    m_rows->addWidget(row);
}

QLabel* FormSection::addRow(const QString& label, QWidget* control) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowPadding, 4, rowPadding, 4);
    layout->addStrut(rowHeight - 8);
    auto* title = new QLabel(label, row);
    layout->addWidget(title);
    layout->addStretch(1);
    layout->addWidget(control);
    control->setAccessibleName(label);
    m_rows->addWidget(row);
    return title;
}

QCheckBox* FormSection::addToggle(const QString& title, bool on, std::function<void(bool)> changed) {
    auto* box = new QCheckBox(this);
    box->setChecked(on);
    addRow(title, box);
    QObject::connect(box, &QCheckBox::toggled, box,
                     [changed = std::move(changed)](bool value) { changed(value); });
    return box;
}

void FormSection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = primaryInk(palette());
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(box, withOpacity(ink, 0.04));
    painter.setPen(QPen(withOpacity(ink, 0.10), 1));
    painter.drawPath(box);
    // Hairlines between rows, inset like the rows' content.
    for (int i = 1; i < m_rows->count(); ++i) {
        const QWidget* row = m_rows->itemAt(i)->widget();
        if (!row || !row->isVisible()) continue;
        const double y = row->geometry().top() + 0.5;
        painter.drawLine(QPointF(rowPadding, y), QPointF(width() - rowPadding, y));
    }
}

SettingsForm* SettingsForm::fill(QWidget* pane, SettingsModel& model) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(model, pane);
    layout->addWidget(form);
    return form;
}

QLabel* SettingsForm::caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(styledFont(TextStyle::caption));
    useSecondaryInk(label);
    return label;
}

SettingsForm::SettingsForm(SettingsModel& model, QWidget* parent) : QWidget(parent) {
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of the Tab key, which would show nothing: the pane scrolls to
    // each control the focus reaches, and the wheel scrolls it anywhere.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    keepFocusInView(m_scroll);
    auto* content = new QWidget(m_scroll);
    // The content is exactly as wide as the pane, never wider: there is no
    // horizontal scroll bar, so a row wider than the pane would put its
    // trailing controls out of reach. Rows shorten their texts instead.
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 12, 20, 20);
    m_column->setSpacing(6);
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    m_outer->addWidget(m_scroll, 1);

    m_scrolls = new UIState<bool>(false, this);
    compensateScrollBar(m_scroll, *m_scrolls);
    QObject::connect(m_scrolls, &UIStateBase::changed, this,
                     [this, &model] { model.setPaneScrolls(m_scrolls->value()); });
    model.setPaneScrolls(false);
}

FormSection* SettingsForm::addSection(const QString& header) {
    if (m_column->count() > 1) m_column->insertSpacing(m_column->count() - 1, 12);
    auto* title = new QLabel(header, m_column->parentWidget());
    title->setFont(styledFont(TextStyle::headline));
    title->setContentsMargins(4, 0, 0, 2);
    m_column->insertWidget(m_column->count() - 1, title);
    auto* section = new FormSection(m_column->parentWidget());
    section->setAccessibleName(header);
    m_column->insertWidget(m_column->count() - 1, section);
    return section;
}

void SettingsForm::addWidget(QWidget* widget) {
    m_column->insertWidget(m_column->count() - 1, widget);
}

void SettingsForm::setFooter(QWidget* footer) {
    m_outer->addWidget(footer, 0);
}

} // namespace tessik
