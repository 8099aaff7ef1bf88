#include "MainWindowView.h"

#include "MainWindow/InspectorPane.h"
#include "MainWindow/InspectorRules.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Sidebar/Sidebar.h"
#include "State/AppState.h"
#include "State/Library.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QShortcut>
#include <QSplitter>
#include <QVariantAnimation>
#include <utility>

namespace tessik {

DetailColumn::DetailColumn(AppState& state, MainWindowModel& model, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model) {
    setObjectName(QStringLiteral("detailColumn"));
    // The layout holds the page alone; the inspector and its separator sit
    // over the page's trailing edge, placed by hand, so a slide moves them
    // without laying the page out again on every frame.
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_separator = new QFrame(this);
    m_separator->setFrameShape(QFrame::VLine);
    m_separator->setForegroundRole(QPalette::Mid);
    // The page follows a change before the inspector does (these are
    // connected before the inspector connects its own): widgets join the
    // Tab order as they are made, so a new page's controls come before the
    // inspector content made for it, in the order the columns sit.
    connect(&model, &MainWindowModel::routeChanged, this, [this] {
        refreshPage();
        refreshInspector();
    });
    connect(&state.library(), &Library::palettesChanged, this, &DetailColumn::refreshPage);
    m_inspector = new InspectorPane(state, model, this, InspectorPane::ContentTiming::later);
    m_inspector->setFixedWidth(InspectorRules::inspectorWidth);
    m_separator->hide();
    m_inspector->hide();
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(slideMilliseconds);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toInt();
        placeInspector();
    });
    connect(m_slide, &QVariantAnimation::finished, this, [this] { settleInspector(); });
    installEventFilter(this);

    connect(&model, &MainWindowModel::inspectorShownChanged, this, &DetailColumn::refreshInspector);
    connect(&model, &MainWindowModel::inspectorOverPageChanged, this, &DetailColumn::refreshInspector);
    // Escape anywhere in the column sends the inspector away from over the
    // page before it does anything else (such as clearing the selection).
    m_sendAway = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_sendAway->setContext(Qt::WidgetWithChildrenShortcut);
    m_sendAway->setEnabled(false);
    connect(m_sendAway, &QShortcut::activated, this, [this] { m_model.setInspectorOverPage(false); });
    refreshPage();
}

void DetailColumn::refreshPage() {
    const Pages::Key key = Pages::keyFor(m_model.route(), m_state);
    if (m_page && key == m_pageKey) return;
    m_pageKey = key;
    QWidget* page = Pages::make(key, m_state, m_model, this);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Narrow pages must not hold the window wide: the inspector gives way instead.
    page->setMinimumWidth(0);
    if (m_page) {
        m_layout->replaceWidget(m_page, page);
        delete m_page;
    } else {
        m_layout->insertWidget(0, page, 1);
    }
    m_page = page;
    // A new page is made above its siblings; the inspector stays over it.
    m_separator->raise();
    m_inspector->raise();
    if (window()) window()->setWindowTitle(Pages::windowTitle(m_model.route()));
}

void DetailColumn::buildDeferred() {
    m_inspector->buildContent();
}

int DetailColumn::inspectorRoom() {
    return InspectorRules::inspectorWidth + 1;
}

void DetailColumn::refreshInspector() {
    using Placement = InspectorRules::Placement;
    m_model.setInspectorFits(width() >= InspectorRules::detailWidthNeeded);
    const Placement placement = InspectorRules::placement(width(), m_model.route(), m_model.inspectorShown(),
                                                          m_model.inspectorOverPage());
    if (placement == m_placement) return;
    const Placement before = std::exchange(m_placement, placement);
    m_sendAway->setEnabled(placement == Placement::overPage);
    if (placement == Placement::overPage) m_focusBeforeOverPage = QApplication::focusWidget();
    // Sent away from over the page with the keyboard in it: the keyboard goes
    // back where it was, not on to whatever follows in the window.
    if (before == Placement::overPage && m_inspector->isAncestorOf(QApplication::focusWidget()) &&
        m_focusBeforeOverPage && m_focusBeforeOverPage->isVisible())
        m_focusBeforeOverPage->setFocus(Qt::OtherFocusReason);
    const bool visible = placement != Placement::hidden;
    m_slide->stop();
    // Off screen, or from beside the page to over it and back: no slide.
    if (!isVisible() || visible == (before != Placement::hidden)) {
        settleInspector();
        return;
    }
    // The column slides in from the trailing edge over the page, which makes
    // room for it once it is in (unless it stays over the page); sliding out,
    // the page takes the room at once and the column slides off it.
    m_separator->show();
    m_inspector->show();
    if (!visible) m_layout->setContentsMargins(0, 0, 0, 0);
    m_slide->setStartValue(m_shown);
    m_slide->setEndValue(visible ? inspectorRoom() : 0);
    m_slide->start();
}

void DetailColumn::settleInspector() {
    const bool visible = m_placement != InspectorRules::Placement::hidden;
    m_shown = visible ? inspectorRoom() : 0;
    m_layout->setContentsMargins(0, 0, m_placement == InspectorRules::Placement::beside ? m_shown : 0, 0);
    m_separator->setVisible(visible);
    m_inspector->setVisible(visible);
    placeInspector();
}

void DetailColumn::placeInspector() {
    const int left = width() - m_shown;
    m_separator->setGeometry(left, 0, 1, height());
    m_inspector->setGeometry(left + 1, 0, InspectorRules::inspectorWidth, height());
}

bool DetailColumn::eventFilter(QObject* watched, QEvent* event) {
    // Whether the inspector fits the new width is settled before the layout
    // hands the page its share of it: the page is resized once, not to a
    // width it has only until the inspector gives way.
    if (watched == this && event->type() == QEvent::Resize) refreshInspector();
    return QWidget::eventFilter(watched, event);
}

void DetailColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeInspector();
}

MainWindowView::MainWindowView(AppState& state, MainWindowModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("mainWindowView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    m_sidebar = new Sidebar(state, model, m_split);
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);
    m_detail = new DetailColumn(state, model, m_split);
    m_split->addWidget(m_sidebar);
    m_split->addWidget(m_detail);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({sidebarIdealWidth, 10000});
    layout->addWidget(m_split);
    connect(&model, &MainWindowModel::columnsChanged, this, &MainWindowView::refreshColumns);
    refreshColumns();
}

void MainWindowView::refreshColumns() {
    m_sidebar->setVisible(m_model.columns() == ColumnVisibility::all);
}

} // namespace tessik
