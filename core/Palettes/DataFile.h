#pragma once

// Reading and tidying the files of a data or preferences folder that anyone
// could have put there. A FIFO would block a read for ever, a link to
// /dev/zero would never end, and a huge file would exhaust memory, so only a
// regular file of sane size is read, and the check is made on the open
// descriptor so the path cannot be swapped in between.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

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

// The stamp of the file at the path, links followed; nothing when nothing
// is there (a link whose target is missing included) or it is no regular file.
std::optional<Stamp> stampOf(const QString& path);

// Larger files are refused: no library, history or preferences file comes near it.
inline constexpr qint64 maximumSize = qint64(256) * 1024 * 1024;

struct ReadResult {
    std::optional<QByteArray> bytes; // nothing when the file could not be read
    bool missing = false;            // nothing at the path (a dangling link included)
    QString problem;                 // why it could not be read, for a log line
    Stamp stamp;                     // of the file read, taken on the open descriptor
};

// The whole file, when it is a regular file (after following links) of at
// most `limit` bytes. Opening never blocks.
ReadResult read(const QString& path, qint64 limit = maximumSize);

// Something is at the path, whatever it is (a dangling link or a loop included).
bool occupied(const QString& path);
// A link at the path names something that is not there.
bool isDanglingLink(const QString& path);

// "<path>.unreadable-<UTC time>", numbered when that is taken: where an
// unreadable file is kept.
QString asidePath(const QString& path);
// Renames the item at `path` (not what a link points to) to asidePath(path).
// The new path, or nothing when the rename failed.
std::optional<QString> moveAside(const QString& path);

// What every atomic save of the store puts between the saved name and six
// random letters or digits: "<name>.tessik-save-XXXXXX". Nothing else makes
// such names, so the start-up sweep can remove them without touching files of
// the user's own, like "history.json.backup".
inline constexpr char temporaryInfix[] = ".tessik-save-";
// The longest file name the file systems we write to take, in bytes.
inline constexpr qsizetype nameMostBytes = 255;
// What comes before the infix in the temporary name for a file of this name
// (the bytes of the name itself, without its folder): the name itself, or,
// when the temporary name would be longer than nameMostBytes, as much of
// its start as leaves room, cut between two UTF-8 characters. So a file
// whose name is near the limit can be saved, and the sweep knows its
// temporary files by the same rule.
QByteArray temporaryStem(const QByteArray& fileName);
// The path of a temporary file for `target` with the random part as
// "XXXXXX", ready for mkostemp.
QByteArray temporaryTemplate(const QByteArray& target);
// What a delete puts between a hidden file's name and its random letters.
inline constexpr char deleteInfix[] = ".tessik-delete-";

// The extended attribute that marks a temporary file of writeAtomically as
// ours. A save holds an exclusive flock(2) on its temporary file from before
// it is marked until after its rename, so a marked file that nobody holds
// locked was left by a save that died: nothing else sets this attribute, and
// a save under way (in another data folder that links the same file
// included) holds the lock. The mark's value names the file it was set on
// ("<device>:<inode>"): a copy that keeps attributes (`cp -a`) is another
// file, carries a mark that is not its own, and is the user's. A save that
// knows the version it is to replace adds " replaces <hash>", the hash of
// that version's bytes as the store takes it: killed after its exchange
// and before it settled, it leaves its new version in place still marked,
// and what the exchange swapped out under the temporary name; that is its
// own older version when the hash says so, and another's when not.
inline constexpr char temporaryMark[] = "user.tessik.save";

// The hash the mark of the file at the path says the save replaced, when the
// file is a save's new version that went in place by an exchange and never
// settled (the save died: no lock holds it); its mark comes off then.
// Nothing when it carries no such mark of its own.
std::optional<quint64> takeUnsettledMark(const QString& path);

// A new version of a file, written and flushed to a temporary file
// ("<target>.tessik-save-XXXXXX") beside the file it is to replace, keeping
// that file's mode and "user." attributes, and then put in place by one of
// the renames below and settled. The target is the file a link at
// the path names (a link stays a link); a link to anything but a regular
// file, or whose target is missing or cannot be reached, is refused. The
// temporary file holds a lock until it is gone (see temporaryMark). Whatever
// is left at the temporary path when the version is dropped goes, when it is
// this version; anything else there (another version that a rename swapped
// out) is kept at asidePath(target).
class NewVersion {
public:
    // The written version, or nothing with why in `problem`. `replacing` is
    // the hash of the version the save expects to replace, kept in the mark.
    static std::unique_ptr<NewVersion> write(const QString& path, const QByteArray& bytes, QString& problem,
                                             std::optional<quint64> replacing = std::nullopt);
    ~NewVersion();
    NewVersion(const NewVersion&) = delete;
    NewVersion& operator=(const NewVersion&) = delete;

    // The file replaced: the path, or what the link there names.
    const QString& target() const { return m_target; }
    const QString& temporary() const { return m_temporary; }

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
    // The version is in place for good: the mark that tells a kill before
    // then from one after comes off.
    void settle();
    // This version's stamp as it stands; a rename moves its status-change time.
    Stamp stamp() const;
    const QString& problem() const { return m_problem; }

private:
    NewVersion() = default;
    Placing failedWith(int error);
    QString m_target;
    QString m_temporary;
    QString m_problem;
    int m_keeper = -1;          // a descriptor of this version, holding its lock
    int m_displacedKeeper = -1; // the file an exchange swaps out, locked meanwhile
    bool m_marked = false;
    bool m_displacedHere = false;
};

// Moves the file at the path (a link itself, never what it names) to a new
// hidden name beside it, ".<name>.tessik-delete-XXXXXX", replacing nothing.
// The new path, or nothing with why in `problem`.
std::optional<QString> moveToHiddenName(const QString& path, QString& problem);
// Renames `from` back to `path` unless something is at `path` now.
bool putBackUnlessOccupied(const QString& from, const QString& path);

// Writes the bytes to a new temporary file beside the target (flushed to
// disk) and renames it over the target in one step, so a reader finds the
// old file or the new one, never a part. A link at the path is followed to
// the file it names, which is the one replaced; a link to anything but a
// regular file is refused, and so is a link whose target is missing or
// cannot be reached: the link stays, and a later save goes through once the
// target is back. The temporary file is gone whatever happens.
// Nothing on success, else why it failed. `written`, when given, receives
// the stamp of the file written, as it stands in place.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes,
                                       Stamp* written = nullptr);

// The end of an atomic save: writes the bytes to the open temporary file
// `fd`, flushes them to disk, closes it and renames it over `target`. On any
// failure the temporary file is removed and the system's reason comes back.
std::optional<QString> finishAtomicWrite(int fd, const QByteArray& temporary, const QByteArray& target,
                                         const QByteArray& bytes);

// Judges a leftover that no save of ours provably made (no mark, no lock):
// another version that an exchanging rename swapped out when the program was
// killed, a save on a file system without attributes, a file of the user's.
// It hears the leftover, the file it belongs beside, and the name of that
// file in the data folder (a link's name, for a leftover beside what a link
// names). True when the leftover may go: it holds nothing that is not kept
// elsewhere now.
using LeftoverJudge =
    std::function<bool(const QString& leftover, const QString& beside, const QString& savedName)>;
// Hears a file a delete moved aside (".<saved name>.tessik-delete-XXXXXX")
// and the path it came from; what becomes of it is the listener's.
using InterruptedDelete =
    std::function<void(const QString& hidden, const QString& beside, const QString& savedName)>;

// Removes the temporary files that interrupted atomic saves of the names
// `isSavedName` accepts left in `folder`: "<name>.tessik-save-XXXXXX", six
// ASCII letters or digits. Links go; of the regular files those no save
// holds locked and that carry the mark of a save of ours as themselves (see
// temporaryMark), a version that never went in place. One that carries
// another file's mark (a copy) or is locked (another instance's folder may
// link a file here and save through that link now) stays; one without a
// mark goes when `unmarked` says so (without it, always). Returns the paths
// removed.
// With `interruptedDelete`, the same look at the folder hands it each
// ".<name>.tessik-delete-XXXXXX" of a saved name: a delete stopped between
// its move aside and its end (a crash, a kill).
QStringList removeStaleTemporaryFiles(const QString& folder,
                                      const std::function<bool(QStringView)>& isSavedName,
                                      const LeftoverJudge& unmarked = {},
                                      const InterruptedDelete& interruptedDelete = {});

// The same beside the files that the links in `folder` name, for the links
// whose names `isSavedName` accepts: a save through a link makes its
// temporary file in the folder of the file the link names. That folder is
// not ours alone (another data folder may link the same file, and the user
// keeps files there), so of the regular files there only those that carry
// temporaryMark as themselves and that no save holds locked are removed,
// and an unmarked one when `unmarked` says so. Returns the paths removed.
QStringList removeStaleTemporaryFilesOfLinks(const QString& folder,
                                             const std::function<bool(QStringView)>& isSavedName,
                                             const LeftoverJudge& unmarked = {});

} // namespace tessik::DataFile
