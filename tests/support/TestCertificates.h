#pragma once

// A certificate authority made for one test, and a server certificate it
// signed for 127.0.0.1 and localhost, so a local TLS server is trusted
// without touching the system's trust: the authority is trusted only in an
// NSS store under a home folder of the test's own (`home()`), where the web
// engine looks ($HOME/.pki/nssdb) when the test runs it with HOME pointing
// there. Made with openssl and certutil (libnss3-tools); `error()` says
// what failed when either is missing.

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tessik::testing {

class TestCertificates {
public:
    TestCertificates() { m_error = make(); }

    // Empty when everything was made.
    const QString& error() const { return m_error; }
    // The home folder whose NSS store trusts the authority.
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    // The server's certificate and key, for a QSslServer.
    const QSslConfiguration& server() const { return m_server; }

private:
    // What failed, or nothing.
    QString make() {
        for (const char* tool : {"openssl", "certutil"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
        const QString nss = m_dir.filePath(QStringLiteral("home/.pki/nssdb"));
        QFile extensions(m_dir.filePath(QStringLiteral("server.ext")));
        if (!extensions.open(QIODevice::WriteOnly) ||
            extensions.write("basicConstraints=CA:FALSE\n"
                             "keyUsage=critical,digitalSignature,keyEncipherment\n"
                             "extendedKeyUsage=serverAuth\n"
                             "subjectAltName=IP:127.0.0.1,DNS:localhost\n") < 0)
            return QStringLiteral("cannot write the certificate's extensions");
        extensions.close();
        // Each a command line; no argument holds a space.
        const QStringList steps = {
            QStringLiteral("openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
                           "-subj /CN=Tessik-test-authority -addext basicConstraints=critical,CA:TRUE "
                           "-addext keyUsage=critical,keyCertSign,cRLSign"),
            QStringLiteral("openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
                           "-subj /CN=127.0.0.1"),
            QStringLiteral("openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
                           "-out server.pem -days 2 -extfile server.ext"),
            QStringLiteral("mkdir -p %1").arg(nss),
            QStringLiteral("certutil -N -d sql:%1 --empty-password").arg(nss),
            QStringLiteral("certutil -A -n tessik-test-authority -t C,, -i ca.pem -d sql:%1").arg(nss),
        };
        for (const QString& line : steps) {
            const QStringList step = line.split(QLatin1Char(' '));
            QProcess process;
            process.setWorkingDirectory(m_dir.path());
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(step.first(), step.mid(1));
            if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
                process.exitCode() != 0)
                return line + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        }
        QFile certificate(m_dir.filePath(QStringLiteral("server.pem")));
        QFile key(m_dir.filePath(QStringLiteral("server.key")));
        if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return QStringLiteral("the server's certificate was not written");
        m_server = QSslConfiguration::defaultConfiguration();
        m_server.setLocalCertificate(QSslCertificate(&certificate, QSsl::Pem));
        m_server.setPrivateKey(QSslKey(&key, QSsl::Rsa, QSsl::Pem));
        return {};
    }

    QTemporaryDir m_dir;
    QString m_error;
    QSslConfiguration m_server;
};

} // namespace tessik::testing
