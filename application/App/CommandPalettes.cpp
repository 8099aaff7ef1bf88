/*
 * Decides whether the palette a URL command names exists, by checking the id parsed out of the URL
 * against a snapshot of the library. set() replaces the snapshot and refusal() reads it, both
 * under m_mutex, so the two may run on different threads. The static functions touch no member:
 * idsOf() and leftOutByID() build the two collections, and missing() words the answer from
 * whichever collections it is given.
 */
#include "App/CommandPalettes.h"

#include "App/URLCommand.h"
#include "State/PalettesLeftOutNotice.h"

#include <QFileInfo>

namespace tessik {
namespace {

void collect(const QList<Palette>& palettes, QSet<QUuid>& into) {
    for (const Palette& palette : palettes) {
        into.insert(palette.id);
        collect(palette.children, into);
    }
}

// A palette id as commands write it: 36 characters, braces not allowed.
std::optional<QUuid> strictID(const QString& text) {
    // QUuid::fromString also takes the 38-character form in braces, so the length is checked
    // before parsing. A null result stands for text that does not parse, which is why the null id
    // itself is refused too.
    if (text.size() != 36) return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull()) return std::nullopt;
    return id;
}

// The palette a command names: nothing when it names none, an empty id when
// what it names is no palette id.
std::optional<std::optional<QUuid>> namedPalette(const QString& url) {
    const URLCommand command = URLCommand::parse(url);
    std::optional<QString> named;
    if (command.command == QLatin1String("pick") || command.command == QLatin1String("color"))
        named = command.option(QStringLiteral("palette"));
    else if (command.command == QLatin1String("palette"))
        named = command.firstPathWord();
    if (!named) return std::nullopt;
    // The returned optional becomes the inner one: a word that is no id gives a filled outer value
    // around an empty inner one, which callers tell apart from "names no palette".
    return strictID(*named);
}

// The text itself is not repeated: it may be as long as a URL.
QString notAnID() {
    return QStringLiteral("the palette named is not a palette id");
}

} // namespace

void CommandPalettes::set(const QList<Palette>& palettes, const QList<FileStore::LeftOut>& leftOut) {
    // Both collections are built before the lock is taken, so a refusal() on another thread waits
    // only for the moves below.
    QSet<QUuid> ids = idsOf(palettes);
    QHash<QUuid, QString> left = leftOutByID(leftOut);
    const std::lock_guard lock(m_mutex);
    m_known = true;
    m_palettes = std::move(ids);
    m_leftOut = std::move(left);
}

std::optional<QString> CommandPalettes::refusal(const QString& url) const {
    const std::optional<std::optional<QUuid>> named = namedPalette(url);
    if (!named) return std::nullopt;
    // What is no palette id is known without the library.
    if (!*named) return notAnID();
    const std::lock_guard lock(m_mutex);
    if (!m_known) return std::nullopt;
    return missing(url, m_palettes, m_leftOut);
}

std::optional<QString> CommandPalettes::missing(const QString& url, const QSet<QUuid>& palettes,
                                                const QHash<QUuid, QString>& leftOut) {
    const std::optional<std::optional<QUuid>> named = namedPalette(url);
    if (!named) return std::nullopt;
    if (!*named) return notAnID();
    const QUuid id = **named;
    // A palette held wins over a left-out file with the same id; the file is looked up only to
    // explain an absence.
    if (palettes.contains(id)) return std::nullopt;
    const QString shown = id.toString(QUuid::WithoutBraces).toUpper();
    if (const auto file = leftOut.constFind(id); file != leftOut.cend())
        return QStringLiteral("the library holds no palette ") + shown + QStringLiteral(": its file ") +
               *file;
    return QStringLiteral("the library holds no palette ") + shown;
}

QSet<QUuid> CommandPalettes::idsOf(const QList<Palette>& palettes) {
    QSet<QUuid> ids;
    collect(palettes, ids);
    return ids;
}

QHash<QUuid, QString> CommandPalettes::leftOutByID(const QList<FileStore::LeftOut>& leftOut) {
    QHash<QUuid, QString> byID;
    for (const FileStore::LeftOut& file : leftOut) {
        const QString name = QFileInfo(file.file).fileName();
        // Drops the five characters of ".json": a 41-character file name leaves the 36 that
        // strictID wants. The minimum keeps the cut within shorter names, and a file whose
        // remaining name is no id is passed over.
        if (const auto id = strictID(name.chopped(qMin<qsizetype>(name.size(), 5))))
            byID.insert(*id, name + QStringLiteral(" could not be read at launch (") +
                                 PalettesLeftOutNotice::reason(file.problem) + u')');
    }
    return byID;
}

} // namespace tessik
