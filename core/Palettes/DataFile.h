#pragma once

// Reading and tidying the files of a data or preferences folder that anyone
// could have put there. A FIFO would block a read for ever, a link to
// /dev/zero would never end, and a huge file would exhaust memory, so only a
// regular file of sane size is read, and the check is made on the open
// descriptor so the path cannot be swapped in between.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

struct stat;

namespace tessik::DataFile {

// What tells one version of a file from another without reading it: the file
// (device and inode, so a file replaced by a rename differs), its size, its
// modification time and its status-change time, both to the nanosecond. A
// file written in place keeps its inode but not its times; one put back by a
// sync client is a new file. The modification time can be set back (`touch
// -r`, `cp -p`), the status-change time cannot; a rename or a change of mode
// moves it too, so an unequal stamp says "look at the bytes", not "changed".
struct Stamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    static Stamp of(const struct stat& info);
    bool operator==(const Stamp&) const = default;
};

// A folder held open. A file named relative to it is found in this folder,
// whatever became of the folder's path since: moved, renamed, or another
// folder put at that path (a sync client that remakes a folder copies it
// and renames the old one aside). Every act of the store on a file (a
// write, an exchange, a rename, a removal) names the file relative to such
// a handle, so that one act happens in one folder: a swap of folders in the
// middle of a save can never put its half-written file into another folder.
// Copies share the one handle; the last one closes it.
class Folder {
public:
    // Not open: every act in it fails with the reason it could not be opened.
    Folder() = default;
    // The folder at the path, links followed.
    static Folder open(const QString& path);
    // Names are paths, as the calls without a folder take them.
    static Folder byPath();
    // A folder inside this one (a link to a folder followed), relative to this handle.
    Folder child(const QString& name) const;
    bool isOpen() const { return m_byPath || m_fd != nullptr; }
    // For the *at calls: the handle, AT_FDCWD by path, -1 when not open.
    int fd() const;
    // Why it could not be opened (an errno value); 0 when open.
    int openError() const { return m_error; }
    // Where it was opened (for messages and for the paths the store keys
    // its files by); empty by path.
    const QString& path() const { return m_path; }
    // The path of a file in it, as the store names it.
    QString pathOf(const QString& name) const;
    // The device and inode of the folder held; nothing when not open or by path.
    std::optional<std::pair<quint64, quint64>> identity() const;

private:
    // The folder at `name` under the folder held by `parent` (AT_FDCWD for
    // the working folder), known by `path`.
    static Folder openAt(int parent, QString path, const QString& name);

    std::shared_ptr<const int> m_fd;
    QString m_path;
    int m_error = EBADF;
    bool m_byPath = false;
};

// The stamp of the file at the path, links followed; nothing when nothing
// is there (a link whose target is missing included) or it is no regular file.
std::optional<Stamp> stampOf(const Folder& folder, const QString& name);

// The hash that tells one version's bytes from another (FileStore::Seen),
// and that the name of a save's temporary file carries. The standard
// library's hash takes about half the time of Qt's here; it is the same from
// one run to the next, so a name written by a killed run is read by the next.
inline size_t hashOf(const QByteArray& bytes) {
    return std::hash<std::string_view>{}(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// Larger files are refused: no library, history or preferences file comes near it.
inline constexpr qint64 maximumSize = qint64(256) * 1024 * 1024;

struct ReadResult {
    std::optional<QByteArray> bytes; // nothing when the file could not be read
    bool missing = false;            // nothing at the path (a dangling link included)
    QString problem;                 // why it could not be read, for a log line
    Stamp stamp;                     // of the file read, taken on the open descriptor
    bool tooLarge = false;           // over the limit, or grown past it while read
    bool stopped = false;            // `stopped` said so before the end
};

// The whole file, when it is a regular file (after following links) of at
// most `limit` bytes. Opening never blocks. `stopped`, when given, is asked
// between pieces of the read: a slow file (a share, a disk spun down) read
// for work that was cancelled ends there.
ReadResult read(const QString& path, qint64 limit = maximumSize, const std::function<bool()>& stopped = {});
ReadResult read(const Folder& folder, const QString& name, qint64 limit = maximumSize,
                const std::function<bool()>& stopped = {});

// Something is at the path, whatever it is (a dangling link or a loop included).
bool occupied(const QString& path);
bool occupied(const Folder& folder, const QString& name);
// A link at the path names something that is not there.
bool isDanglingLink(const Folder& folder, const QString& name);
// The text of the link, as it stands; empty when it is no link.
QByteArray linkText(const Folder& folder, const QString& name);
// Removes the name from the folder (a link itself, never what it names);
// false, with errno set, when that failed.
bool remove(const Folder& folder, const QString& name);
// Makes a folder of that name in the folder; true also when a folder (or a
// link to one) is there already. False, with errno set, otherwise.
bool makeFolder(const Folder& folder, const QString& name);
// The names in the folder, in name order, folders left out; empty when it cannot be listed.
QStringList entries(const Folder& folder);

// "<path>.unreadable-<UTC time>", numbered when that is taken: where an
// unreadable file is kept.
QString asidePath(const QString& path);
// Renames the item at `path` (not what a link points to) to asidePath(path).
// The new path, or nothing when the rename failed.
std::optional<QString> moveAside(const QString& path);
std::optional<QString> moveAside(const Folder& folder, const QString& name);

// What every atomic save of the store puts between the saved name and six
// random letters or digits: "<name>.tessik-save-XXXXXX". Nothing else makes
// such names, so the start-up sweep can remove them without touching files of
// the user's own, like "history.json.backup".
inline constexpr char temporaryInfix[] = ".tessik-save-";
// The longest file name the file systems we write to take, in bytes.
inline constexpr qsizetype nameMostBytes = 255;

// What a save's temporary file says of itself in its name, after the random
// part: "-<hash of the bytes it was written with>", and for a save that
// knows the version it is to replace, "-<hash of that version>" (16
// hexadecimal digits each, DataFile::hashOf). The name travels with the file
// on any file system, with or without extended attributes. A kill before
// the rename leaves the save's own version under it (its bytes hash to the
// first); a kill between an exchange and the look at what came out leaves
// there what the exchange swapped out, which is the program's own older
// version when it hashes to the second, and another's when not.
struct NameMark {
    quint64 written = 0;
    std::optional<quint64> replaces;
    bool operator==(const NameMark&) const = default;
};
// A temporary file's name taken apart: the saved name's stem (temporaryStem)
// and its mark, none for the names older saves gave ("…-XXXXXX" alone).
struct TemporaryName {
    QString stem;
    std::optional<NameMark> mark;
};
// Nothing when the name is no temporary file's.
std::optional<TemporaryName> parseTemporaryName(QStringView name);

// What comes before the infix in the temporary name for a file of this name
// (the bytes of the name itself, without its folder): the name itself, or,
// when the temporary name would be longer than nameMostBytes, as much of
// its start as leaves room, cut between two UTF-8 characters. So a file
// whose name is near the limit can be saved, and the sweep knows its
// temporary files by the same rule. `marked` leaves room for a NameMark.
QByteArray temporaryStem(const QByteArray& fileName, bool marked = true);
// What a delete puts between a hidden file's name and its random letters.
inline constexpr char deleteInfix[] = ".tessik-delete-";

// The extended attribute that marked a temporary file as a save of ours in
// earlier versions, which left it on files a kill stopped; saves now mark
// the name (NameMark), and the sweep still reads this. A save held an
// exclusive flock(2) on its temporary file from before it was marked until
// after its rename, as saves still do, so a marked file that nobody holds
// locked was left by a save that died. Its value named the file it was set
// on ("<device>:<inode>"): a copy that keeps attributes (`cp -a`) is
// another file, carries a mark that is not its own, and is the user's. "
// replaces <hash>" followed for a save that knew the version it replaced:
// killed after its exchange and before it settled, it left its new version
// in place still marked.
inline constexpr char temporaryMark[] = "user.tessik.save";

// The hash the mark of the file says the save replaced, when the file is a
// save's new version that went in place by an exchange and never settled
// (the save died: no lock holds it); its mark comes off then. Nothing when
// it carries no such mark of its own.
std::optional<quint64> takeUnsettledMark(const Folder& folder, const QString& name);

// What a file gets that replaces nothing: the user's alone (the library,
// the preferences, the program's own notes), or what the umask says (a file
// the user asked for, such as an export). A file it replaces keeps that
// file's mode.
enum class NewFileRights { userAlone, asUmaskSays };

// A new version of a file, written and flushed to a temporary file
// ("<target>.tessik-save-XXXXXX-<mark>") beside the file it is to replace,
// keeping that file's mode and "user." attributes, and then put in place by
// one of the renames below. Everything happens relative to one folder held
// open: the folder given, or for a link the folder of the file it names
// (the target is that file: a link stays a link). Only a regular file is
// replaced: a FIFO, socket, device or folder at the name is refused, as is a
// link to one, or a link whose target is missing or cannot be reached
// (nothing is opened there, so a FIFO never blocks the save). The temporary file holds a lock until it is
// gone. Whatever is left at the temporary name when the version is dropped goes, when it is this version;
// anything else there (another version that a rename swapped out) is kept at asidePath(target).
class NewVersion {
public:
    // The written version, or nothing with why in `problem`. `replacing` is
    // the hash of the version the save expects to replace; `written` the
    // hash of `bytes` (hashOf), given when the caller has it.
    static std::unique_ptr<NewVersion> write(const Folder& folder, const QString& name,
                                             const QByteArray& bytes, QString& problem,
                                             std::optional<quint64> replacing = std::nullopt,
                                             std::optional<quint64> written = std::nullopt,
                                             NewFileRights rights = NewFileRights::userAlone);
    ~NewVersion();
    NewVersion(const NewVersion&) = delete;
    NewVersion& operator=(const NewVersion&) = delete;

    // The file replaced: the path, or what the link there names.
    const QString& target() const { return m_target; }
    // Where both are: the folder the version is acted on in, and the names there.
    const Folder& folder() const { return m_folder; }
    const QString& targetName() const { return m_targetName; }
    const QString& temporaryName() const { return m_temporaryName; }

    enum class Placing {
        placed,      // the new version is at the target
        displaced,   // exchanged: what was at the target is now at temporary()
        occupied,    // something is at the target (a rename that replaces nothing)
        unsupported, // the file system has no such rename
        failed,      // why in problem()
    };
    // renameat2(RENAME_EXCHANGE) with the target, which must exist.
    Placing exchange();
    // renameat2(RENAME_NOREPLACE): placed unless something is at the target now.
    Placing placeIfAbsent();
    // rename(2) over whatever is at the target.
    Placing placeOver();
    // After an exchange: the file swapped out goes back to the target and
    // this version out of it, to be removed. False when that rename failed.
    bool swapBack();
    // After an exchange: removes the file swapped out.
    void dropDisplaced();
    // This version's stamp as it stands; a rename moves its status-change time.
    Stamp stamp() const;
    const QString& problem() const { return m_problem; }

private:
    NewVersion() = default;
    Placing failedWith(int error);
    Folder m_folder;
    QString m_targetName;
    QString m_temporaryName;
    QString m_target;
    QString m_temporary;
    QString m_problem;
    int m_keeper = -1;          // a descriptor of this version, holding its lock
    int m_displacedKeeper = -1; // the file an exchange swaps out, locked meanwhile
    bool m_displacedHere = false;
};

// Moves the file (a link itself, never what it names) to a new hidden name
// beside it, ".<name>.tessik-delete-XXXXXX", replacing nothing. The new
// name, or nothing with why in `problem`.
std::optional<QString> moveToHiddenName(const Folder& folder, const QString& name, QString& problem);
// Renames `from` back to `name` unless something is at `name` now.
bool putBackUnlessOccupied(const Folder& folder, const QString& from, const QString& name);

// The one way every file of the program is written whole: a NewVersion
// (above, with its rules for links, modes and attributes) put in place over
// the target in one rename, so a reader finds the old file or the new one,
// never a part; both in the folder of the path as it was when the write
// began. A link whose target is missing stays, and a later save goes
// through once the target is back. The temporary file is gone whatever
// happens. Nothing on success, else why it failed. `written`, when given,
// receives the stamp of the file written, as it stands in place.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes, Stamp* written = nullptr,
                                       NewFileRights rights = NewFileRights::userAlone);

// Judges a leftover that no save of ours provably made (no attribute mark,
// no lock): another version that an exchanging rename swapped out when the
// program was killed, a save's own version (its name mark tells), a file
// of the user's. It hears the folder, the leftover's name and its mark, the
// name of the file it belongs beside, and the name of that file in the
// data folder (a link's name, for a leftover beside what a link names).
// True when the leftover may go: it holds nothing that is not kept
// elsewhere now.
using LeftoverJudge =
    std::function<bool(const Folder& folder, const QString& leftover, const std::optional<NameMark>& mark,
                       const QString& beside, const QString& savedName)>;
// Hears a file a delete moved aside (".<saved name>.tessik-delete-XXXXXX"),
// the name it came from, and that saved name; what becomes of it is the listener's.
using InterruptedDelete = std::function<void(const Folder& folder, const QString& hidden,
                                             const QString& beside, const QString& savedName)>;

// Removes the temporary files that interrupted atomic saves of the names
// `isSavedName` accepts left in `folder`: "<name>.tessik-save-XXXXXX",
// six ASCII letters or digits, and the name's mark where there is one.
// Links go; of the regular files those no save holds locked, and that carry
// an attribute mark of an earlier save of ours as themselves, a version
// that never went in place. One that carries another file's mark (a copy)
// or is locked (another instance's folder may link a file here and save
// through that link now) stays; any other goes when `unmarked` says so
// (without it, always). Returns the paths removed.
// With `interruptedDelete`, the same look at the folder hands it each
// ".<name>.tessik-delete-XXXXXX" of a saved name: a delete stopped between
// its move aside and its end (a crash, a kill).
QStringList removeStaleTemporaryFiles(const Folder& folder,
                                      const std::function<bool(QStringView)>& isSavedName,
                                      const LeftoverJudge& unmarked = {},
                                      const InterruptedDelete& interruptedDelete = {});

// The same beside the files that the links in `folder` name, for the links
// whose names `isSavedName` accepts: a save through a link makes its
// temporary file in the folder of the file the link names. That folder is
// not ours alone (another data folder may link the same file, and the user
// keeps files there), so of the regular files there only those that no save
// holds locked are looked at, and only those that carry an attribute mark
// as themselves or that `unmarked` judges go. Returns the paths removed.
QStringList removeStaleTemporaryFilesOfLinks(const Folder& folder,
                                             const std::function<bool(QStringView)>& isSavedName,
                                             const LeftoverJudge& unmarked = {});

} // namespace tessik::DataFile
