#pragma once

#include <QString>
#include <stdexcept>

namespace tessik {

// A login-item change the system did not make; what() describes why.
class LoginItemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Starting the application when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem();
    // Both raise LoginItemError on failure.
    virtual void registerApp() = 0;
    virtual void unregisterApp() = 0;
};

// The XDG autostart entry <config>/autostart/app.tessik.desktop, which
// desktop sessions run at login.
class XdgLoginItem final : public LoginItem {
public:
    // $XDG_CONFIG_HOME/autostart (else ~/.config/autostart), starting this
    // program's executable.
    XdgLoginItem();
    XdgLoginItem(QString autostartFolder, QString executable);

    void registerApp() override;
    void unregisterApp() override;

    QString filePath() const;
    // The desktop entry that starts the executable.
    static QString desktopEntry(const QString& executable);

private:
    QString folder;
    QString executable;
};

} // namespace tessik
