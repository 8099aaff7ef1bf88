#include "BackupSections.h"

#include "Foundation/Clock.h"
#include "Foundation/Links.h"
#include "Palettes/SevrantaPalette.h"
#include "Platform/FileManager.h"
#include "Settings/AppSettings.h"
#include "SettingsWindow/BackupFlow.h"
#include "SettingsWindow/LibraryPaneRules.h"
#include "SettingsWindow/PaneServices.h"
#include "SettingsWindow/SettingsForm.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/ViewStyle.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessik {
namespace {

QPushButton* button(const QString& title, QObject* receiver, std::function<void()> action) {
    auto* push = new QPushButton(title);
    QObject::connect(push, &QPushButton::clicked, receiver, [action = std::move(action)] { action(); });
    return push;
}

} // namespace

BackupSections::BackupSections(AppState& state, SettingsModel& model, QWidget* parent)
    : QWidget(parent), m_state(state) {
    m_pluginFolder = PaneServices::shared().pluginFolder.isEmpty() ? Links::figmaPluginFolder()
                                                                   : PaneServices::shared().pluginFolder;
    auto* form = SettingsForm::fill(this, model);

    FormSection* backup = form->addSection(QStringLiteral("Backup"));
    backup->addRow(QStringLiteral("Back up the library"),
                   button(QStringLiteral("Export…"), this, [this] { exportBackup(); }));
    backup->addRow(QStringLiteral("Restore from a backup"),
                   button(QStringLiteral("Import…"), this, [this] { importBackup(); }));
    auto* notes = new QWidget;
    auto* noteColumn = new QVBoxLayout(notes);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(4);
    m_messageLabel = SettingsForm::caption(QString());
    m_messageLabel->setObjectName(QStringLiteral("backupMessage"));
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_messageLabel->hide();
    noteColumn->addWidget(m_messageLabel);
    noteColumn->addWidget(SettingsForm::caption(
        QStringLiteral("A backup is one JSON file with palettes, recent picks, custom formats "
                       "and linked token sets. Importing merges into your library; it never "
                       "deletes.")));
    form->addWidget(notes);

    FormSection* disk = form->addSection(QStringLiteral("Library on disk"));
    auto* locationRow = new QWidget;
    auto* locationLayout = new QHBoxLayout(locationRow);
    locationLayout->setContentsMargins(0, 0, 0, 0);
    locationLayout->setSpacing(10);
    locationLayout->addWidget(new QLabel(QStringLiteral("Location"), locationRow));
    locationLayout->addSpacing(16);
    m_location = new MiddleElidedLabel(abbreviatedLibraryPath(), locationRow);
    m_location->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_location->setToolTip(QDir::cleanPath(state.library().store().baseURL()));
    m_location->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    useSecondaryInk(m_location);
    locationLayout->addWidget(m_location, 1);
    locationLayout->addWidget(
        button(QStringLiteral("Show in File Manager"), this, [this] { showLibraryFolder(); }));
    disk->addRow(locationRow);
    form->addWidget(SettingsForm::caption(
        QStringLiteral("Palettes are plain JSON files. Put this folder in a synced folder "
                       "(Nextcloud, Syncthing, Dropbox) to sync between computers.")));

    const QString starter =
        QString::fromUtf8(SevrantaPalette::name.data(), qsizetype(SevrantaPalette::name.size()));
    FormSection* starterSection = form->addSection(QStringLiteral("Starter palette"));
    m_restore = button(QStringLiteral("Restore"), this, [this] { restoreStarterPalette(); });
    starterSection->addRow(starter + QStringLiteral(" palette"), m_restore);
    m_starterCaption = SettingsForm::caption(QString());
    form->addWidget(m_starterCaption);

    // Present only with the plug-in's manifest, which is looked for when the pane is built.
    if (LibraryPaneRules::hasPluginManifest(m_pluginFolder)) {
        m_plugin = form->addSection(QStringLiteral("Figma"));
        m_bridge = m_plugin->addToggle(QStringLiteral("Figma bridge"), state.settings().figmaBridge(),
                                       [this](bool on) { m_state.settings().setFigmaBridge(on); });
        m_status = new QLabel;
        m_status->setObjectName(QStringLiteral("bridgeStatus"));
        m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_statusRow = new QWidget;
        auto* statusLayout = new QHBoxLayout(m_statusRow);
        statusLayout->setContentsMargins(0, 0, 0, 0);
        statusLayout->addWidget(new QLabel(QStringLiteral("Status"), m_statusRow));
        statusLayout->addStretch(1);
        m_status->setParent(m_statusRow);
        statusLayout->addWidget(m_status);
        m_plugin->addRow(m_statusRow);
        m_plugin->addRow(QStringLiteral("Plugin"),
                         button(QStringLiteral("Show Plugin Folder"), this, [this] { showPluginFolder(); }));
        form->addWidget(
            SettingsForm::caption(QStringLiteral("The plugin turns palettes into Variables, Color Styles or "
                                                 "a swatch sheet and sends fills back here. It "
                                                 "talks to this computer only. In Figma: Plugins → "
                                                 "Development → Import plugin from manifest…, then pick "
                                                 "manifest.json from the plugin folder.")));
        connect(&state.settings(), &AppSettings::figmaBridgeChanged, this, &BackupSections::refresh);
        m_statusTimer.setInterval(1000);
        connect(&m_statusTimer, &QTimer::timeout, this, &BackupSections::refresh);
    }

    connect(&state.library(), &Library::palettesChanged, this, &BackupSections::refresh);
    refresh();
}

QString BackupSections::abbreviatedLibraryPath() const {
    return LibraryPaneRules::abbreviatedPath(m_state.library().store().baseURL(), QDir::homePath());
}

bool BackupSections::statusShownForTesting() const {
    return m_statusRow && !m_statusRow->isHidden();
}

void BackupSections::refresh() {
    const bool present = m_state.library().hasStarterPalette();
    m_restore->setEnabled(!present);
    m_starterCaption->setText(LibraryPaneRules::starterCaption(present));
    if (m_plugin) {
        const bool on = m_state.settings().figmaBridge();
        if (m_bridge->isChecked() != on) {
            const QSignalBlocker block(m_bridge);
            m_bridge->setChecked(on);
        }
        m_statusRow->setHidden(!on);
        const auto& read = PaneServices::shared().bridgeStatus;
        const LibraryPaneRules::StatusLine line =
            LibraryPaneRules::bridgeStatus(read ? read() : std::nullopt);
        m_status->setText(line.text);
        QPalette ink = m_status->palette();
        ink.setColor(QPalette::WindowText, line.isError ? QColor(Qt::red) : secondaryInk(palette()));
        m_status->setPalette(ink);
    }
}

void BackupSections::setMessage(const std::optional<QString>& message) {
    if (!message) return; // a cancelled panel changes nothing
    m_message = message;
    m_messageLabel->setText(*message);
    m_messageLabel->setVisible(true);
}

void BackupSections::exportBackup() {
    const Clock& clock = PaneServices::shared().clock ? *PaneServices::shared().clock : SystemClock::shared();
    // The panel runs its own event loop, in which the pane may be replaced
    // (a settings link showing another tab): the result then has no line to go to.
    const QPointer<BackupSections> self(this);
    const auto message = BackupFlow(m_state.library(), m_state.settings(), clock).exportBackup();
    if (self) setMessage(message);
}

void BackupSections::importBackup() {
    const Clock& clock = PaneServices::shared().clock ? *PaneServices::shared().clock : SystemClock::shared();
    const QPointer<BackupSections> self(this);
    const auto message = BackupFlow(m_state.library(), m_state.settings(), clock).importBackup();
    if (self) setMessage(message);
}

void BackupSections::restoreStarterPalette() {
    if (m_state.library().hasStarterPalette()) return;
    const Palette palette = SevrantaPalette::make();
    m_state.library().restoreStarterPalette(palette);
    if (m_state.showMainWindow) m_state.showMainWindow(MainWindowRoute::palette(palette.id));
}

void BackupSections::showLibraryFolder() {
    FileManager::shared().showItem(m_state.library().store().baseURL());
}

void BackupSections::showPluginFolder() {
    FileManager::shared().showItem(LibraryPaneRules::manifestPath(m_pluginFolder));
}

void BackupSections::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    if (m_plugin) m_statusTimer.start();
}

void BackupSections::hideEvent(QHideEvent* event) {
    m_statusTimer.stop();
    QWidget::hideEvent(event);
}

} // namespace tessik
