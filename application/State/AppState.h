#pragma once

// The one observable object at the centre of the application: the current
// colour, the pick counter, the last copy, the running pick, the one-shot pick
// handler and the command functions that open windows. Main thread only.

#include "Color/ColorValue.h"
#include "Formats/ColorFormat.h"
#include "Picker/PickerSession.h"
#include "Picker/Sounds.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettingsTypes.h"
#include "Settings/SettingsTab.h"
#include "State/ExtractRequest.h"
#include "State/ImportQueue.h"
#include "State/MainWindowRoute.h"
#include "Tokens/TokenName.h"

#include <QList>
#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

class QMainWindow;

namespace tessik {

class AppSettings;
class Library;
class BridgeServer;
class UserDefaults;

class AppState : public QObject {
    Q_OBJECT
public:
    // Reads the newest history entry as the current colour (once the
    // library is in, when it is read after the launch) and starts following
    // which other application is active.
    AppState(AppSettings& settings, Library& library, UserDefaults& defaults,
             Workspace& workspace = Workspace::shared(), QObject* parent = nullptr);
    // Follows no application until followWorkspace(): a first launch puts its
    // window on screen before it opens the display connection the tracker needs.
    AppState(AppSettings& settings, Library& library, UserDefaults& defaults, std::nullptr_t,
             QObject* parent = nullptr);
    // Starts following which other application is active; once only. Whatever
    // asks for the desktop before then starts it with the shared one.
    void followWorkspace(Workspace& workspace = Workspace::shared());
    ~AppState() override;

    AppSettings& settings() const { return m_settings; }
    Library& library() const { return m_library; }
    UserDefaults& defaults() const { return m_defaults; }

    // --- Observed state (setting an equal value notifies nobody)
    const ColorValue& currentColor() const { return m_currentColor; }
    void setCurrentColor(const ColorValue& color);
    qint64 pickSeq() const { return m_pickSeq; }
    void setPickSeq(qint64 value);
    const std::optional<QString>& lastCopiedForTesting() const { return m_lastCopied; }
    const std::optional<ColorValue>& lastCopiedColorForTesting() const { return m_lastCopiedColor; }
    const std::optional<QString>& lastPickTargetBundleID() const { return m_lastPickTargetBundleID; }
    bool isPicking() const { return m_isPicking; }
    PickerSession* sessionForTesting() const { return m_session.get(); }
    const std::optional<QString>& availableUpdate() const { return m_availableUpdate; }
    void setAvailableUpdate(const std::optional<QString>& version);
    const std::optional<RunningApplication>& lastOtherAppForTesting() const { return m_lastOtherApp; }
    BridgeServer* bridgeForTesting() const { return m_bridge; }
    void setBridge(BridgeServer* bridge) { m_bridge = bridge; }

    // One-shot handler that takes the next picked colour instead of the copy.
    std::function<void(const ColorValue&)> pickHandler;

    // Command functions, installed by the application delegate at launch.
    // Callers invoke one only when it is set.
    std::function<void(std::optional<MainWindowRoute>)> showMainWindow;
    std::function<void()> exportCurrent;
    std::function<void()> deleteCurrentPalette;
    std::function<void(std::optional<SettingsTab>)> showSettings;
    std::function<void(const ExtractRequest&)> showExtract;
    std::function<void()> toggleDock;
    std::function<void(int)> zoomSwatches;
    std::function<void()> closePopover;
    // A quit the user asked for (a menu, the popover's button); unset: the
    // event loop ends at once. A quit forced on the program does not ask.
    std::function<void()> quit;
    // Gives a titled window the application's menu bar (installed with the main menu).
    std::function<void(QMainWindow*)> installMenuBar;
    // Runs work on a thread other than the main one: imports read their
    // files there. Unset: they are read on the main thread.
    std::function<void(std::function<void()>)> runOffMainThread;

    // --- Services
    ColorFormat resolvedFormat(const std::optional<QString>& bundleID) const;
    QList<ColorFormat> readoutFormats() const;
    ColorValue shown(const ColorValue& color) const;
    void sound(Sounds::Event event) const;
    void importPalettesFromPanel();
    // Reads the files off the main thread, then takes them in, in the order
    // given, as one undo step, and says what failed or was left out. An
    // import asked for meanwhile follows once this one is in.
    void importPalettes(const QStringList& paths);
    // Reads a linked palette's file off the main thread and takes its
    // colours in (one undo step); `done` says whether it did: a palette that
    // is not linked, or a file that gives no colours, is left as it was.
    void reloadLinkedPalette(const QUuid& id, std::function<void(bool reloaded)> done);
    // Some import's files (or a reload's) are being read, or wait to be.
    bool isImporting() const;
    // The file an import reads now, for its progress line.
    std::optional<ImportQueue::Progress> importProgress() const;
    // The user's Cancel: drops the import being read and those waiting;
    // nothing of them is taken in, even a file read to its end already.
    void cancelImports();
    // Drops imports not yet taken in; waits for a read under way to stop at
    // its next step (quitting).
    void stopImports();

    // --- Picking
    void startPicking(std::optional<PickerMode> forceMode = std::nullopt);
    void handlePicked(const ColorValue& color, bool copyToken);
    std::optional<TokenName::Match> tokenMatch(const ColorValue& color) const;
    void copyText(const QString& text, bool announce, bool sound);
    // Copies a rendered colour: pasteboard, lastCopied and lastCopiedColor,
    // and the heads-up panel with the colour when showHUD is on. No sound.
    void copyColor(const QString& text, const ColorValue& color, const std::optional<QString>& detail);
    // Records a copy that the caller has put on the clipboard itself:
    // lastCopied and lastCopiedColor, without the heads-up panel.
    void noteCopied(const QString& text, const ColorValue& color);
    PickerSession::Readout readout(const ColorValue& color) const;
    // The application a pick copies for: the frontmost one unless it is us,
    // else the last other application that was active.
    std::optional<RunningApplication> pickTarget() const;

signals:
    void currentColorChanged();
    void pickSeqChangedForTesting();
    void lastCopiedChangedForTesting();
    void pickingChanged();
    void availableUpdateChanged();
    void importingChanged();
    void importProgressChanged();

private:
    // The copy a pick leads to: the armed handler's, else the token or the colour.
    void deliverPick(const ColorValue& color, bool copyToken,
                     const std::function<void(const ColorValue&)>& handler);

    // The newest pick of the history as the current colour, unless one was
    // chosen since the start.
    void takeNewestPick();
    void setPicking(bool picking);
    void pickEndedWithoutColour();
    bool showPermissionPrompt();
    // Neither the loupe nor the desktop's sampler can pick: say why.
    // `loupeTried`: the loupe could not read the screen before the sampler
    // failed too; otherwise the sampler was the chosen engine.
    void showNoPickerAlert(const QString& reason, bool loupeTried);

    AppSettings& m_settings;
    Library& m_library;
    UserDefaults& m_defaults;
    // The followed desktop, following the shared one first when none is yet.
    Workspace& workspace() const;
    Workspace* m_workspace = nullptr;

    ColorValue m_currentColor;
    bool m_currentColorChosen = false; // set through setCurrentColor since the start
    qint64 m_pickSeq = 0;
    std::optional<QString> m_lastCopied;
    std::optional<ColorValue> m_lastCopiedColor;
    std::optional<QString> m_lastPickTargetBundleID;
    bool m_isPicking = false;
    std::unique_ptr<PickerSession> m_session;
    std::optional<QString> m_availableUpdate;
    std::optional<RunningApplication> m_lastOtherApp;
    BridgeServer* m_bridge = nullptr;
    bool m_pickDelivered = false;
    bool m_loupeUnavailable = false; // the next system pick stands in for a loupe that could not start
    std::unique_ptr<ImportQueue> m_imports;

    friend class AppStateTestAccess;

public:
    // Shown by the permission prompt; public so tests compare them.
    static const QString noPickerMessage;
    static const QString noPickerInformative;
    static const QString noSamplerInformative;
    static const QString permissionMessage;
    static const QString permissionInformative;
    static const QString privacyPageURL;
};

} // namespace tessik
