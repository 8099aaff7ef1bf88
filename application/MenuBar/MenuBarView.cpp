/*
 * Builds the popover's rows once, in the constructor, and from then on rewrites the same widgets
 * whenever the state, the library or the settings signal a change. The make functions store widget
 * pointers that the refresh functions use without a null check, so all rows must exist before the
 * first refresh. Values such as the current colour and the default format are read from the state
 * each time they are needed, while the hover and copy feedback lives in m_readout. User actions go
 * out through MenuBarContent, AppState and its optional callbacks, and their effects come back as
 * signals that trigger the matching refresh.
 */
#include "MenuBarView.h"

#include "Formats/FormatRenderer.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/AnchoredMenuButton.h"
#include "Views/FocusMark.h"
#include "Views/IconView.h"
#include "Views/LegibleControlsStyle.h"
#include "Views/ScrollingMenuList.h"
#include "Views/SwatchTile.h"
#include "Views/TextElision.h"
#include "Views/ViewAsMenu.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace tessik {
namespace {

// Works on its own copy of the font, so a widget's font() can be passed in without changing that
// widget. The size is in pixels, like the fixed width and margins of the view.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal) {
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The palette's text colour at 60 % opacity, so it suits light and dark palettes alike. The result
// is a snapshot: a widget coloured with it keeps that colour until setTextColor runs on it again.
QColor secondaryColor(const QWidget* widget) {
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.6f);
    return color;
}

// Sets two roles because labels draw their text with WindowText and buttons with ButtonText; one
// helper then serves both. The palette has to be copied, changed and set back, as palette() gives
// read-only access.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// A plain frame line is drawn in the WindowText colour, which is why that role is faded to 12 %
// here. The parent owns the line.
QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.12f);
    palette.setColor(QPalette::WindowText, color);
    line->setPalette(palette);
    return line;
}

// Adding the content to the layout moves it under the new box, whatever parent it was created
// with, so the box owns it afterwards and hiding the box hides both.
QWidget* padded(QWidget* content, int horizontal, int vertical, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    layout->addWidget(content);
    return box;
}

// The tooltip doubles as the accessible name, since an icon alone tells a screen reader nothing.
// The dock button passes an empty one and gets both texts from refreshFooter.
QToolButton* footerButton(Icon icon, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(makeIcon(icon));
    button->setIconSize(QSize(15, 15));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

// Copies the current colour when the tile is clicked with the left button:
// pressed and released on the tile. Other buttons, and a press dragged off
// the tile before its release, copy nothing.
class ClickFilter final : public QObject {
public:
    ClickFilter(std::function<void()> action, QObject* parent)
        : QObject(parent), m_action(std::move(action)) {}
    // Press, double click and release are consumed here, so the watched widget's own mouse
    // handlers do not see them; other events pass through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt reports the second press of a double click as this type instead of a press. Counting
        // it as a press makes two quick clicks run the action twice. A press of another button
        // clears the flag, so left down, right down, left up copies nothing.
        case QEvent::MouseButtonDblClick:
            m_pressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            return true;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return true;
            // The flag is taken and cleared in one step before the action runs, so one press can
            // lead to one action at most.
            const bool click = std::exchange(m_pressed, false);
            auto* widget = qobject_cast<QWidget*>(watched);
            // The widget keeps receiving the mouse while the button is down, so a release far
            // outside still arrives here, with a position outside rect(). On a 30 pixel wide tile,
            // a release at x = 45 is dropped.
            if (click && (!widget || widget->rect().contains(mouse->position().toPoint()))) m_action();
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    std::function<void()> m_action;
    bool m_pressed = false;
};

} // namespace

// --- View

MenuBarView::MenuBarView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("MenuBarView"));
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeCurrentRow());
    // Kept in a member because refreshHistory hides it together with the history section;
    // otherwise two lines would meet where the section was.
    m_historyDivider = divider(this);
    column->addWidget(m_historyDivider);
    column->addWidget(makeHistory());
    column->addWidget(divider(this));
    column->addWidget(makeCopyAs());
    column->addWidget(divider(this));
    column->addWidget(makeUpdateRow());
    m_updateDivider = divider(this);
    column->addWidget(m_updateDivider);
    column->addWidget(makeFooter());

    AppSettings& settings = state.settings();
    Library& library = state.library();
    // Each signal runs the narrowest refresh that covers it. The default format and the vision
    // simulation touch several rows at once, so they run the full one. With this view as the
    // receiver, the connections end when it is destroyed.
    connect(&state, &AppState::currentColorChanged, this, &MenuBarView::refreshCurrent);
    connect(&state, &AppState::availableUpdateChanged, this, &MenuBarView::refresh);
    connect(&library, &Library::historyChanged, this, &MenuBarView::refreshHistory);
    connect(&library, &Library::palettesChanged, this, &MenuBarView::refreshCurrent);
    connect(&library, &Library::customFormatsChanged, this, &MenuBarView::refreshFormats);
    connect(&settings, &AppSettings::defaultFormatIDChanged, this, &MenuBarView::refresh);
    connect(&settings, &AppSettings::visionSimulationChanged, this, &MenuBarView::refresh);
    connect(&settings, &AppSettings::matchTokensChanged, this, &MenuBarView::refreshCurrent);
    connect(&settings, &AppSettings::tokenCopyStyleChanged, this, &MenuBarView::refreshCurrent);
    connect(&settings, &AppSettings::dockEnabledChanged, this, &MenuBarView::refreshFooter);
    connect(&settings, &AppSettings::pickHotKeyChanged, this, &MenuBarView::refreshFooter);
    connect(&m_readout, &HistoryReadout::changed, this, &MenuBarView::refreshReadout);
    // Comes last because it fills in the rows' first contents through the pointers set by the make
    // functions above.
    refresh();
}

// Looks the default format up on each call, so text rendered after a change of the setting already
// uses the new format.
QString MenuBarView::render(const ColorValue& color) const {
    return FormatRenderer::render(m_state.library().format(m_state.settings().defaultFormatID()).templateText,
                                  color);
}

void MenuBarView::refresh() {
    refreshCurrent();
    refreshHistory();
    // The chips and the readout show the colours through the simulation and
    // in the default format: both may have changed.
    m_strip->update();
    refreshReadout();
    refreshFormats();
    refreshFooter();
    const auto& version = m_state.availableUpdate();
    // Hidden rows take no space in the layout, so the update row and its divider are switched
    // together and adjustSize below then fits the height to what is left.
    m_updateRow->setVisible(version.has_value());
    m_updateDivider->setVisible(version.has_value());
    if (version)
        m_updateText->setText(QStringLiteral("Tessik ") + *version + QStringLiteral(" is available"));
    adjustSize();
}

// Lays out the tile, the column of texts, the warning and the save button from left to right.
// Colour, texts and visibility are filled in later by refreshCurrent.
QWidget* MenuBarView::makeCurrentRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);

    m_tile = new SwatchTile(m_state, m_state.currentColor(), 30, 7, false, row);
    m_tile->setToolTip(QStringLiteral("Copy"));
    m_tile->setAccessibleName(QStringLiteral("Copy"));
    m_tile->setCursor(Qt::PointingHandCursor);
    // A button like the others: a Tab stop that Space or Return presses.
    m_tile->setFocusPolicy(Qt::StrongFocus);
    // The tile is the filter's parent, so both go together. The colour is read when the click
    // happens, not when the row is built. Keyboard presses do not pass through this filter's
    // action; keyPressEvent handles them.
    m_tile->installEventFilter(
        new ClickFilter([this] { MenuBarContent::copy(m_state, m_state.currentColor()); }, m_tile));
    layout->addWidget(m_tile);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_hex = new QLabel(row);
    m_hex->setFont(sized(font(), 13, QFont::Medium));
    m_hex->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(m_hex);
    m_token = new QPushButton(row);
    m_token->setFlat(true);
    m_token->setFont(sized(font(), 11));
    // Room either side for the focus ring, which would otherwise cross the text.
    m_token->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 3px; text-align: left; }"));
    setTextColor(m_token, secondaryColor(this));
    m_token->setCursor(Qt::PointingHandCursor);
    // The match is looked up again at the click, so the copied text fits the current colour and
    // token style at that moment. Without a match nothing is copied.
    connect(m_token, &QPushButton::clicked, this, [this] {
        if (const auto match = m_state.tokenMatch(m_state.currentColor()))
            m_state.copyText(match->text(m_state.settings().tokenCopyStyle()), true, true);
    });
    texts->addWidget(m_token);
    m_name = new QLabel(row);
    m_name->setFont(sized(font(), 11));
    setTextColor(m_name, secondaryColor(this));
    texts->addWidget(m_name);
    layout->addLayout(texts);
    // Takes up the spare width, which keeps the warning and the save button at the right edge
    // however long the texts are.
    layout->addStretch(1);

    m_warning = new QWidget(row);
    auto* warningLayout = new QHBoxLayout(m_warning);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningLayout->setSpacing(4);
    const QColor orange(255, 149, 0);
    auto* warningIcon = new IconView(Icon::warning, 12, m_warning);
    setTextColor(warningIcon, orange);
    warningLayout->addWidget(warningIcon);
    auto* warningText = new QLabel(QStringLiteral("Outside sRGB"), m_warning);
    warningText->setFont(sized(font(), 11));
    setTextColor(warningText, orange);
    warningLayout->addWidget(warningText);
    m_warning->setToolTip(QStringLiteral(
        "This color can't be expressed in sRGB. Hex and RGB clip it; the Display P3 formats keep it."));
    layout->addWidget(m_warning);

    auto* save =
        new AnchoredMenuButton([this] { return buildSaveMenu(); }, new IconView(Icon::addToPalette, 16), row);
    save->setFixedSize(24, 24);
    // Every control of the popover is a Tab stop, so the keyboard reaches it all.
    save->setFocusPolicy(Qt::StrongFocus);
    save->setToolTip(QStringLiteral("Save to a palette"));
    save->setAccessibleName(QStringLiteral("Save to a palette"));
    layout->addWidget(save);
    return row;
}

// Fills the menu for the colour that is current at the time of the call. The menu has no parent,
// so whoever receives it has to see to its deletion.
QMenu* MenuBarView::buildSaveMenu() {
    auto* menu = new QMenu;
    MenuBarContent::fillSaveMenu(menu, m_state, m_state.currentColor());
    return menu;
}

// The token button and the name label share one place below the hex value: each branch shows one
// and hides the other, so exactly one is meant to appear.
void MenuBarView::refreshCurrent() {
    const ColorValue color = m_state.currentColor();
    m_tile->setColor(color);
    // Asks for a repaint even if the colour is the same as before, because this also runs after a
    // change of the vision simulation, which alters only how the tile is drawn.
    m_tile->update();
    m_hex->setText(QLatin1Char('#') + color.hex());
    if (const auto match = m_state.tokenMatch(color)) {
        m_token->setText(MenuBarContent::tokenLabel(*match));
        m_token->setToolTip(QStringLiteral("Copy ") + match->text(m_state.settings().tokenCopyStyle()));
        m_token->show();
        m_name->hide();
    } else {
        m_name->setText(MenuBarContent::colorName(color));
        m_name->show();
        m_token->hide();
    }
    m_warning->setVisible(MenuBarContent::isOutsideSRGB(color));
}

// Builds the header line and the chip strip. The strip reports hovering to m_readout, whose
// changed signal leads to refreshReadout; a click copies the chip's colour first and then tells
// the readout about it.
QWidget* MenuBarView::makeHistory() {
    m_historySection = new QWidget(this);
    auto* layout = new QVBoxLayout(m_historySection);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("History"), m_historySection);
    title->setFont(sized(font(), 11));
    setTextColor(title, secondaryColor(this));
    header->addWidget(title);
    m_viewAs = new ViewAsMenu(m_state.settings(), true, m_historySection);
    m_viewAs->setFocusPolicy(Qt::StrongFocus);
    header->addWidget(m_viewAs);
    header->addStretch(1);
    m_readoutLabel = new QLabel(m_historySection);
    m_readoutLabel->setFont(sized(font(), 11));
    header->addWidget(m_readoutLabel);
    layout->addLayout(header);

    m_strip = new HistoryStrip(m_state, m_historySection);
    connect(m_strip, &HistoryStrip::chipEntered, &m_readout, &HistoryReadout::enter);
    connect(m_strip, &HistoryStrip::chipLeft, &m_readout, &HistoryReadout::leave);
    connect(m_strip, &HistoryStrip::chipClicked, this, [this](const Swatch& entry) {
        MenuBarContent::copy(m_state, entry.color);
        m_readout.copied(entry.color);
    });
    layout->addWidget(m_strip);
    return m_historySection;
}

// Updates the chips before anything else, since the Tab order below is set from the strip's new
// chips. An empty history hides the whole section with its divider.
void MenuBarView::refreshHistory() {
    const QList<Swatch> entries = MenuBarContent::historyChips(m_state.library().history());
    const bool shown = !entries.isEmpty();
    m_strip->setEntries(entries);
    // Chips made now would join the Tab order at its end: they go after the
    // header's menu, where they sit.
    placeInTabOrder(m_viewAs, QList<QWidget*>(m_strip->chips().cbegin(), m_strip->chips().cend()));
    // A chip that went (removed through its own menu, or pushed out by a
    // newer pick) leaves no enter or leave behind: the readout forgets it.
    m_readout.keepHoverAmong(entries);
    // Compares with isHidden() rather than isVisible(), which is false for every child until the
    // popover itself is on screen. At the first refresh with an empty history, shown is false and
    // the section is not hidden, so false != true hides it and shrinks the view. With entries both
    // sides are true and nothing is resized.
    if (shown != !m_historySection->isHidden()) {
        m_historySection->setVisible(shown);
        m_historyDivider->setVisible(shown);
        adjustSize();
    }
}

QList<HistoryChip*> MenuBarView::chipsForTesting() const {
    return m_strip->chips();
}

QString MenuBarView::readoutTextForTesting() const {
    return m_readoutLabel->text();
}

// The readout decides what to say and calls back into render for a colour's text. It also reports
// through the flag whether this is copy feedback, which is drawn in the full text colour instead
// of the faded one.
void MenuBarView::refreshReadout() {
    bool copied = false;
    const QString text = m_readout.text([this](const ColorValue& color) { return render(color); }, &copied);
    m_readoutLabel->setText(text);
    setTextColor(m_readoutLabel, copied ? palette().color(QPalette::WindowText) : secondaryColor(this));
}

QWidget* MenuBarView::makeCopyAs() {
    m_copyAs = new QPushButton(this);
    m_copyAs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The menu starts empty and belongs to the button. fillFormatMenu fills it each time it is
    // about to show, so a change of custom formats needs no update here, only a new button title.
    m_copyAs->setMenu(new QMenu(m_copyAs));
    // Dozens of formats outgrow a small screen: the menu scrolls rather than
    // spreading into columns over the popover.
    m_copyAs->menu()->setToolTipsVisible(true);
    connect(m_copyAs->menu(), &QMenu::aboutToShow, this, &MenuBarView::fillFormatMenu);
    // With many custom formats the menu scrolls, below its button, at most half a screen high.
    ScrollingMenuList::install(m_copyAs->menu());
    return padded(m_copyAs, 12, 10, this);
}

// The built-in formats go in first and the custom ones after them, in a local list that is built
// anew on each call. The button's title and the menu both use this grouping, so they cannot
// disagree.
MenuBarContent::FormatGroups MenuBarView::formatGroups() const {
    std::vector<ColorFormat> formats = ColorFormat::builtIn();
    for (const ColorFormat& custom : m_state.library().customFormats())
        formats.push_back(custom);
    return MenuBarContent::groupedFormats(formats);
}

void MenuBarView::refreshFormats() {
    m_copyAs->setText(MenuBarContent::copyAsTitle(formatGroups(), m_state.settings().defaultFormatID()));
}

// Built when it opens, so that choosing an item never deletes the menu it sits in.
void MenuBarView::fillFormatMenu() {
    const QString selection = m_state.settings().defaultFormatID();
    QMenu* menu = m_copyAs->menu();
    // Deletes the actions the menu owns from its last opening, along with their connections, so
    // entries do not pile up.
    menu->clear();
    bool first = true;
    for (const auto& [title, members] : formatGroups()) {
        // Separators go between groups: the first group gets none above it.
        if (!first) menu->addSeparator();
        first = false;
        menu->addSection(title);
        for (const ColorFormat& format : members) {
            // A long custom name is shortened in the middle, where similar
            // names differ least, and shown whole on hover.
            const QFontMetricsF metrics(menu->font());
            // Widths are measured with the menu's own font, the one the item is drawn in. A name
            // that fits in 220 pixels comes back unchanged, and the comparison below then leaves
            // its tooltip alone.
            const QString shown = TextElision::elideMiddle(
                format.name, formatNameWidth,
                [&](const QString& text) { return metrics.horizontalAdvance(text); },
                TextElision::mostShown(formatNameWidth, TextElision::narrowestGlyph(menu->font())));
            QAction* action = menu->addAction(shown);
            if (shown != format.name) action->setToolTip(TextElision::bounded(format.name, menu->font()));
            action->setData(format.id);
            // Only the current format carries a mark: a checkable item draws
            // an empty box beside itself in most styles.
            action->setCheckable(format.id == selection);
            action->setChecked(format.id == selection);
            // Copied because format refers into the list returned by formatGroups(), which is gone
            // by the time the item is chosen.
            const QString id = format.id;
            // Only the setting is changed here. The button's title follows through
            // defaultFormatIDChanged, which runs the full refresh.
            connect(action, &QAction::triggered, this,
                    [this, id] { m_state.settings().setDefaultFormatID(id); });
        }
    }
}

// Builds the row with its text still empty; refresh writes the version into it and shows the row
// only while an update is known.
QWidget* MenuBarView::makeUpdateRow() {
    m_updateRow = new QWidget(this);
    auto* layout = new QHBoxLayout(m_updateRow);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    auto* dot = new QLabel(m_updateRow);
    dot->setFixedSize(6, 6);
    // The radius of 3 is half the label's 6 pixel side, which turns the square into a round dot.
    // The highlight colour is written into the style sheet once, when the row is built.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                           .arg(palette().color(QPalette::Highlight).name()));
    layout->addWidget(dot);
    m_updateText = new QLabel(m_updateRow);
    m_updateText->setFont(sized(font(), 11));
    layout->addWidget(m_updateText);
    layout->addStretch(1);
    auto* update = new QPushButton(QStringLiteral("Update…"), m_updateRow);
    update->setFont(sized(font(), 11));
    connect(update, &QPushButton::clicked, this, [this] {
        if (m_state.closePopover) m_state.closePopover();
        if (checkForUpdates) checkForUpdates();
    });
    layout->addWidget(update);
    return m_updateRow;
}

QWidget* MenuBarView::makeFooter() {
    auto* footer = new QWidget(this);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);

    m_pickButton = footerButton(Icon::pick, QStringLiteral("Pick a color from the screen"), footer);
    m_pickButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_pickButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    connect(m_pickButton, &QToolButton::clicked, this, [this] { m_state.startPicking(); });
    layout->addWidget(m_pickButton);
    layout->addStretch(1);

    m_dockButton = footerButton(Icon::dock, QString(), footer);
    connect(m_dockButton, &QToolButton::clicked, this, [this] {
        // The callbacks in AppState may be unset, and calling an empty std::function throws, so
        // each is tested before use.
        if (m_state.toggleDock) m_state.toggleDock();
    });
    layout->addWidget(m_dockButton);

    QToolButton* library = footerButton(Icon::library, QStringLiteral("Library"), footer);
    // A window opened from the popover takes over: the popover, on top of
    // every window, would cover its toolbar and title bar.
    connect(library, &QToolButton::clicked, this, [this] {
        if (m_state.showMainWindow) m_state.showMainWindow(std::nullopt);
        if (m_state.closePopover) m_state.closePopover();
    });
    layout->addWidget(library);

    QToolButton* settings = footerButton(Icon::settings, QStringLiteral("Settings"), footer);
    connect(settings, &QToolButton::clicked, this, [this] {
        if (m_state.showSettings) m_state.showSettings(std::nullopt);
        if (m_state.closePopover) m_state.closePopover();
    });
    layout->addWidget(settings);

    QToolButton* quit = footerButton(Icon::power, QStringLiteral("Quit"), footer);
    // The queued connection runs the handler from the event loop, after the button has finished
    // its own click handling, so the application does not begin to quit in the middle of it.
    connect(
        quit, &QToolButton::clicked, this,
        [this] {
            if (m_state.quit)
                m_state.quit();
            else
                QApplication::quit();
        },
        Qt::QueuedConnection);
    layout->addWidget(quit);
    return footer;
}

// Brings the pick and dock buttons in line with the settings. Without a hot key the pick button
// shrinks to its icon; with one, the key is shown beside it.
void MenuBarView::refreshFooter() {
    const AppSettings& settings = m_state.settings();
    const auto hotKey = settings.pickHotKey();
    m_pickButton->setText(hotKey ? hotKey->displayString() : QString());
    m_pickButton->setToolButtonStyle(hotKey ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    setTextColor(m_pickButton, secondaryColor(this));
    const bool on = settings.dockEnabled();
    m_dockButton->setIcon(on ? makeIcon(Icon::dock, palette().color(QPalette::Highlight))
                             : makeIcon(Icon::dock));
    // The text names what a click will do, the opposite of the present state: an enabled dock
    // reads "Hide". The accessible name is copied from it on the next line, so the tooltip must be
    // set first.
    m_dockButton->setToolTip(on ? QStringLiteral("Hide Color Dock") : QStringLiteral("Show Color Dock"));
    m_dockButton->setAccessibleName(m_dockButton->toolTip());
    m_dockButton->setProperty("accented", on);
}

void MenuBarView::keyPressEvent(QKeyEvent* event) {
    // The buttons take Space themselves and pass Return on to here.
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter on the numeric keypad arrives with KeypadModifier set, so that one is masked out. Any
    // other modifier, as in Ctrl+Return, counts as held and leaves the key to the base class.
    const bool held = (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier;
    QWidget* focus = focusWidget();
    // The tile gets both keys here, as its click filter knows only the mouse.
    if (!held && focus && focus == m_tile && (enter || key == Qt::Key_Space)) {
        MenuBarContent::copy(m_state, m_state.currentColor());
        event->accept();
        return;
    }
    if (!held && enter && focus && isAncestorOf(focus)) {
        if (auto* button = qobject_cast<QAbstractButton*>(focus); button && button->isEnabled()) {
            // The event is accepted before the click, and nothing of the view is used afterwards,
            // because the click may run a callback that closes the popover.
            event->accept();
            button->click();
            return;
        }
    }
    // The base class ignores keys it has no use for, so they travel on to the parent widget.
    QWidget::keyPressEvent(event);
}

QString MenuBarView::hexTextForTesting() const {
    return m_hex->text();
}

QString MenuBarView::nameTextForTesting() const {
    // Asks for visibility relative to this view, so the answer is right even while the popover is
    // not on screen.
    return m_token->isVisibleTo(this) ? m_token->text() : m_name->text();
}

bool MenuBarView::showsOutsideWarningForTesting() const {
    return m_warning->isVisibleTo(this);
}

QWidget* MenuBarView::currentTileForTesting() const {
    return m_tile;
}

} // namespace tessik
