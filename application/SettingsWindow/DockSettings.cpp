#include "DockSettings.h"

#include "Platform/ColorBridging.h"
#include "Platform/ConfirmDestructive.h"
#include "Settings/AppSettings.h"
#include "SettingsWindow/DockPaneRules.h"
#include "SettingsWindow/ReorderableList.h"
#include "SettingsWindow/ResetFooter.h"
#include "SettingsWindow/SettingsForm.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/FocusMark.h"
#include "Views/IconView.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/SegmentedControl.h"
#include "Views/TextElision.h"
#include "Views/ViewStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessik {
namespace {

constexpr int rowHeight = 30;

// The first colours of a palette side by side in a small rounded strip.
class PreviewStrip final : public QWidget {
public:
    PreviewStrip(QList<QColor> colors, QWidget* parent) : QWidget(parent), colors(std::move(colors)) {
        setFixedSize(20, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 4, 4);
        painter.setClipPath(clip);
        painter.fillRect(rect(), withOpacity(systemGray(), 0.2));
        const double width = colors.isEmpty() ? 0 : double(this->width()) / double(colors.size());
        for (qsizetype i = 0; i < colors.size(); ++i)
            painter.fillRect(QRectF(double(i) * width, 0, width + 0.5, height()), colors[i]);
    }

private:
    QList<QColor> colors;
};

// The palette rows; a drop hands the move to the pane instead of moving
// items itself, since the stored list is what decides the order.
class PaletteList final : public QListWidget {
public:
    std::function<void(QList<qsizetype>, qsizetype)> moved;

    explicit PaletteList(QWidget* parent) : QListWidget(parent) {
        ReorderableList::setUp(this);
        setFocusPolicy(Qt::NoFocus);
        setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    }

    // Fits its rows, so the form scrolls rather than the list.
    QSize sizeHint() const override {
        int height = 0;
        for (int i = 0; i < count(); ++i)
            if (!item(i)->isHidden()) height += sizeHintForRow(i);
        return {QListWidget::sizeHint().width(), height};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void dropEvent(QDropEvent* event) override {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        QList<qsizetype> offsets;
        for (const QModelIndex& index : selectionModel()->selectedRows())
            offsets.append(index.row());
        if (offsets.isEmpty() && currentRow() >= 0) offsets.append(currentRow());
        const qsizetype destination = ReorderableList::destinationRow(this, event->position().toPoint());
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        // The list is rebuilt from the preferences: not inside its own drop.
        if (moved && !offsets.isEmpty())
            QTimer::singleShot(0, this, [this, offsets, destination] { moved(offsets, destination); });
    }
};

QLabel* secondary(const QString& text, QWidget* parent, TextStyle style = TextStyle::body) {
    auto* label = new QLabel(text, parent);
    label->setFont(styledFont(style));
    useSecondaryInk(label);
    return label;
}

} // namespace

DockSettings::DockSettings(AppState& state, SettingsModel& model, QWidget* parent)
    : QWidget(parent), m_state(state) {
    AppSettings& settings = state.settings();
    auto* form = SettingsForm::fill(this, model);

    FormSection* dock = form->addSection(QStringLiteral("Color dock"));
    m_enabled = dock->addToggle(QStringLiteral("Show the color dock"), settings.dockEnabled(),
                                [this](bool on) { m_state.settings().setDockEnabled(on); });
    auto* segments = new QWidget;
    auto* segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->setSpacing(0);
    m_orientation = new QButtonGroup(this);
    for (DockOrientation orientation : allDockOrientations) {
        auto* segment =
            new QPushButton(orientation == DockOrientation::horizontal ? QStringLiteral("Horizontal")
                                                                       : QStringLiteral("Vertical"),
                            segments);
        segment->setCheckable(true);
        m_orientation->addButton(segment, int(orientation));
        segmentLayout->addWidget(segment);
    }
    m_orientation->setExclusive(true);
    styleAsSegments(m_orientation->buttons());
    dock->addRow(QStringLiteral("Orientation"), segments);
    connect(m_orientation, &QButtonGroup::idClicked, this,
            [this](int id) { m_state.settings().setDockOrientation(DockOrientation(id)); });

    auto* sizeRow = new QWidget;
    auto* sizeLayout = new QHBoxLayout(sizeRow);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->setSpacing(8);
    sizeLayout->addWidget(secondary(QStringLiteral("Small"), sizeRow, TextStyle::caption), 0,
                          Qt::AlignVCenter);
    m_size = new QSlider(Qt::Horizontal, sizeRow);
    m_size->setRange(6, 14); // 12 to 28 points in steps of 2
    m_size->setPageStep(1);
    m_size->setFixedWidth(160);
    sizeLayout->addWidget(m_size, 0, Qt::AlignVCenter);
    sizeLayout->addWidget(secondary(QStringLiteral("Large"), sizeRow, TextStyle::caption), 0,
                          Qt::AlignVCenter);
    dock->addRow(QStringLiteral("Swatch size"), sizeRow);
    connect(m_size, &QSlider::valueChanged, this, [this](int step) {
        if (!m_refreshing) m_state.settings().setDockSwatchSize(step * 2.0);
    });
    form->addWidget(SettingsForm::caption(DockPaneRules::dockFooter));

    FormSection* onDock = form->addSection(QStringLiteral("On the dock"));
    auto* recent = new QWidget;
    auto* recentLayout = new QHBoxLayout(recent);
    recentLayout->setContentsMargins(0, 0, 0, 0);
    recentLayout->setSpacing(10);
    auto* historyIcon = new IconView(Icon::history, 16, recent);
    useSecondaryInk(historyIcon);
    historyIcon->setFixedWidth(20);
    recentLayout->addWidget(historyIcon);
    recentLayout->addWidget(new QLabel(QStringLiteral("Recent picks"), recent));
    recentLayout->addStretch(1);
    recentLayout->addWidget(secondary(QStringLiteral("Always"), recent));
    onDock->addRow(recent);

    auto* list = new PaletteList(nullptr);
    list->moved = [this](QList<qsizetype> offsets, qsizetype destination) { moveRows(offsets, destination); };
    m_list = list;
    onDock->addRow(m_list);

    auto* actions = new QWidget;
    auto* actionLayout = new QHBoxLayout(actions);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    m_removeAll = new QPushButton(QStringLiteral("Remove All…"), actions);
    connect(m_removeAll, &QPushButton::clicked, this, &DockSettings::removeAll);
    m_add = new QPushButton(QStringLiteral("Add Palette…"), actions);
    m_menu = new QMenu(m_add);
    m_add->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &DockSettings::rebuildMenu);
    actionLayout->addWidget(m_removeAll);
    actionLayout->addStretch(1);
    actionLayout->addWidget(m_add);
    onDock->addRow(actions);
    form->addWidget(SettingsForm::caption(DockPaneRules::listFooter));

    m_footer = new ResetFooter(
        state, model, DockPaneRules::resetNote, DockPaneRules::resetButton, DockPaneRules::resetTitle,
        DockPaneRules::resetMessage, [&settings] { settings.resetDock(); }, this);
    form->setFooter(m_footer);

    for (auto signal : {&AppSettings::dockEnabledChanged, &AppSettings::dockOrientationChanged,
                        &AppSettings::dockSwatchSizeChanged, &AppSettings::dockPaletteIDsChanged,
                        &AppSettings::visionSimulationChanged})
        connect(&settings, signal, this, &DockSettings::refresh);
    connect(&state.library(), &Library::palettesChanged, this, &DockSettings::refresh);
    refresh();
}

void DockSettings::refresh() {
    const AppSettings& settings = m_state.settings();
    m_refreshing = true;
    {
        const QSignalBlocker a(m_enabled);
        m_enabled->setChecked(settings.dockEnabled());
    }
    if (QAbstractButton* segment = m_orientation->button(int(settings.dockOrientation())))
        segment->setChecked(true);
    m_size->setValue(int(std::lround(settings.dockSwatchSize() / 2)));
    m_refreshing = false;
    rebuildList();
    m_removeAll->setEnabled(!settings.dockPaletteIDs().isEmpty());
    m_add->setEnabled(
        !DockPaneRules::availablePalettes(m_state.library().palettes(), settings.dockPaletteIDs()).isEmpty());
}

void DockSettings::rebuildList() {
    m_list->clear();
    const QList<Palette>& topLevel = m_state.library().palettes();
    for (const QUuid& id : m_state.settings().dockPaletteIDs()) {
        auto* item = new QListWidgetItem(m_list);
        const std::optional<Palette> palette = m_state.library().palette(id);
        if (!palette) {
            // Kept in the list, so it still counts as a position, but shows nothing.
            item->setHidden(true);
            continue;
        }
        item->setSizeHint(QSize(0, rowHeight));
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        QList<QColor> colors;
        for (const ColorValue& color : DockPaneRules::previewColors(*palette))
            colors.append(toQColor(m_state.shown(color)));
        rowLayout->addWidget(new PreviewStrip(colors, row), 0, Qt::AlignVCenter);
        auto* name = new MiddleElidedLabel(DockPaneRules::paletteLocation(*palette, topLevel), row);
        name->setObjectName(QStringLiteral("location"));
        name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        rowLayout->addWidget(name, 1);
        rowLayout->addWidget(secondary(QString::number(palette->swatches.size()), row), 0, Qt::AlignVCenter);
        auto* remove = new QToolButton(row);
        remove->setIcon(makeIcon(Icon::remove, secondaryInk(row->palette())));
        remove->setIconSize(QSize(14, 14));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Take off the dock"));
        // Queued: taking the row off rebuilds the list, button included.
        connect(
            remove, &QToolButton::clicked, this, [this, id] { takeOff(id); }, Qt::QueuedConnection);
        rowLayout->addWidget(remove, 0, Qt::AlignVCenter);
        m_list->setItemWidget(item, row);
    }
    // Tab reaches the rows' buttons where they sit, after the list.
    QList<QWidget*> rows;
    for (int i = 0; i < m_list->count(); ++i)
        rows.append(m_list->itemWidget(m_list->item(i)));
    placeInTabOrder(m_list, tabStopsIn(rows));
    // An empty list takes its row with it, leaving no blank band under "Recent picks".
    bool anyShown = false;
    for (int i = 0; i < m_list->count(); ++i)
        anyShown = anyShown || !m_list->item(i)->isHidden();
    m_list->parentWidget()->setVisible(anyShown);
    m_list->updateGeometry();
}

QStringList DockSettings::rowTextsForTesting() const {
    QStringList texts;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->isHidden()) continue;
        if (auto* name = m_list->itemWidget(m_list->item(i))->findChild<QLabel*>(QStringLiteral("location")))
            texts.append(name->text());
    }
    return texts;
}

void DockSettings::rebuildMenu() {
    m_menu->clear();
    const QList<DockPaneRules::Addable> addable =
        DockPaneRules::availablePalettes(m_state.library().palettes(), m_state.settings().dockPaletteIDs());
    m_menu->addAction(QStringLiteral("All Palettes"), this,
                      [this, addable] { add(DockPaneRules::allAddableIDs(addable)); });
    m_menu->addSeparator();
    for (const DockPaneRules::Addable& pair : addable) {
        if (pair.children.isEmpty()) {
            m_menu->addAction(TextElision::menuName(pair.palette.name, m_menu->font()), this,
                              [this, id = pair.palette.id] { add({id}); });
            continue;
        }
        QMenu* sub = m_menu->addMenu(TextElision::menuName(pair.palette.name, m_menu->font()));
        sub->addAction(QStringLiteral("All of ") + TextElision::menuName(pair.palette.name, sub->font()),
                       this, [this, ids = DockPaneRules::idsOf(pair)] { add(ids); });
        sub->addSeparator();
        for (const Palette& child : pair.children)
            sub->addAction(TextElision::menuName(child.name, sub->font()), this,
                           [this, id = child.id] { add({id}); });
    }
}

QMenu* DockSettings::addMenuForTesting() {
    rebuildMenu();
    return m_menu;
}

void DockSettings::add(const QList<QUuid>& ids) {
    m_state.settings().setDockPaletteIDs(DockPaneRules::appended(m_state.settings().dockPaletteIDs(), ids));
}

void DockSettings::moveRows(const QList<qsizetype>& offsets, qsizetype destination) {
    const QList<QUuid> ids = m_state.settings().dockPaletteIDs();
    const QList<QUuid> moved = DockPaneRules::move(ids, offsets, destination);
    if (moved != ids) m_state.settings().setDockPaletteIDs(moved);
}

void DockSettings::takeOff(const QUuid& id) {
    m_state.settings().setDockPaletteIDs(DockPaneRules::takeOff(m_state.settings().dockPaletteIDs(), id));
}

void DockSettings::removeAll() {
    if (!confirmDestructive(DockPaneRules::removeAllTitle, DockPaneRules::removeAllMessage,
                            QStringLiteral("Remove")))
        return;
    m_state.settings().setDockPaletteIDs({});
}

} // namespace tessik
