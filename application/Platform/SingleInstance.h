#pragma once

// One running instance per data folder. The first process takes an exclusive
// lock on the data folder itself (flock on the folder, which writes nothing
// into it) and holds it for its whole life; it then listens on a user-only
// local socket in the runtime folder. A later launch
// that finds the lock taken hands its URL (or a reopen when it has none) to
// the holder over that socket and waits for the answer, so it knows the
// command arrived, or that it was handed over to a program that does not
// answer (stopped or hung: it acts on it once it runs again), or that it did
// not arrive.
//
// Messages are one line each, "url <percent-encoded UTF-8>" or "reopen", so no
// byte of a URL can end a message or start another; the receiver answers "ok"
// once it has queued the message for the main thread, or "error <why>". Both
// ends check that the peer runs as the same user.
//
// The listener answers from a thread of its own: the main thread may be busy
// for a while (taking a large library in), and a launch must still hear at
// once that its command was taken. Messages reach the main thread's signals
// in the order they arrived.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace tessik {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The longest URL a message may carry, in UTF-8 bytes; a longer one is refused whole.
    static constexpr qsizetype maximumURLSize = 64 * 1024;
    // How long a launch waits for the running instance to take its message
    // and answer. The listener answers from a thread of its own at once, also
    // while the main thread is busy: silence this long means a program that
    // is stopped or hung, and the launch says so rather than keep the user
    // waiting.
    static constexpr int answerWaitMilliseconds = 2000;
    // The lock file earlier versions kept in the data folder: no data.
    static const QString formerLockFileName;

    // The folder for the socket: $XDG_RUNTIME_DIR when it is a private folder
    // of ours, else "app.tessik-<uid>" in the temporary folder, created with
    // mode 0700. Nothing when that is taken by someone else (another user, a
    // link); `problem` then says why.
    static std::optional<QString> runtimeFolder(QString* problem = nullptr);
    // The socket path for a data folder; an empty folder means the default
    // one. Empty when there is no safe runtime folder.
    static QString socketPath(const QString& dataDir, QString* problem = nullptr);
    // Whether `text` is a URL of our scheme that a running instance would act on.
    static bool isCommandURL(const QString& text);

    // `dataFolder` empty: no lock (tests of the channel alone).
    explicit SingleInstance(QString socketPath, QString dataFolder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the data folder's lock without waiting; true when this process
    // holds it now. The folder is locked itself; on a file system that locks
    // no folders, a lock file named after the folder (its device and inode)
    // beside the socket stands for it. Also true when there is no folder, or
    // no lock to be had at all: then the socket alone decides.
    bool tryLock();
    bool holdsLock() const { return m_lockFd >= 0; }
    // When the folder locked was removed from under the path (the one-time
    // migration put an earlier library in its place), takes the lock of the
    // folder now at the path, and answers under its name while listening.
    void followFolder();
    // Folder locks fail as on a file system without them.
    static void refuseFolderLocksForTesting(bool refused);

    enum class Delivery {
        delivered,  // the running instance answered "ok"
        handedOver, // the whole message went into the socket, but no answer came in time
        noInstance, // nobody listens (yet): no socket, or a stale one
        busy,       // a listener is there, but its queue is full: try again
        failed,     // it was refused, the peer is not ours, or it was not taken in time
    };
    struct Result {
        Delivery delivery = Delivery::noInstance;
        QString problem; // for `handedOver` and `failed`: a sentence for standard error
    };
    // Whether `line`, an answer without its line end, says the running
    // instance took the message.
    static bool isTaken(QByteArrayView line);
    // One attempt to hand the message to the instance listening on the
    // socket, waiting up to `timeoutMs` for its answer. Does not need an event loop.
    Result forward(const QString& url, int timeoutMs = 5000) const;

    enum class Role { first, forwarded, handedOver, failed };
    struct Outcome {
        Role role = Role::failed;
        QString problem; // for `handedOver` and `failed`
    };
    // Hands the message to the instance that answers on the socket, or
    // becomes the first instance (making the data folder and taking its
    // lock) when none does; while another process holds the lock, waits up
    // to `deadlineMs` for it to listen. An instance that listens but does not
    // take the message, or does not answer, within `answerWaitMs` ends the
    // wait: the message was handed over when it went into the socket whole.
    // Never takes over from a live instance, also not from one whose data
    // folder has moved away.
    Outcome claimOrForward(const QString& url, int deadlineMs = 15000,
                           int answerWaitMs = answerWaitMilliseconds);

    // An open connection, closed with the last copy.
    using Connection = std::shared_ptr<const int>;
    // After a message was handed over without an answer: the connection it
    // went into, on which the running instance answers once it runs again.
    Connection awaitedAnswer() const { return m_awaitedAnswer; }

    // Called on the listener's thread with each URL before it is taken: why
    // it cannot be carried out, answered "error <why>" (the launch fails and
    // says so) and not delivered; nothing to take it. Set before listen().
    std::function<std::optional<QString>(const QString& url)> refusal;

    // Starts listening as the running instance, on a thread of its own; false
    // when the socket cannot be made, or another instance answers on it. A
    // socket left at the path is removed only when nobody answers on it, and
    // only while this process holds the lock (or there is none to be had).
    // The holder of the lock is also reached under a name taken from the
    // data folder (its device and inode), which stays the same whichever way
    // it is reached
    // (claimOrForward tries it while the lock is held).
    bool listen();
    // Stops listening (before the application object goes); the lock stays
    // held until this object is destroyed. Messages already answered but not
    // yet delivered are dropped with this object.
    void close();

signals:
    // On the thread this object lives on, in the order the messages came.
    void urlReceived(const QString& url);
    void reopenRequested();

private:
    class Server;
    // From the listener's thread: hands a message to this object's thread.
    void deliver(std::optional<QString> url);
    void releaseLock();
    // Makes and takes away the second name.
    void nameHolder();
    void unnameHolder();

    QString m_path;
    QString m_folder;
    QString m_holderPath; // the second name, while this instance listens
    int m_folderFd = -1;  // the data folder locked, open while the lock is held
    int m_lockFd = -1;    // the folder's descriptor, or the lock file standing for it
    int m_listenFd = -1;
    int m_wakeFd = -1; // written to end the listener's thread
    std::thread m_server;
    mutable Connection m_awaitedAnswer;
};

} // namespace tessik
