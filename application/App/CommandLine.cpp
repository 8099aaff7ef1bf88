#include "CommandLine.h"

namespace tessik {

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine result;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.action = Action::help;
            return result;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            result.action = Action::version;
            return result;
        }
    }
    for (const QString& argument : arguments) {
        // Options Qt itself reads (-platform, -display …) come before the URL;
        // they are passed on untouched, like any unknown text that is no option.
        if (argument.startsWith(QLatin1String("--"))) {
            result.action = Action::error;
            result.error = QStringLiteral("unknown option: ") + argument;
            return result;
        }
    }
    // The URL is the first argument that is no option (Qt's options and their
    // values were already taken out by QApplication when we get here, and
    // before that they start with a single dash).
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1Char('-'))) {
            result.url = argument;
            break;
        }
    }
    return result;
}

QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: tessik [URL]\n"
        "\n"
        "Tessik lives in the system tray and picks colors from anywhere on screen.\n"
        "Started again while it runs, it hands the URL to the running instance,\n"
        "or opens its panel when no URL is given.\n"
        "\n"
        "  URL            a tessik: command, e.g. 'tessik://color/%23ff8800?copy=1'\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n"
        "\n"
        "URL commands:\n"
        "  tessik://pick[?format=ID&copy=0&palette=ID]   pick a color\n"
        "  tessik://color/COLOR[?copy=1&format=ID&palette=ID&open=1]\n"
        "                                                make a CSS color the current one\n"
        "  tessik://palette/ID                           open the library on a palette\n"
        "  tessik://settings/PANE                        open the settings (general, shortcuts,\n"
        "                                                picker, formats, dock, color, library, about)\n"
        "  tessik://dock                                 show or hide the color dock\n"
        "  tessik://extract[?url=ADDRESS]                new palette from an image or a web page\n"
        "\n"
        "TESSIK_DATA_DIR moves the library folder (default ~/.local/share/app.tessik).\n");
}

QString CommandLine::versionText() {
    return QStringLiteral("Tessik " TESSIK_VERSION "\n");
}

} // namespace tessik
