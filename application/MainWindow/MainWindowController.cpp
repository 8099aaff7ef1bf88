#include "MainWindowController.h"

#include "MainWindow/LibraryWindow.h"
#include "MainWindow/MainWindowView.h"
#include "MainWindow/Sidebar/Sidebar.h"
#include "MainWindow/Toolbar.h"
#include "MainWindow/WindowGeometry.h"
#include "MainWindow/WindowImport.h"
#include "Platform/Screens.h"
#include "Platform/TitleBarPreference.h"
#include "Platform/UserDefaults.h"
#include "State/AppState.h"
#include "State/Library.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tessik {
namespace {

// Stands for a sheet that is still to come: its title and a Close button.
QDialog* placeholderSheet(const QString& objectName, const QString& title, const QString& detail,
                          QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    layout->addWidget(heading);
    if (!detail.isEmpty()) layout->addWidget(new QLabel(detail, dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(420, 160);
    return dialog;
}

// The bare window, at its saved frame when there is one (`frameRestored`).
std::unique_ptr<LibraryWindow> newWindow(const UserDefaults& defaults, bool* frameRestored) {
    auto window = std::make_unique<LibraryWindow>();
    window->setObjectName(QStringLiteral("libraryWindow"));
    window->setWindowTitle(QStringLiteral("Tessik"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(WindowGeometry::initialContentSize);
    const auto saved = defaults.data(WindowGeometry::autosaveName);
    *frameRestored = saved && window->restoreGeometry(*saved);
    return window;
}

// Without a saved frame the window fills the available area of the screen under the mouse.
void fillScreenUnderMouse(LibraryWindow& window) {
    if (QScreen* screen = screenUnderMouse()) window.setFrame(screen->availableGeometry());
}

bool isTextEditor(QWidget* widget) {
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget);
}

} // namespace

MainWindowController::MainWindowController(AppState& state, QObject* parent)
    : QObject(parent), m_state(state), m_model(state.defaults()) {
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(300);
    connect(m_saveTimer, &QTimer::timeout, this, &MainWindowController::saveFrame);

    connect(&m_model, &MainWindowModel::extractRequestChanged, this, &MainWindowController::presentExtract);
    connect(&m_model, &MainWindowModel::exportPaletteChanged, this, &MainWindowController::presentExport);
}

// The window, its toolbar and its pages are built when first needed: most
// launches never open the library window, and building it is most of the
// work of a launch and a few megabytes.
void MainWindowController::buildWindow() {
    makeWindow();
    if (buildContent()) showAddedContent();
}

std::unique_ptr<LibraryWindow> MainWindowController::showEarly(const UserDefaults& defaults) {
    bool frameRestored = false;
    std::unique_ptr<LibraryWindow> window = newWindow(defaults, &frameRestored);
    if (!frameRestored) fillScreenUnderMouse(*window);
    window->show();
    return window;
}

void MainWindowController::adoptWindow(std::unique_ptr<LibraryWindow> window) {
    if (m_window || !window) return;
    m_window = window.release();
    wireWindow();
    watchFrame();
}

void MainWindowController::makeWindow() {
    if (m_window) return;
    bool frameRestored = false;
    m_window = newWindow(m_state.defaults(), &frameRestored).release();
    wireWindow();
    if (frameRestored)
        watchFrame();
    else
        m_fillScreenOnFirstShow = true;
}

// A moved or resized frame is written shortly after.
void MainWindowController::watchFrame() {
    QPointer<MainWindowController> self(this);
    m_window->onFrameChanged = [self] {
        if (self) self->m_saveTimer->start();
    };
}

void MainWindowController::wireWindow() {
    m_window->doubleClickPreference = [] { return titleBarDoubleClickPreference(); };
    QPointer<MainWindowController> self(this);
    m_window->afterFirstFrame = [self] {
        if (!self) return;
        self->m_firstFrameShown = true;
        if (self->m_view) self->m_view->detail()->buildDeferred();
        emit self->firstFrameShown();
    };
    m_window->acceptsDrop = [](const QMimeData& data) { return WindowImport::acceptsDrop(data); };
    m_window->onDrop = [self](const QMimeData& data) {
        if (!self) return false;
        AppState* state = &self->m_state;
        return WindowImport::drop(data, self->m_model,
                                  [state](const QStringList& files) { state->importPalettes(files); });
    };
    m_window->onPaste = [self] {
        if (!self) return;
        if (const QMimeData* data = QApplication::clipboard()->mimeData())
            WindowImport::paste(*data, self->m_model);
    };
}

bool MainWindowController::buildContent() {
    if (m_view) return false;
    m_toolbar = std::make_unique<Toolbar>(*m_window, m_state, m_model);
    m_toolbar->bar()->installEventFilter(m_window);

    m_view = new MainWindowView(m_state, m_model, m_window);
    // The content below the toolbar keeps 640 x 400 at least.
    m_view->setMinimumSize(WindowGeometry::minimumContentSize);
    // The keyboard's resting place when no control holds it (paste and the
    // window's keys reach the window through it); never a Tab stop, which
    // would show nothing.
    m_view->setFocusPolicy(Qt::ClickFocus);
    m_window->setCentralWidget(m_view);
    // A window on screen before its content (one whose library was still
    // being read) may have shown its first frame already.
    if (m_firstFrameShown) m_view->detail()->buildDeferred();
    return true;
}

// Widgets added to a window already on screen would show on a later turn of
// the event loop: they show now, so the first frame has them.
void MainWindowController::showAddedContent() {
    if (!m_window->isVisible()) return;
    for (QWidget* child : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
    m_window->layout()->activate();
}

MainWindowController::~MainWindowController() {
    if (m_saveTimer->isActive()) saveFrame();
    delete m_window;
}

QMainWindow* MainWindowController::window() const {
    return m_window;
}

void MainWindowController::bindEditing() {
    if (m_editingBound) return;
    m_editingBound = true;
    if (m_state.installMenuBar) {
        // The menu bar's Edit menu undoes library steps and reaches paste() through the focus chain.
        m_state.installMenuBar(m_window);
        return;
    }
    // Without the application's menus the window keeps the same keys itself.
    Library* library = &m_state.library();
    auto* undo = new QAction(QStringLiteral("Undo"), m_window);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(undo, &QAction::triggered, m_window, [library] { library->undoManager().undo(); });
    auto* redo = new QAction(QStringLiteral("Redo"), m_window);
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    connect(redo, &QAction::triggered, m_window, [library] { library->undoManager().redo(); });
    auto* paste = new QAction(QStringLiteral("Paste"), m_window);
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(paste, &QAction::triggered, m_window.data(), &LibraryWindow::paste);
    m_window->addActions({undo, redo, paste});
}

void MainWindowController::show(std::optional<MainWindowRoute> route) {
    if (route) m_model.setRoute(route);
    makeWindow();
    m_shownOnce = true;

    if (m_fillScreenOnFirstShow) {
        m_fillScreenOnFirstShow = false;
        fillScreenUnderMouse(*m_window);
        watchFrame();
    }

    // A minimised window comes back as it was before (maximised or not).
    if (m_window->windowState() & Qt::WindowMinimized)
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    // The window goes on screen before its content is built, which is most of
    // the time it takes to open; its first frame still shows all of it, since
    // the event loop paints only once the content is in.
    m_window->show();
    const bool built = buildContent();
    bindEditing();
    if (built) showAddedContent();
    // Until a control takes it the keyboard rests on the content, from
    // which Tab reaches the sidebar first (the window would otherwise hand
    // it to its first Tab stop when it turns active).
    if (!m_window->focusWidget()) m_view->setFocus(Qt::OtherFocusReason);
    m_window->raise();
    m_window->activateWindow();
    m_saveTimer->start();

    // The window never opens with a text field being edited, but for the
    // name field of a palette just made, which is there for the name typed next.
    QPointer<MainWindowController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_window) return;
        QWidget* focus = self->m_window->focusWidget();
        const auto* sidebar = qobject_cast<const Sidebar*>(self->m_view->sidebar());
        if (focus && sidebar && focus == sidebar->renameField()) return;
        if (focus && isTextEditor(focus))
            self->m_view->setFocus(Qt::OtherFocusReason);
        else if (!focus)
            self->m_view->setFocus(Qt::OtherFocusReason);
    });
}

void MainWindowController::saveFrame() {
    if (!m_window || !m_shownOnce) return;
    m_state.defaults().setData(WindowGeometry::autosaveName, m_window->saveGeometry());
}

void MainWindowController::presentExtract() {
    const auto& request = m_model.extractRequest();
    if (m_extractSheet) {
        // A new request replaces the pending sheet; clearing the field closes it.
        QDialog* old = m_extractSheet;
        m_extractSheet = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!request) return;
    buildWindow();
    QPointer<MainWindowController> self(this);
    const auto onCreate = [self](const Palette& palette) {
        if (!self) return;
        self->m_model.setRoute(MainWindowRoute::palette(palette.id));
        self->m_model.setSelectedSwatchIDs({});
    };
    QDialog* sheet = m_sheets.extract ? m_sheets.extract(*request, onCreate, m_window)
                                      : placeholderSheet(QStringLiteral("extractSheet"),
                                                         QStringLiteral("New Palette from Image"),
                                                         request->imageName.value_or(QString()), m_window);
    m_extractSheet = sheet;
    const QUuid id = request->id;
    connect(sheet, &QDialog::finished, this, [self, id] {
        if (!self) return;
        const auto& current = self->m_model.extractRequest();
        if (current && current->id == id) self->m_model.setExtractRequest(std::nullopt);
    });
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void MainWindowController::presentExport() {
    const auto& palette = m_model.exportPalette();
    if (m_exportSheet) {
        QDialog* old = m_exportSheet;
        m_exportSheet = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!palette) return;
    buildWindow();
    QDialog* sheet = m_sheets.exportSheet
                         ? m_sheets.exportSheet(*palette, m_window)
                         : placeholderSheet(QStringLiteral("exportSheet"), QStringLiteral("Export Palette"),
                                            palette->name, m_window);
    m_exportSheet = sheet;
    QPointer<MainWindowController> self(this);
    connect(sheet, &QDialog::finished, this, [self] {
        if (self) self->m_model.setExportPalette(std::nullopt);
    });
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

} // namespace tessik
