/*
 * Builds the pane for appearance, picking, tray and startup preferences and keeps its controls
 * equal to the stored settings. A control's handler only stores its value; the settings' change
 * signals then run showPreferences, which copies the stored values back into the controls, except
 * for the appearance picker, which has a handler of its own. A new history limit and a reset also
 * reach the library, and a newly chosen sound pack is played. The constructor must have made the
 * controls before showPreferences runs for the first time, at its end.
 */
#include "GeneralSettings.h"

#include "AppearancePicker.h"
#include "Picker/Sounds.h"
#include "ResetFooter.h"
#include "Settings/AppSettings.h"
#include "SettingsForm.h"
#include "SettingsModel.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/SegmentedControl.h"
#include "Views/ViewStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace tessik {

// Moves by one step and stops at the bounds, whole step or not: were the step 10 and the maximum
// 95, 90 would go up to 95 and then stay there. A value already at or past the bound it is moving
// towards comes back unchanged.
int HistoryStepper::stepped(int value, int direction) {
    if (!canStep(value, direction)) return value;
    return std::clamp(value + direction * step, minimum, maximum);
}

// A direction above zero is tested against the maximum, any other against the minimum; this pane
// passes +1 and −1.
bool HistoryStepper::canStep(int value, int direction) {
    return direction > 0 ? value < maximum : value > minimum;
}

QString HistoryStepper::label(int value) {
    return QStringLiteral("Keep %1 recent picks").arg(value);
}

const QString GeneralSettings::footerNote =
    QStringLiteral("Palettes, recent picks and custom formats are not affected.");
const QString GeneralSettings::footerMessage = QStringLiteral(
    "Shortcuts, formats, picker, dock and appearance go back to their defaults. Your palettes, "
    "recent picks and custom formats stay as they are.");

namespace {
QToolButton* stepButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setAutoRaise(false);
    button->setFixedSize(24, 22);
    return button;
}
} // namespace

GeneralSettings::GeneralSettings(AppState& state, SettingsModel& model, QWidget* parent)
    : QWidget(parent), m_state(state) {
    AppSettings& settings = state.settings();
    auto* form = SettingsForm::fill(this, model);

    // Appearance
    FormSection* appearance = form->addSection(QStringLiteral("Appearance"));
    m_appearance = new AppearancePicker({AppAppearance::light, AppAppearance::dark, AppAppearance::system},
                                        settings.appearance());
    appearance->addRow(m_appearance);
    connect(m_appearance, &AppearancePicker::chosen, this,
            [&settings](AppAppearance chosen) { settings.setAppearance(chosen); });
    // The picker follows the setting as well as changing it, so a reset shows here too.
    connect(&settings, &AppSettings::appearanceChanged, this,
            [this, &settings] { m_appearance->setSelection(settings.appearance()); });

    // After picking
    FormSection* after = form->addSection(QStringLiteral("After picking"));
    // toggle finds these boxes again by accessible name, so the titles given here and those listed
    // in showPreferences must stay letter for letter the same.
    m_toggles.append(after->addToggle(QStringLiteral("Copy to clipboard"), settings.copyOnPick(),
                                      [&settings](bool on) { settings.setCopyOnPick(on); }));
    m_toggles.append(after->addToggle(QStringLiteral("Show a confirmation"), settings.showHUD(),
                                      [&settings](bool on) { settings.setShowHUD(on); }));
    m_toggles.append(after->addToggle(QStringLiteral("Add to recent picks"), settings.addPicksToHistory(),
                                      [&settings](bool on) { settings.setAddPicksToHistory(on); }));
    m_toggles.append(after->addToggle(QStringLiteral("Play sounds"), settings.playSound(),
                                      [&settings](bool on) { settings.setPlaySound(on); }));

    const QList<Sounds::Pack>& packs = Sounds::shared().packs();
    QWidget* packControl;
    // Without packs a plain label fills the row and no pop-up is made, which is why
    // showPreferences tests m_soundPack before using it.
    if (!packs.isEmpty()) {
        m_soundPack = new QComboBox;
        for (const Sounds::Pack& pack : packs)
            m_soundPack->addItem(pack.name, pack.id);
        m_soundPack->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The list shows a pack's name and carries its id, which is what gets stored.
        connect(m_soundPack, &QComboBox::activated, this, [this, &settings](int index) {
            settings.setSoundPack(m_soundPack->itemData(index).toString());
        });
        packControl = m_soundPack;
    } else {
        auto* none = new QLabel(QStringLiteral("No sound packs in this build"));
        useSecondaryInk(none);
        packControl = none;
    }
    after->addRow(QStringLiteral("Sound pack"), packControl);
    // The control has its parent only once addRow has placed it, so this must come after.
    // showPreferences enables or disables that parent as a whole.
    m_soundPackRow = packControl->parentWidget();
    // A newly chosen pack is previewed with its selection sound (not on first show).
    connect(&settings, &AppSettings::soundPackChanged, this, [this, &settings] {
        showPreferences();
        // A reset ends with its own success sound instead.
        if (isVisible() && !m_resetting) Sounds::shared().play(Sounds::Event::copy, settings.soundPack());
    });

    auto* stepper = new QWidget;
    auto* stepperLayout = new QHBoxLayout(stepper);
    stepperLayout->setContentsMargins(0, 0, 0, 0);
    stepperLayout->setSpacing(0);
    m_historyDown = stepButton(QStringLiteral("−"), QStringLiteral("Fewer recent picks"), stepper);
    m_historyUp = stepButton(QStringLiteral("+"), QStringLiteral("More recent picks"), stepper);
    stepperLayout->addWidget(m_historyDown);
    stepperLayout->addWidget(m_historyUp);
    // The label is kept because it carries the number: showPreferences rewrites it when the limit
    // changes.
    m_historyLabel = after->addRow(HistoryStepper::label(int(settings.historyLimit())), stepper);
    connect(m_historyUp, &QToolButton::clicked, this, [this] { stepHistory(+1); });
    connect(m_historyDown, &QToolButton::clicked, this, [this] { stepHistory(-1); });
    // The library applies a new length at once (not on first show).
    connect(&settings, &AppSettings::historyLimitChanged, this, [this, &state, &settings] {
        showPreferences();
        if (isVisible()) state.library().setHistoryLimit(int(settings.historyLimit()));
    });

    // System tray
    FormSection* menuBar = form->addSection(QStringLiteral("System tray"));
    auto* segments = new QWidget;
    auto* segmentsLayout = new QHBoxLayout(segments);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    segmentsLayout->setSpacing(0);
    m_menuBarIcon = new QButtonGroup(this);
    m_menuBarIcon->setExclusive(true);
    const std::pair<QString, MenuBarIcon> icons[] = {{QStringLiteral("Monochrome"), MenuBarIcon::monochrome},
                                                     {QStringLiteral("Last pick"), MenuBarIcon::lastPick}};
    for (const auto& [title, icon] : icons) {
        auto* segment = new QPushButton(title, segments);
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        // The enum value doubles as the button's id: idClicked turns it back into a MenuBarIcon,
        // and showPreferences looks the segment up by it.
        m_menuBarIcon->addButton(segment, int(icon));
        segmentsLayout->addWidget(segment);
    }
    styleAsSegments(m_menuBarIcon->buttons());
    connect(m_menuBarIcon, &QButtonGroup::idClicked, this,
            [&settings](int id) { settings.setMenuBarIcon(MenuBarIcon(id)); });
    menuBar->addRow(QStringLiteral("Icon"), segments);

    auto* opacityRow = new QWidget;
    auto* opacityLayout = new QHBoxLayout(opacityRow);
    opacityLayout->setContentsMargins(0, 0, 0, 0);
    auto caption = [](const QString& text) {
        auto* label = new QLabel(text);
        label->setFont(styledFont(TextStyle::caption));
        useSecondaryInk(label);
        return label;
    };
    m_opacity = new QSlider(Qt::Horizontal);
    // QSlider counts in whole numbers, so the opacity is held in thousandths: 250 on the slider is
    // stored as 0.25.
    m_opacity->setRange(0, 1000);
    m_opacity->setFixedWidth(180);
    // A click on the track moves it a step the eye notices: a tenth.
    m_opacity->setPageStep(100);
    m_opacity->setAccessibleName(QStringLiteral("Dropdown background"));
    opacityLayout->addWidget(caption(QStringLiteral("Blur")));
    opacityLayout->addWidget(m_opacity);
    opacityLayout->addWidget(caption(QStringLiteral("Solid")));
    // valueChanged also fires for a value set in code, which is why showPreferences blocks it.
    connect(m_opacity, &QSlider::valueChanged, this,
            [&settings](int value) { settings.setPopoverOpacity(value / 1000.0); });
    menuBar->addRow(QStringLiteral("Dropdown background"), opacityRow);

    // Startup
    FormSection* startup = form->addSection(QStringLiteral("Startup"));
    m_toggles.append(startup->addToggle(QStringLiteral("Launch at login"), settings.launchAtLogin(),
                                        [&settings](bool on) { settings.setLaunchAtLogin(on); }));
    m_toggles.append(startup->addToggle(QStringLiteral("Check for updates automatically"),
                                        settings.automaticUpdates(),
                                        [&settings](bool on) { settings.setAutomaticUpdates(on); }));

    m_footer = new ResetFooter(state, model, footerNote, QStringLiteral("Reset Settings…"),
                               QStringLiteral("Reset all settings?"), footerMessage, [this, &state] {
                                   // The change handlers run inside resetToDefaults, so the flag
                                   // has to be up for the whole call to keep the sound pack's
                                   // preview silent.
                                   m_resetting = true;
                                   state.settings().resetToDefaults();
                                   m_resetting = false;
                                   // The handler of historyLimitChanged passes the limit on only
                                   // while the pane is visible and only after a change; here the
                                   // library gets it in either case.
                                   state.library().setHistoryLimit(int(state.settings().historyLimit()));
                               });
    form->setFooter(m_footer);

    // Every other preference this pane shows follows its value too.
    for (auto signal : {&AppSettings::copyOnPickChanged, &AppSettings::showHUDChanged,
                        &AppSettings::addPicksToHistoryChanged, &AppSettings::playSoundChanged,
                        &AppSettings::menuBarIconChanged, &AppSettings::popoverOpacityChanged,
                        &AppSettings::launchAtLoginChanged, &AppSettings::automaticUpdatesChanged})
        connect(&settings, signal, this, &GeneralSettings::showPreferences);
    // The slider, the segments and the enabled states do not show the stored values until this
    // first call.
    showPreferences();
}

// Gives null for a title that no box has, which showPreferences passes over.
QCheckBox* GeneralSettings::toggle(const QString& title) const {
    for (QCheckBox* box : m_toggles)
        if (box->accessibleName() == title) return box;
    return nullptr;
}

// Only stores the new limit; the label and the two buttons follow through historyLimitChanged. The
// test up front avoids a write at either end of the range.
void GeneralSettings::stepHistory(int direction) {
    AppSettings& settings = m_state.settings();
    const int value = int(settings.historyLimit());
    if (!HistoryStepper::canStep(value, direction)) return;
    settings.setHistoryLimit(HistoryStepper::stepped(value, direction));
}

// Signals are blocked where a control's value is set, so showing a setting does not store it
// again. That lets one method serve for many settings and run several times during a reset.
void GeneralSettings::showPreferences() {
    const AppSettings& settings = m_state.settings();
    const std::pair<const char*, bool> flags[] = {
        {"Copy to clipboard", settings.copyOnPick()},
        {"Show a confirmation", settings.showHUD()},
        {"Add to recent picks", settings.addPicksToHistory()},
        {"Play sounds", settings.playSound()},
        {"Launch at login", settings.launchAtLogin()},
        {"Check for updates automatically", settings.automaticUpdates()}};
    for (const auto& [title, on] : flags) {
        if (QCheckBox* box = toggle(QString::fromUtf8(title))) {
            const QSignalBlocker blocker(box);
            box->setChecked(on);
        }
    }
    m_soundPackRow->setEnabled(settings.playSound());
    if (m_soundPack) {
        const QSignalBlocker blocker(m_soundPack);
        // findData gives −1 for an id that is not among the packs.
        const int index = m_soundPack->findData(settings.soundPack());
        // An unknown stored pack plays the first one, so show that.
        m_soundPack->setCurrentIndex(index >= 0 ? index : 0);
    }
    const int limit = int(settings.historyLimit());
    m_historyLabel->setText(HistoryStepper::label(limit));
    m_historyUp->setEnabled(HistoryStepper::canStep(limit, +1));
    m_historyDown->setEnabled(HistoryStepper::canStep(limit, -1));
    // Null when no segment stands for the stored value; the marks then stay as they are.
    if (QAbstractButton* segment = m_menuBarIcon->button(int(settings.menuBarIcon()))) {
        const QSignalBlocker blocker(segment);
        // The group clears the other segment itself and does not depend on the blocked signal.
        segment->setChecked(true);
    }
    {
        // Unblocked, the slider would store its rounded value: 0.1234 shows as 123 and would be
        // written back as 0.123.
        const QSignalBlocker blocker(m_opacity);
        // Rounded, not cut off: a product a hair below 570 shows as 570, not 569.
        m_opacity->setValue(int(std::lround(settings.popoverOpacity() * 1000)));
    }
}

} // namespace tessik
