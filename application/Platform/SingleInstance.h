#pragma once

// One running instance per user and data folder. The first process listens on
// a user-only local socket in $XDG_RUNTIME_DIR; a later launch hands its URL
// (or a reopen when it has none) to it and exits. This is how URL commands and
// "reopen" arrive.

#include <QObject>
#include <QString>

class QLocalServer;

namespace tessik {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket path for a data folder; an empty folder means the default one.
    static QString socketPath(const QString& dataDir);

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Sends the message to a running instance; false when none answers.
    bool forward(const QString& url) const;
    // Starts listening as the running instance; false when the socket is taken or cannot be made.
    bool listen();

signals:
    void urlReceived(const QString& url);
    void reopenRequested();

private:
    QString m_path;
    QLocalServer* m_server = nullptr;
};

} // namespace tessik
