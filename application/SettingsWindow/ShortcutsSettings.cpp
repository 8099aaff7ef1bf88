#include "ShortcutsSettings.h"

#include "Foundation/Links.h"
#include "Settings/AppSettings.h"
#include "Settings/ShortcutRecorder.h"
#include "SettingsWindow/SettingsForm.h"
#include "SettingsWindow/ShortcutRows.h"
#include "State/AppState.h"
#include "Views/LinkLabel.h"
#include "Views/ViewStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessik {
namespace {

void addRows(FormSection* section, const QList<KeyRow>& rows) {
    for (const KeyRow& row : rows) {
        auto* keys = new QLabel(row.keys);
        useSecondaryInk(keys);
        keys->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        keys->setTextInteractionFlags(Qt::NoTextInteraction);
        section->addRow(row.action, keys);
    }
}

} // namespace

ShortcutsSettings::ShortcutsSettings(AppState& state, SettingsModel& model, QWidget* parent)
    : QWidget(parent), m_state(state) {
    AppSettings& settings = state.settings();
    auto* form = SettingsForm::fill(this, model);

    FormSection* anywhere = form->addSection(QStringLiteral("Anywhere"));
    m_pick = new ShortcutRecorder;
    m_dock = new ShortcutRecorder;
    m_pick->setPurpose(QStringLiteral("the pick key"));
    m_dock->setPurpose(QStringLiteral("the dock key"));
    anywhere->addRow(ShortcutRows::pickName, m_pick);
    anywhere->addRow(ShortcutRows::dockName, m_dock);
    form->addWidget(SettingsForm::caption(
        QStringLiteral("These work from any app. Click a field and press a combination; Backspace "
                       "clears it, Esc keeps the old one. From the keyboard, Tab to a field "
                       "and press Space or Return, then the combination.")));
    connect(m_pick, &ShortcutRecorder::comboEdited, this,
            [this](std::optional<KeyCombo> combo) { m_state.settings().setPickHotKey(combo); });
    connect(m_dock, &ShortcutRecorder::comboEdited, this,
            [this](std::optional<KeyCombo> combo) { m_state.settings().setDockHotKey(combo); });

    addRows(form->addSection(QStringLiteral("While picking")), ShortcutRows::whilePicking());
    addRows(form->addSection(QStringLiteral("Library window")), ShortcutRows::libraryWindow());
    auto* link = new LinkLabel(QStringLiteral("<a href=\"%1\">All keyboard shortcuts on the web</a>")
                                   .arg(Links::shortcuts().toString(QUrl::FullyEncoded)));
    link->setFont(styledFont(TextStyle::caption));
    connect(link, &QLabel::linkActivated, this,
            [](const QString& address) { openURLOrExplain(Workspace::shared(), QUrl(address)); });
    form->addWidget(link);

    connect(&settings, &AppSettings::pickHotKeyChanged, this, &ShortcutsSettings::refresh);
    connect(&settings, &AppSettings::dockHotKeyChanged, this, &ShortcutsSettings::refresh);
    refresh();
}

void ShortcutsSettings::refresh() {
    const AppSettings& settings = m_state.settings();
    m_pick->setCombo(settings.pickHotKey());
    m_dock->setCombo(settings.dockHotKey());
    // Each field checks against the other's current shortcut.
    m_pick->setTaken(ShortcutRows::takenForPick(settings));
    m_dock->setTaken(ShortcutRows::takenForDock(settings));
}

} // namespace tessik
