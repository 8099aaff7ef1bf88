#pragma once

// Runs a test on a machine whose own interface has addresses in public
// ranges beside loopback: 198.51.100.7 and, where the kernel offers IPv6,
// 2001:db8::7. The test runs again in a network namespace that it makes for
// itself (`unshare -rn`: a user namespace maps this user to root there), where
// such an interface is added; nothing there reaches any other network, and
// the machine's own interfaces are never touched.
//
// A test begins with `if (!tessik::testing::inOwnNetwork()) return;`. Run as
// usual, it runs itself again in the namespace, takes that run's outcome
// for its own and returns false; in the namespace it returns true and the
// test goes on there. Where no namespace can be made, the test is skipped
// with the reason.

#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

namespace tessik::testing {

namespace ownNetworkDetail {

inline constexpr const char* variable = "TESSIK_TEST_OWN_ADDRESSES";

// Exit status of the set-up when the namespace cannot be given its addresses.
inline constexpr int cannotSetUp = 77;

// Veth when the kernel has it, else loopback itself: either way an interface
// of this machine that holds the addresses.
inline const char* setUp = R"(
export PATH="$PATH:/usr/sbin:/sbin"
ip link set lo up || exit 77
device=lo
if ip link add tessik0 type veth peer name tessik1 2>/dev/null && ip link set tessik1 up; then device=tessik0; fi
ip addr add 198.51.100.7/24 dev "$device" || exit 77
addresses=198.51.100.7
if ip -6 addr add 2001:db8::7/64 dev "$device" nodad 2>/dev/null; then addresses=$addresses,2001:db8::7; fi
ip link set "$device" up || exit 77
export TESSIK_TEST_OWN_ADDRESSES="$addresses"
exec "$@"
)";

inline void runAgain() {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no network namespace of our own can be made here (unshare -rn): "
                     << probe.readAllStandardError().trimmed().toStdString()
                     << probe.errorString().toStdString();

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QString::fromLatin1(test->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(test->name());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The display's socket is out of reach from another network namespace;
    // the helpers these tests drive draw off-screen.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QString::fromLatin1(setUp), QStringLiteral("sh"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=") + filter});
    const bool ended = child.waitForFinished(110000);
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(ended) << "the run in the namespace did not end:\n" << output;
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == cannotSetUp)
        GTEST_SKIP() << "the namespace could not be given its addresses:\n" << output;
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "the run in the namespace failed:\n"
        << output;
    if (output.find("[  SKIPPED ]") != std::string::npos)
        GTEST_SKIP() << "skipped in the namespace:\n" << output;
}

} // namespace ownNetworkDetail

inline bool inOwnNetwork() {
    if (qEnvironmentVariableIsSet(ownNetworkDetail::variable)) return true;
    ownNetworkDetail::runAgain();
    return false;
}

// This machine's own addresses in the namespace, IPv4 first; empty outside it.
inline QList<QHostAddress> ownAddresses() {
    QList<QHostAddress> addresses;
    for (const QByteArray& text : qgetenv(ownNetworkDetail::variable).split(','))
        if (!text.isEmpty()) addresses << QHostAddress(QString::fromLatin1(text));
    return addresses;
}

// `address` as the host of an address: IPv6 in brackets.
inline QByteArray hostText(const QHostAddress& address) {
    const QByteArray text = address.toString().toLatin1();
    return address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + text + ']' : text;
}

} // namespace tessik::testing
