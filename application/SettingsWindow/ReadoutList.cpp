#include "ReadoutList.h"

#include "FormatsModel.h"
#include "ReorderableList.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/FocusMark.h"
#include "Views/IconView.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/TextElision.h"
#include "Views/ViewStyle.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessik {
namespace {
constexpr int rowHeight = 32;
constexpr int sampleWidth = 260;
} // namespace

ReadoutRows::ReadoutRows(QWidget* parent) : QListWidget(parent) {
    ReorderableList::setUp(this);
    setAutoFillBackground(false);
}

int ReadoutRows::destinationRow(const QPoint& position) const {
    return ReorderableList::destinationRow(this, position);
}

void ReadoutRows::dropEvent(QDropEvent* event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QList<int> sources;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        sources.append(index.row());
    std::sort(sources.begin(), sources.end());
    const int destination = destinationRow(event->position().toPoint());
    // A copy answer keeps the view from removing the dragged rows itself.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit moveRequested(sources, destination);
}

ReadoutList::ReadoutList(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_rows = new ReadoutRows(this);
    column->addWidget(m_rows);
    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    m_add = new QPushButton(QStringLiteral("Add Format…"), this);
    m_add->setAutoDefault(false);
    m_add->setMenu(new QMenu(m_add));
    closing->addWidget(m_add);
    column->addLayout(closing);
    connect(m_rows, &ReadoutRows::moveRequested, this,
            [this](QList<int> sources, int destination) { move(sources, destination); });
    connect(&state.settings(), &AppSettings::readoutFormatIDsChanged, this, &ReadoutList::refresh);
    connect(&state.library(), &Library::customFormatsChanged, this, &ReadoutList::refresh);
    connect(&state, &AppState::currentColorChanged, this, &ReadoutList::refresh);
    refresh();
}

void ReadoutList::move(const QList<int>& sourceRows, int destinationRow) {
    AppSettings& settings = m_state.settings();
    const auto all = ColorFormat::allFormats(m_state.library().customFormats());
    settings.setReadoutFormatIDs(
        ReadoutOps::moved(settings.readoutFormatIDs(), all, sourceRows, destinationRow));
}

void ReadoutList::add(const QString& id) {
    AppSettings& settings = m_state.settings();
    settings.setReadoutFormatIDs(ReadoutOps::added(settings.readoutFormatIDs(), id));
}

void ReadoutList::remove(const QString& id) {
    AppSettings& settings = m_state.settings();
    settings.setReadoutFormatIDs(ReadoutOps::removed(settings.readoutFormatIDs(), id));
}

QAbstractButton* ReadoutList::removeButtonForTesting(int row) const {
    QWidget* widget = m_rows->itemWidget(m_rows->item(row));
    return widget ? widget->findChild<QAbstractButton*>() : nullptr;
}

QStringList ReadoutList::rowTitlesForTesting() const {
    QStringList titles;
    for (int row = 0; row < m_rows->count(); ++row)
        titles.append(m_rows->item(row)->data(Qt::AccessibleTextRole).toString());
    return titles;
}

void ReadoutList::refresh() {
    const QStringList selected = m_state.settings().readoutFormatIDs();
    const auto all = ColorFormat::allFormats(m_state.library().customFormats());
    const ColorValue sample = m_state.currentColor();
    const bool removable = ReadoutOps::canRemove(selected);
    m_rows->clear();
    // Names read together keep where they differ in sight, as in the sidebar.
    const std::vector<ColorFormat> chosen = ReadoutOps::chosen(selected, all);
    QStringList names;
    for (const ColorFormat& format : chosen)
        names.append(format.name);
    const QList<TextElision::Apart> aparts =
        TextElision::apart(names, TextElision::mostShownOnScreen(font()));
    qsizetype index = 0;
    for (const ColorFormat& format : chosen) {
        auto* item = new QListWidgetItem(m_rows);
        item->setData(Qt::AccessibleTextRole, TextElision::bounded(format.name, TextElision::spokenMost));
        item->setData(Qt::UserRole, format.id);
        item->setSizeHint(QSize(0, rowHeight));
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 0, 0, 0);
        // Both texts give way in the middle, so the remove button stays in the row.
        auto* name = new MiddleElidedLabel(format.name);
        name->setElidesApart([apart = aparts.value(index++)] { return apart; });
        name->setToolTip(TextElision::bounded(format.name, name->font()));
        layout->addWidget(name);
        layout->addStretch(1);
        const QString text = format.render(sample);
        auto* rendered = new MiddleElidedLabel(text);
        rendered->setObjectName(QStringLiteral("sample"));
        rendered->setToolTip(text);
        rendered->setMaximumWidth(sampleWidth);
        rendered->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        useSecondaryInk(rendered);
        layout->addWidget(rendered);
        auto* remove = new QToolButton;
        remove->setIcon(makeIcon(Icon::remove, secondaryInk(palette())));
        remove->setIconSize(QSize(14, 14));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Remove from readout"));
        remove->setAccessibleName(QStringLiteral("Remove from readout"));
        remove->setEnabled(removable);
        const QString id = format.id;
        connect(remove, &QToolButton::clicked, this, [this, id] {
            // The row goes away with the list it writes: finish the click first.
            QMetaObject::invokeMethod(
                this, [this, id] { this->remove(id); }, Qt::QueuedConnection);
        });
        layout->addWidget(remove);
        m_rows->setItemWidget(item, row);
    }
    // Tab reaches the rows' buttons where they sit, before "Add Format…".
    QList<QWidget*> rows;
    for (int i = 0; i < m_rows->count(); ++i)
        rows.append(m_rows->itemWidget(m_rows->item(i)));
    placeInTabOrder(m_rows, tabStopsIn(rows));
    m_rows->setFixedHeight(std::max(1, m_rows->count()) * rowHeight + 2);
    m_rows->setVisible(m_rows->count() > 0);

    const auto available = ReadoutOps::available(selected, all);
    QMenu* menu = m_add->menu();
    menu->clear();
    for (const auto& [group, formats] : groupedFormats(available)) {
        menu->addSection(group);
        for (const ColorFormat& format : formats) {
            const QString id = format.id;
            // The menu is rebuilt from the list it writes: let the action finish first.
            connect(menu->addAction(TextElision::menuName(format.name, menu->font())), &QAction::triggered,
                    this, [this, id] {
                        QMetaObject::invokeMethod(
                            this, [this, id] { add(id); }, Qt::QueuedConnection);
                    });
        }
    }
    m_add->setEnabled(!available.empty());
}

} // namespace tessik
