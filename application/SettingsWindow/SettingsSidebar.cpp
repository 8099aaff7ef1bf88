#include "SettingsSidebar.h"

#include "SettingsModel.h"
#include "Views/SidebarRow.h"
#include "Views/TextEntry.h"
#include "Views/ViewStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

namespace tessik {
namespace {
constexpr int TabRole = Qt::UserRole + 1;
const QString noMatches = QStringLiteral("No matches");
} // namespace

SettingsSidebar::SettingsSidebar(SettingsModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 12, 10, 10);
    layout->setSpacing(8);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search settings…"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Search settings"));
    TextEntry::line(m_search, FieldBound::search, QStringLiteral("search"));
    m_search->setText(model.query());
    layout->addWidget(m_search);

    m_list = new QListWidget(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // The sidebar rows, which ring the current row while the keyboard is on the list.
    styleAsSidebar(m_list);
    layout->addWidget(m_list, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_model.setQuery(text); });
    connect(&model, &SettingsModel::queryChanged, this, [this] {
        if (m_search->text() != m_model.query()) m_search->setText(m_model.query());
        rebuild();
    });
    connect(&model, &SettingsModel::tabChanged, this, &SettingsSidebar::selectCurrent);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &SettingsSidebar::followSelection);
    rebuild();
}

void SettingsSidebar::rebuild() {
    m_rebuilding = true;
    m_list->clear();
    for (SettingsTab tab : allSettingsTabs()) {
        if (!settingsTabMatches(tab, m_model.query())) continue;
        auto* item = new QListWidgetItem(settingsTabTitle(tab), m_list);
        item->setData(TabRole, int(tab));
        item->setData(SidebarRowDelegate::IconRole, toRawValue(settingsTabIcon(tab)));
    }
    if (m_list->count() == 0) {
        // Shown as a label over an empty, unselectable row so the row fill never draws.
        auto* item = new QListWidgetItem(m_list);
        item->setFlags(Qt::NoItemFlags);
        item->setData(Qt::AccessibleTextRole, noMatches);
        auto* label = new QLabel(noMatches);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setContentsMargins(0, 8, 0, 0);
        useSecondaryInk(label);
        item->setSizeHint(QSize(0, 34));
        m_list->setItemWidget(item, label);
    }
    m_rebuilding = false;
    selectCurrent();
}

void SettingsSidebar::selectCurrent() {
    m_rebuilding = true;
    m_list->clearSelection();
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        if (item->data(TabRole).isValid() && SettingsTab(item->data(TabRole).toInt()) == m_model.tab()) {
            item->setSelected(true);
            m_list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        }
    }
    m_rebuilding = false;
    m_list->viewport()->update();
}

void SettingsSidebar::followSelection() {
    if (m_rebuilding) return;
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty() || !selected.first()->data(TabRole).isValid()) {
        // Deselection (a click in empty list space) keeps the pane selected.
        selectCurrent();
        return;
    }
    m_model.setTab(SettingsTab(selected.first()->data(TabRole).toInt()));
}

QStringList SettingsSidebar::rowTitlesForTesting() const {
    QStringList titles;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem* item = m_list->item(row);
        titles.append(item->data(TabRole).isValid() ? item->text()
                                                    : item->data(Qt::AccessibleTextRole).toString());
    }
    return titles;
}

void SettingsSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.fillRect(rect(), withOpacity(primaryInk(palette()), 0.04));
}

} // namespace tessik
