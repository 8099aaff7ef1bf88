#include "AppState.h"

#include "Formats/FormatRenderer.h"
#include "Foundation/Log.h"
#include "Palettes/NameBound.h"
#include "Palettes/NearestSwatch.h"
#include "Picker/HUDPanel.h"
#include "Platform/Dialogs.h"
#include "Platform/Pasteboard.h"
#include "Platform/ScreenCaptureAccess.h"
#include "Platform/SystemColorSampler.h"
#include "Platform/UserDefaults.h"
#include "Settings/AppSettings.h"
#include "State/ImportQueue.h"
#include "State/Library.h"
#include "Vision/ColorVision.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace tessik {

const QString AppState::noPickerMessage = QStringLiteral("Tessik can't pick a color here");
const QString AppState::noPickerInformative =
    QStringLiteral("The magnifier can't read the screen in this session (it needs an X11 session), and the "
                   "desktop's own color "
                   "picker (the XDG desktop portal) did not answer. Log in to an X11 session, or install "
                   "xdg-desktop-portal with "
                   "a backend for your desktop.");
const QString AppState::noSamplerInformative =
    QStringLiteral("The picker is set to the desktop's color sampler (the XDG desktop portal), which is not "
                   "available on this "
                   "desktop. Choose the Tessik loupe in Settings → Picker, or install xdg-desktop-portal "
                   "with a backend for your "
                   "desktop.");
const QString AppState::permissionMessage =
    QStringLiteral("Tessik needs Screen Recording access for the magnifier");
const QString AppState::permissionInformative = QStringLiteral(
    "The loupe reads pixels from your screen, which the desktop classes as screen recording. "
    "Nothing is recorded or stored.\n\n"
    "Allow Tessik to capture the screen in your desktop’s privacy settings, then quit and reopen "
    "Tessik.\n\n"
    "You can also use the desktop’s built-in sampler, which needs no permission but has no "
    "magnifier or profile control.");
const QString AppState::privacyPageURL = QStringLiteral("settings://privacy/screen-capture");

namespace {
const QString screenRecordingRequestedKey = QStringLiteral("screenRecordingRequested");

// " · set" after a token when the set has a name.
QString tokenLabel(const TokenName::Match& match) {
    return match.set.isEmpty() ? match.token : match.token + QStringLiteral(" · ") + match.set;
}
} // namespace

AppState::AppState(AppSettings& settings, Library& library, UserDefaults& defaults, Workspace& workspace,
                   QObject* parent)
    : AppState(settings, library, defaults, nullptr, parent) {
    followWorkspace(workspace);
}

AppState::AppState(AppSettings& settings, Library& library, UserDefaults& defaults, std::nullptr_t,
                   QObject* parent)
    : QObject(parent), m_settings(settings), m_library(library), m_defaults(defaults),
      m_currentColor(ColorValue::sRGB8(13, 117, 238, 1)), m_imports(std::make_unique<ImportQueue>()) {
    connect(m_imports.get(), &ImportQueue::busyChanged, this, &AppState::importingChanged);
    connect(m_imports.get(), &ImportQueue::progressChanged, this, &AppState::importProgressChanged);
    // A library read after the launch brings its history later: the newest
    // pick becomes current once it is in, unless a colour was made current
    // meanwhile (a pick, a URL command, the bridge), which is then the newer.
    QPointer<AppState> self(this);
    library.whenLoaded([self] {
        if (self) self->takeNewestPick();
    });
    // Picks an earlier run could not save come back after the load: the
    // newest of the merged history is current then, as at any launch.
    connect(&library, &Library::unsavedRestored, this, &AppState::takeNewestPick);
}

void AppState::takeNewestPick() {
    const QList<Swatch>& entries = m_library.history().entries;
    if (m_currentColorChosen || entries.isEmpty()) return;
    const ColorValue newest = entries.first().color;
    if (newest == m_currentColor) return;
    m_currentColor = newest;
    emit currentColorChanged();
}

void AppState::followWorkspace(Workspace& workspace) {
    if (m_workspace) return;
    m_workspace = &workspace;
    if (auto front = workspace.frontmostApplication(); front && front->bundleID != ownBundleID())
        m_lastOtherApp = front;
    // Queued: the workspace may report from its own socket handler.
    connect(
        &workspace, &Workspace::applicationActivated, this,
        [this](const RunningApplication& app) {
            if (app.bundleID != ownBundleID()) m_lastOtherApp = app;
        },
        Qt::QueuedConnection);
}

Workspace& AppState::workspace() const {
    // Starting to follow changes nothing a reader of this state sees but the tracking itself.
    if (!m_workspace) const_cast<AppState*>(this)->followWorkspace();
    return *m_workspace;
}

AppState::~AppState() = default;

void AppState::setCurrentColor(const ColorValue& color) {
    m_currentColorChosen = true;
    if (color == m_currentColor) return;
    m_currentColor = color;
    emit currentColorChanged();
}

void AppState::setPickSeq(qint64 value) {
    if (value == m_pickSeq) return;
    m_pickSeq = value;
    emit pickSeqChangedForTesting();
}

void AppState::setAvailableUpdate(const std::optional<QString>& version) {
    if (version == m_availableUpdate) return;
    m_availableUpdate = version;
    emit availableUpdateChanged();
}

void AppState::setPicking(bool picking) {
    if (picking == m_isPicking) return;
    m_isPicking = picking;
    emit pickingChanged();
}

ColorFormat AppState::resolvedFormat(const std::optional<QString>& bundleID) const {
    const std::optional<QString> id = m_settings.smartFormat().formatIDForBundleID(bundleID);
    return m_library.format(id.value_or(m_settings.defaultFormatID()));
}

QList<ColorFormat> AppState::readoutFormats() const {
    QList<ColorFormat> out;
    for (const QString& id : m_settings.readoutFormatIDs())
        out.append(m_library.format(id));
    return out;
}

ColorValue AppState::shown(const ColorValue& color) const {
    const ColorVision vision = m_settings.visionSimulation();
    if (vision == ColorVision::normal) return color;
    return simulate(vision, color);
}

void AppState::sound(Sounds::Event event) const {
    if (m_settings.playSound()) Sounds::shared().play(event, m_settings.soundPack());
}

void AppState::importPalettesFromPanel() {
    OpenPanel panel;
    panel.title = QStringLiteral("Import Palette");
    panel.message =
        QStringLiteral("Choose a CSS file with custom properties (Tailwind @theme works), a Design "
                       "Tokens JSON export (Figma, Tokens Studio, variables2json) or a palette exported "
                       "as Tessik JSON.");
    panel.prompt = QStringLiteral("Import");
    panel.nameFilters = {QStringLiteral("JSON, CSS or text (*.json *.css *.txt)"),
                         QStringLiteral("All files (*)")};
    panel.multiple = true;
    QStringList paths;
    for (const QUrl& url : Dialogs::shared().runOpenPanel(panel))
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    if (!paths.isEmpty()) importPalettes(paths);
}

void AppState::importPalettes(const QStringList& paths) {
    // The sound that ends an import is made ready while its files are read,
    // in a turn of its own: the first one loads the sound module and packs,
    // which the turn that takes a large palette in and shows it cannot spare.
    if (m_settings.playSound()) QTimer::singleShot(0, this, [] { Sounds::shared(); });
    m_imports->setRunner(runOffMainThread);
    m_imports->add(paths, [this](QList<Library::ImportReading> readings) {
        std::optional<QUuid> lastImported;
        QStringList failures;
        // Imports that went ahead without part of their file say what was left
        // out, and those whose names were cut say how many.
        QStringList leftOut;
        QStringList shortened;
        NameBound::Cuts allCuts;
        for (Library::ImportReading& reading : readings) {
            const QString fileName = reading.fileName;
            try {
                QString note;
                NameBound::Cuts cuts;
                lastImported = m_library.adoptImport(std::move(reading), &note, &cuts).id;
                if (!note.isEmpty())
                    leftOut.append(alertName(fileName) +
                                   QStringLiteral(" was imported without part of it. ") + note);
                allCuts += cuts;
                if (cuts.any()) {
                    shortened.append(alertName(fileName) + QStringLiteral(": ") +
                                     NameBound::cutSentence(cuts));
                    Log::info(QStringLiteral("told the user that an import shortened names: ") +
                              shortened.last());
                }
            } catch (const Library::ImportError& error) {
                // The description names the file whole; the alert quotes it as
                // every alert quotes a name.
                QString failure = error.errorDescription();
                if (const QString shown = alertName(error.fileName()); shown != error.fileName())
                    failure.replace(error.fileName(), shown);
                failures.append(failure);
            }
        }
        if (lastImported) {
            sound(Sounds::Event::success);
            if (showMainWindow) showMainWindow(MainWindowRoute::palette(*lastImported));
        }
        if (!failures.isEmpty() || !leftOut.isEmpty() || !shortened.isEmpty()) {
            Alert alert;
            if (failures.isEmpty() && leftOut.isEmpty())
                alert.message = NameBound::cutTitle(allCuts);
            else if (failures.isEmpty())
                alert.message = QStringLiteral("Not everything was imported");
            else
                alert.message = failures.size() == 1 ? QStringLiteral("Import failed")
                                                     : QString::number(failures.size()) +
                                                           QStringLiteral(" files couldn’t be imported");
            alert.informativeText = (failures + leftOut + shortened).join(QLatin1Char('\n'));
            Dialogs::shared().runAlert(alert);
        }
    });
}

void AppState::reloadLinkedPalette(const QUuid& id, std::function<void(bool reloaded)> done) {
    const auto source = m_library.linkedSource(id);
    if (!source) {
        if (done) done(false);
        return;
    }
    m_imports->setRunner(runOffMainThread);
    m_imports->add(
        {*source},
        [this, id, done = std::move(done)](QList<Library::ImportReading> readings) {
            const bool reloaded = !readings.isEmpty() && m_library.adoptReload(id, readings.first());
            if (done) done(reloaded);
        },
        Library::ReadAs::designTokens);
}

bool AppState::isImporting() const {
    return m_imports->isBusy();
}

std::optional<ImportQueue::Progress> AppState::importProgress() const {
    return m_imports->progress();
}

void AppState::cancelImports() {
    m_imports->cancel();
}

void AppState::stopImports() {
    m_imports->stop();
}

std::optional<RunningApplication> AppState::pickTarget() const {
    if (auto front = workspace().frontmostApplication(); front && front->bundleID != ownBundleID())
        return front;
    return m_lastOtherApp;
}

void AppState::startPicking(std::optional<PickerMode> forceMode) {
    if (m_isPicking) return;
    const std::optional<RunningApplication> target = pickTarget();
    // What is given back the front at the end: the application in front now,
    // which may be our own window, not the copy target.
    const std::optional<RunningApplication> front = workspace().frontmostApplication();
    m_lastPickTargetBundleID =
        target && !target->bundleID.isEmpty() ? std::optional<QString>(target->bundleID) : std::nullopt;
    if (closePopover) closePopover();

    const PickerMode mode = forceMode.value_or(m_settings.pickerMode());
    if (mode != PickerMode::system) {
        ScreenCaptureAccess& access = ScreenCaptureAccess::shared();
        bool granted = access.preflight();
        if (!granted) {
            Log::info(QStringLiteral("no Screen Recording permission yet, requesting"));
            granted = access.request();
        }
        if (!granted) {
            if (!m_defaults.boolValue(screenRecordingRequestedKey)) {
                m_defaults.setBool(screenRecordingRequestedKey, true);
            } else if (showPermissionPrompt()) {
                startPicking(PickerMode::system);
            }
            return;
        }
    }

    setPicking(true);
    m_pickDelivered = false;
    QPointer<AppState> self(this);
    if (mode == PickerMode::system) {
        const bool loupeUnavailable = m_loupeUnavailable;
        m_loupeUnavailable = false;
        SystemColorSampler::shared().pick([self, loupeUnavailable](std::optional<ColorValue> color) {
            if (!self) return;
            self->setPicking(false);
            if (color) {
                self->handlePicked(*color, false);
                return;
            }
            self->pickEndedWithoutColour();
            const QString reason = SystemColorSampler::shared().unavailableReason();
            // A sampler that could not be shown at all would otherwise end the
            // pick without a word; a cancelled one has no reason and says nothing.
            if (!reason.isEmpty()) self->showNoPickerAlert(reason, loupeUnavailable);
        });
        return;
    }

    auto session = std::make_unique<PickerSession>();
    session->settings = &m_settings;
    session->onPick = [self](const PickerSession::Result& result) {
        if (self) self->handlePicked(result.color, result.wantsToken);
    };
    session->onEnd = [self, front] {
        if (!self) return;
        self->setPicking(false);
        if (!self->m_pickDelivered) self->pickEndedWithoutColour();
        // Destroying the session from inside its own callback is unsafe: release it later.
        if (self->m_session) self->m_session.release()->deleteLater();
        if (front && front->bundleID != ownBundleID()) self->workspace().activate(*front);
    };
    session->onCaptureUnavailable = [self] {
        if (!self) return;
        self->setPicking(false);
        if (self->m_session) self->m_session.release()->deleteLater();
        self->m_loupeUnavailable = true;
        self->startPicking(PickerMode::system);
    };
    session->formatter = [self](const ColorValue& color) {
        if (!self) return PickerSession::Readout{QStringLiteral("#") + color.hex(), {}, {}, true};
        return self->readout(color);
    };
    m_session = std::move(session);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_session) self->m_session->start();
    });
}

bool AppState::showPermissionPrompt() {
    Alert alert;
    alert.message = permissionMessage;
    alert.informativeText = permissionInformative;
    alert.buttons = {QStringLiteral("Open Privacy Settings"), QStringLiteral("Use the desktop sampler"),
                     QStringLiteral("Cancel")};
    const int choice = Dialogs::shared().runAlert(alert);
    if (choice == 0) openURLOrExplain(workspace(), QUrl(privacyPageURL));
    return choice == 1;
}

void AppState::showNoPickerAlert(const QString& reason, bool loupeTried) {
    Alert alert;
    alert.message = noPickerMessage;
    alert.informativeText = (loupeTried ? noPickerInformative : noSamplerInformative) +
                            QStringLiteral("\n\n(") + reason + QStringLiteral(")");
    Dialogs::shared().runAlert(alert);
}

void AppState::pickEndedWithoutColour() {
    // A handler armed by a URL command waits for that pick only; a cancelled
    // pick must not leave it to hijack the user's next ordinary pick.
    pickHandler = nullptr;
}

void AppState::handlePicked(const ColorValue& color, bool copyToken) {
    m_pickDelivered = true;
    setCurrentColor(color);
    setPickSeq(m_pickSeq + 1);
    if (m_settings.playSound()) Sounds::shared().play(Sounds::Event::pick, m_settings.soundPack());
    if (m_settings.addPicksToHistory()) m_library.recordPick(color);

    // What follows reads the library (custom formats, the nearest swatch): a
    // pick made while its contents are still being read is copied once they are in.
    auto handler = std::exchange(pickHandler, nullptr);
    QPointer<AppState> self(this);
    m_library.whenLoaded([self, color, copyToken, handler = std::move(handler)] {
        if (self) self->deliverPick(color, copyToken, handler);
    });
}

void AppState::deliverPick(const ColorValue& color, bool copyToken,
                           const std::function<void(const ColorValue&)>& handler) {
    if (handler) {
        handler(color);
        return;
    }
    // The nearest-swatch search is the costly part: run it at most once per pick.
    const bool wantsMatch = copyToken || m_settings.copyOnPick();
    const std::optional<TokenName::Match> match = wantsMatch ? tokenMatch(color) : std::nullopt;
    if (copyToken && match) {
        copyText(match->text(m_settings.tokenCopyStyle()), true, false);
        return;
    }
    if (!m_settings.copyOnPick()) return;
    const ColorFormat format = resolvedFormat(m_lastPickTargetBundleID);
    std::optional<QString> detail;
    if (match) detail = tokenLabel(*match);
    copyColor(FormatRenderer::render(format.templateText, color), color, detail);
}

void AppState::copyColor(const QString& text, const ColorValue& color, const std::optional<QString>& detail) {
    Pasteboard::shared().setText(text);
    const bool changed = m_lastCopied != text || m_lastCopiedColor != color;
    m_lastCopied = text;
    m_lastCopiedColor = color;
    if (changed) emit lastCopiedChangedForTesting();
    if (m_settings.showHUD()) HUDPanel::shared().show(text, color, detail);
}

void AppState::noteCopied(const QString& text, const ColorValue& color) {
    const bool changed = m_lastCopied != text || m_lastCopiedColor != color;
    m_lastCopied = text;
    m_lastCopiedColor = color;
    if (changed) emit lastCopiedChangedForTesting();
}

void AppState::copyText(const QString& text, bool announce, bool playSound) {
    Pasteboard::shared().setText(text);
    if (m_lastCopied != text) {
        m_lastCopied = text;
        emit lastCopiedChangedForTesting();
    }
    if (announce && m_settings.showHUD()) HUDPanel::shared().show(text);
    if (playSound && m_settings.playSound())
        Sounds::shared().play(Sounds::Event::copy, m_settings.soundPack());
}

std::optional<TokenName::Match> AppState::tokenMatch(const ColorValue& color) const {
    if (!m_settings.matchTokens()) return std::nullopt;
    return TokenName::match(nearestSwatches(m_library.palettes(), color, 8));
}

PickerSession::Readout AppState::readout(const ColorValue& color) const {
    PickerSession::Readout out;
    const ColorFormat format = resolvedFormat(m_lastPickTargetBundleID);
    out.primary = FormatRenderer::render(format.templateText, color);
    if (m_settings.showP3Readout() && !color.isInSRGBGamut()) {
        const auto p3 = ColorFormat::builtIn(QStringLiteral("css-p3"));
        out.secondary = QStringLiteral("outside sRGB · ") + (p3 ? p3->render(color) : QString());
    } else if (format.id != QLatin1String("hex")) {
        out.secondary = QStringLiteral("#") + color.hex();
    }
    if (const auto match = tokenMatch(color)) {
        out.token = tokenLabel(*match);
        out.tokenExact = match->deltaE < 0.005;
    }
    return out;
}

} // namespace tessik
