#include "State/NamesCutNotice.h"

#include "Foundation/Log.h"
#include "Palettes/DataFile.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"
#include "Palettes/ValidUnicode.h"
#include "Platform/Notices.h"
#include "State/Library.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>

namespace tessik {

namespace {

// A palette's name as the notice gives it: a name may be a thousand
// characters long, and a notice names several.
QString shortName(const QString& name) {
    constexpr qsizetype longest = 64;
    const QString kept = ValidUnicode::cut(name, longest);
    return QStringLiteral("“") + (kept.size() < name.size() ? kept + QChar(0x2026) : kept) +
           QStringLiteral("”");
}

// "A", "A and B", "A, B and C".
QString listed(QStringList parts) {
    if (parts.size() < 2) return parts.join(QString());
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// The version of a file a notice told of.
QString versionOf(const FileStore::CutIn& cut) {
    return QString::number(quint64(cut.hash));
}

} // namespace

NamesCutNotice::NamesCutNotice(Library& library, Notices& notices, QString toldFile, QObject* parent)
    : QObject(parent), toldFile(std::move(toldFile)) {
    // The library may still be read at launch: what it cut is known once it is in.
    QPointer<Library> watched(&library);
    QPointer<NamesCutNotice> self(this);
    library.whenLoaded([watched, self, &notices] {
        if (watched && self) self->tellAtLaunch(*watched, notices);
    });
    // A synced file taken in while the program runs: told as it comes.
    connect(&library, &Library::textCutInTakenInFile, this,
            [this, &notices](const FileStore::CutIn& cut) { tellTakenIn(cut, notices); });
}

QString NamesCutNotice::describe(const QList<FileStore::CutIn>& cut) {
    NameBound::Cuts total;
    QStringList palettes;
    bool history = false, formats = false;
    for (const FileStore::CutIn& file : cut) {
        total += file.cuts;
        switch (file.kind) {
        case FileStore::CutIn::Kind::palette:
            palettes << shortName(file.name);
            break;
        case FileStore::CutIn::Kind::history:
            history = true;
            break;
        case FileStore::CutIn::Kind::formats:
            formats = true;
            break;
        }
    }
    QStringList where;
    if (palettes.size() == 1) where << QStringLiteral("the palette ") + palettes.first();
    if (palettes.size() > 1) where << QStringLiteral("the palettes ") + listed(palettes);
    if (history) where << QStringLiteral("the pick history");
    if (formats) where << QStringLiteral("the custom formats");
    const bool one = total.names + total.notes == 1;
    return NameBound::cutSentence(total) +
           (one ? QStringLiteral(" It is in ") : QStringLiteral(" They are in ")) + listed(where) +
           QLatin1Char('.');
}

void NamesCutNotice::tellAtLaunch(Library& library, Notices& notices) {
    const QList<FileStore::CutIn>& cut = library.cutAtLaunch();
    const QHash<QString, QString> toldBefore = readTold();
    QList<FileStore::CutIn> untold;
    // Only the files still cut are kept: one saved since holds what the
    // program holds, and one changed again is another version.
    QHash<QString, QString> told;
    for (const FileStore::CutIn& file : cut) {
        if (toldBefore.value(file.file) != versionOf(file)) untold << file;
        told.insert(file.file, versionOf(file));
    }
    if (told != toldBefore) writeTold(told);
    if (untold.isEmpty()) {
        if (!cut.isEmpty())
            Log::info(
                QStringLiteral("names or notes read at launch were shortened, as the user was told before"));
        return;
    }
    NameBound::Cuts total;
    for (const FileStore::CutIn& file : std::as_const(untold))
        total += file.cuts;
    Log::info(QStringLiteral("told the user that names read at launch were shortened: %1 names, %2 notes")
                  .arg(total.names)
                  .arg(total.notes));
    Alert alert;
    alert.message = NameBound::cutTitle(total);
    alert.informativeText = describe(untold) + QStringLiteral(" The files in ") + library.store().baseURL() +
                            QStringLiteral(" keep them whole until those are next saved.");
    notices.show(noticeKey, alert);
}

void NamesCutNotice::tellTakenIn(const FileStore::CutIn& cut, Notices& notices) {
    QHash<QString, QString> told = readTold();
    if (told.value(cut.file) != versionOf(cut)) {
        told.insert(cut.file, versionOf(cut));
        writeTold(told);
    }
    Log::info(
        QStringLiteral("told the user that %1 names and %2 notes in %3, taken in from disk, were shortened")
            .arg(cut.cuts.names)
            .arg(cut.cuts.notes)
            .arg(cut.file));
    Alert alert;
    alert.message = NameBound::cutTitle(cut.cuts);
    alert.informativeText =
        describe({cut}) + QStringLiteral(" The file ") + cut.file +
        QStringLiteral(" was changed on disk by another computer or program; it keeps them "
                       "whole until Tessik next saves it.");
    notices.show(noticeKey, alert);
}

QHash<QString, QString> NamesCutNotice::readTold() const {
    QHash<QString, QString> told;
    if (toldFile.isEmpty()) return told;
    const DataFile::ReadResult read = DataFile::read(toldFile, 1024 * 1024);
    const auto json = read.bytes ? JSONCoding::decode(*read.bytes) : std::nullopt;
    if (!json || !json->isObject()) return told;
    const QJsonObject object = json->toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        told.insert(it.key(), it.value().toString());
    return told;
}

void NamesCutNotice::writeTold(const QHash<QString, QString>& told) const {
    if (toldFile.isEmpty()) return;
    QJsonObject object;
    for (auto it = told.cbegin(); it != told.cend(); ++it)
        object.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(toldFile).absolutePath());
    if (const auto failure = DataFile::writeAtomically(toldFile, JSONCoding::encode(object)))
        Log::error(QStringLiteral("could not note which shortened names the user was told of in ") +
                   toldFile + QStringLiteral(": ") + *failure);
}

} // namespace tessik
