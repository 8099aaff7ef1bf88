#include "LoginItem.h"

#include "Palettes/DataFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace tessik {
namespace {

QString defaultAutostartFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QLatin1String("/.config");
    return base + QLatin1String("/autostart");
}

// The executable as one argument of an Exec line: always quoted, with the
// characters that are special inside quotes escaped, "%" doubled (it starts
// field codes), and then backslashes doubled once more for the general
// string escaping of desktop files.
QString execArgument(const QString& path) {
    QString quoted;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

LoginItem::~LoginItem() = default;

XdgLoginItem::XdgLoginItem()
    : XdgLoginItem(defaultAutostartFolder(), QCoreApplication::applicationFilePath()) {}

XdgLoginItem::XdgLoginItem(QString autostartFolder, QString executable_)
    : folder(std::move(autostartFolder)), executable(std::move(executable_)) {}

QString XdgLoginItem::filePath() const {
    return folder + QLatin1String("/app.tessik.desktop");
}

QString XdgLoginItem::desktopEntry(const QString& executable) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tessik\n"
                          "Exec=") +
           execArgument(executable) +
           QStringLiteral("\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n");
}

void XdgLoginItem::registerApp() {
    if (executable.isEmpty()) throw LoginItemError("the program's location is unknown");
    // A line break would end the Exec line and let the rest of the path
    // become keys of the entry.
    if (executable.contains(QLatin1Char('\n')) || executable.contains(QLatin1Char('\r')))
        throw LoginItemError("the program's path contains a line break");
    if (!QDir().mkpath(folder)) throw LoginItemError(("could not create " + folder).toStdString());
    // An entry the session reads: the user's usual rights when new.
    if (const auto failure = DataFile::writeAtomically(filePath(), desktopEntry(executable).toUtf8(), nullptr,
                                                       DataFile::NewFileRights::asUmaskSays))
        throw LoginItemError((filePath() + QStringLiteral(": ") + *failure).toStdString());
}

void XdgLoginItem::unregisterApp() {
    QFile file(filePath());
    if (file.exists() && !file.remove())
        throw LoginItemError((file.fileName() + QStringLiteral(": ") + file.errorString()).toStdString());
}

} // namespace tessik
