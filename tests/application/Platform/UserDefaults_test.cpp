/*
 * Checks the preferences store against real files in a temporary folder: what it writes, when it
 * writes, and what it does with files it cannot read. Handles taken from one another through suite
 * share a storage and see each other's changes at once, while each call of open() builds a new
 * storage that knows only what is on disk. Most tests therefore change values through one handle
 * and check them through a freshly opened one, as a later run of the program would.
 */
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsStorage.h"

#include <QDir>
#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <vector>

namespace tessik {
namespace {

// Each test gets an empty temporary directory of its own. The app.tessik folder inside it does not
// exist yet, so tests that plant a file there create it first.
struct FileStoreTest : ::testing::Test {
    QTemporaryDir dir;
    QString folder() const { return dir.path() + "/app.tessik"; }
    UserDefaults open(const QString& domain = "app.tessik") const {
        return UserDefaults(std::make_shared<FileDefaultsStorage>(folder()), domain);
    }
};

TEST_F(FileStoreTest, EveryKindSurvivesARestart) {
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end: three escaped bytes, a space and six letters make 10.
    const QByteArray bytes("\x00\xff\x10 binary", 10);
    const QVariantList array{true, qint64(3), 2.0, QString("x"), QVariantList{QString("nested")}};
    const QVariantMap dictionary{{"a", qint64(1)}, {"b", QVariantMap{{"c", false}}}};
    {
        UserDefaults d = open();
        d.setBool("bool", true);
        // The largest value, 9223372036854775807, lies beyond what a double holds exactly, so it
        // would come back changed if it passed through one.
        d.setInteger("max", std::numeric_limits<qint64>::max());
        d.setInteger("min", std::numeric_limits<qint64>::min());
        // A whole real must stay a real; the type check below fails if it returns as the integer
        // 2.
        d.setReal("whole", 2.0);
        d.setReal("tenth", 0.1);
        // JSON has no number for NaN or infinity, so these two need another form in the file.
        d.setReal("nan", std::nan(""));
        d.setReal("inf", -std::numeric_limits<double>::infinity());
        d.setText("text", QString::fromUtf8("Grüße ✓"));
        d.setData("data", bytes);
        d.setData("empty", QByteArray());
        d.set("array", array);
        d.set("dictionary", dictionary);
        d.set("int", 7); // plain int is stored as an integer
    }
    UserDefaults d = open();
    EXPECT_EQ(d.object("bool"), QVariant(true));
    EXPECT_EQ(d.object("max"), QVariant(std::numeric_limits<qint64>::max()));
    EXPECT_EQ(d.object("min"), QVariant(std::numeric_limits<qint64>::min()));
    EXPECT_EQ(d.object("whole").typeId(), QMetaType::Double);
    EXPECT_EQ(d.object("whole").toDouble(), 2.0);
    EXPECT_EQ(d.object("tenth").toDouble(), 0.1);
    EXPECT_TRUE(std::isnan(d.object("nan").toDouble()));
    EXPECT_EQ(d.object("inf").toDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(d.string("text"), QString::fromUtf8("Grüße ✓"));
    EXPECT_EQ(d.data("data"), bytes);
    EXPECT_EQ(d.object("empty").typeId(), QMetaType::QByteArray);
    EXPECT_EQ(d.object("array"), QVariant(array));
    // QVariant compares numbers across types, so the equality above would also accept 3.0; only
    // the type shows that the integer stayed one.
    EXPECT_EQ(d.object("array").toList()[1].typeId(), QMetaType::LongLong);
    EXPECT_EQ(d.object("dictionary"), QVariant(dictionary));
    EXPECT_EQ(d.object("int").typeId(), QMetaType::LongLong);
}

TEST_F(FileStoreTest, OneFilePerDomainAndRemovingADomainLeavesTheOthers) {
    UserDefaults app = open();
    app.setText("k", "v");
    auto other = app.suite("app.tessik.other");
    ASSERT_TRUE(other);
    other->setBool("k", true);
    EXPECT_FALSE(other->containsForTesting("missing"));
    // Sorted by name, and the list is exact, so a stray temporary file would fail it too.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files),
              (QStringList{"app.tessik.json", "app.tessik.other.json"}));

    app.removePersistentDomain("app.tessik.other");
    EXPECT_FALSE(other->containsForTesting("k")); // same storage, same domain
    EXPECT_EQ(app.string("k"), "v");
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"app.tessik.json"});
    // Asked through a new storage, so the answer comes from the disk and not from what the first
    // handle remembers.
    EXPECT_FALSE(open("app.tessik.other").containsForTesting("k"));

    app.remove("k");
    EXPECT_FALSE(open().containsForTesting("k"));
}

// A write waits for the disk: a change that leaves the file's bytes as they
// are must not rewrite it, in the run that wrote it or in a later one.
TEST_F(FileStoreTest, AChangeThatLeavesTheFileAsItIsWritesNothing) {
    const QString path = folder() + "/app.tessik.json";
    // Takes the file's inode as the mark of a write, which works as long as the storage replaces
    // the file instead of writing into it. Gives 0 when there is no file.
    auto inode = [&path] {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    {
        UserDefaults d = open();
        // Removing a key that was never set must not even create the file.
        d.remove("AppleShowScrollBars");
        EXPECT_FALSE(QFile::exists(path));
        d.setInteger("count", 3);
        const ino_t written = inode();
        // Without this, a missing file would give 0 both times and the comparison below would pass
        // for nothing.
        ASSERT_NE(written, ino_t(0));
        d.remove("absent");
        d.setInteger("count", 3);
        EXPECT_EQ(inode(), written);
        d.setInteger("count", 4);
        EXPECT_NE(inode(), written);
    }
    UserDefaults later = open();
    const ino_t before = inode();
    // This storage wrote nothing itself, so it has to know the file's state from reading it.
    later.remove("AppleShowScrollBars");
    later.setInteger("count", 4);
    EXPECT_EQ(inode(), before);
    later.remove("count");
    EXPECT_NE(inode(), before);
    EXPECT_FALSE(open().containsForTesting("count"));
}

// Launch makes several changes in a row; held, they wait for the disk once.
TEST_F(FileStoreTest, HeldWritesArePersistedOnceWhenTheLastHoldEnds) {
    const QString path = folder() + "/app.tessik.json";
    UserDefaults app = open();
    app.setInteger("kept", 1);
    auto other = app.suite("app.tessik.other");
    ASSERT_TRUE(other);
    {
        const UserDefaults::HeldWrites outer(app);
        {
            // Holds another domain of the same storage. Its end must write nothing, because the
            // outer hold still runs.
            const UserDefaults::HeldWrites inner(*other);
            app.setBool("a", true);
            other->setText("b", "x");
            app.remove("kept");
        }
        // Read back at once, but nothing on disk until the outer hold ends.
        EXPECT_TRUE(app.boolValue("a"));
        EXPECT_FALSE(app.containsForTesting("kept"));
        // A new storage still reads the old value 1, though the handle above already reports the
        // key as removed.
        EXPECT_EQ(open().integerForTesting("kept"), 1);
        EXPECT_FALSE(open().containsForTesting("a"));
        EXPECT_FALSE(QFile::exists(folder() + "/app.tessik.other.json"));
    }
    EXPECT_TRUE(open().boolValue("a"));
    EXPECT_FALSE(open().containsForTesting("kept"));
    EXPECT_EQ(open("app.tessik.other").string("b"), "x");

    // A domain removed while held is not written back.
    {
        // The pending text must go with its domain; written when the hold ends, it would bring the
        // deleted file back.
        const UserDefaults::HeldWrites held(app);
        other->setText("c", "y");
        app.removePersistentDomain("app.tessik.other");
    }
    EXPECT_FALSE(QFile::exists(folder() + "/app.tessik.other.json"));
    // Writes go straight to disk again.
    app.setInteger("later", 2);
    EXPECT_EQ(open().integerForTesting("later"), 2);
}

// A domain name becomes a file name with .json added, so "../escape" would land beside the folder.
// Such names, the empty one and those starting with a dot get no suite at all.
TEST_F(FileStoreTest, DomainNamesCannotLeaveTheFolder) {
    const UserDefaults d = open();
    for (const char* name : {"", "../escape", "a/b", ".hidden", ".."})
        EXPECT_EQ(d.suite(QString::fromLatin1(name)), nullptr) << name;
}

// Whatever sits in place of the preferences file, reading returns at once,
// and the user's file is kept aside before a fresh one is written.
TEST_F(FileStoreTest, AnUnreadableFileIsMovedAsideBeforeAFreshOneIsWritten) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        QByteArray keptContent; // empty: not compared
    };
    // A plain open of the fifo would wait for a writer, and a read of /dev/zero would never end.
    // The loop cannot be opened at all.
    const std::vector<Case> cases{
        {"damaged",
         [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write("{ \"volume\": {\"real\": 0.3");
         },
         "{ \"volume\": {\"real\": 0.3"},
        {"fifo", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, {}},
        {"link to /dev/zero", [](const QString& p) { QFile::link("/dev/zero", p); }, {}},
        {"link loop", [](const QString& p) { QFile::link(p, p); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty folder, so the one file found aside belongs to this case.
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        const QString path = folder() + "/app.tessik.json";
        c.make(path);
        UserDefaults d = open();
        EXPECT_TRUE(d.dictionaryRepresentation().isEmpty());
        // The System filter is needed to list fifos and broken links, which QDir otherwise leaves
        // out.
        const QStringList aside =
            QDir(folder()).entryList({"app.tessik.json.unreadable-*"}, QDir::AllEntries | QDir::System);
        // Already there after reading alone, before anything is set.
        ASSERT_EQ(aside.size(), 1);
        if (!c.keptContent.isEmpty()) {
            QFile kept(folder() + "/" + aside[0]);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.keptContent);
        }
        d.setInteger("n", 1);
        EXPECT_EQ(open().integerForTesting("n"), 1);
    }
}

// Here the file is valid JSON with one entry of an unknown kind. The good value stays usable, and
// since the next write replaces the file, the copy must hold the original byte for byte, the
// unknown entry included.
TEST_F(FileStoreTest, APartlyUnreadableFileIsCopiedAsideAndItsGoodValuesKept) {
    QDir().mkpath(folder());
    QFile file(folder() + "/app.tessik.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray original = R"({"ok": {"integer": 4}, "newer": {"colour": "from a later version"}})";
    file.write(original);
    file.close();
    UserDefaults d = open();
    EXPECT_EQ(d.integerForTesting("ok"), 4);
    d.setBool("b", true);
    const QStringList aside = QDir(folder()).entryList({"app.tessik.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder() + "/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original);
}

// A value is an object with a single key that names its kind. The others fail in turn: no object,
// a string as integer, a fraction as integer, two kinds at once, and data that is not Base64. Each
// is dropped alone, without costing the good entry.
TEST_F(FileStoreTest, ValuesOfUnknownKindsAreSkipped) {
    QDir().mkpath(folder());
    QFile file(folder() + "/app.tessik.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"ok": {"integer": 4}, "plain": 4, "wrong": {"integer": "4"}, "frac": {"integer": 1.5},
                  "two": {"text": "a", "boolean": true}, "bad64": {"data": "***"}})");
    file.close();
    const UserDefaults d = open();
    EXPECT_EQ(d.dictionaryRepresentation().keys(), QStringList{"ok"});
}

// Changes the environment of the whole process, so the old value is put back at the end. A null
// value means the variable was unset, which differs from set but empty. A relative path is ignored
// in favour of .config in the home folder.
TEST_F(FileStoreTest, ConfigFolderHonoursAnAbsoluteXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(UserDefaults::configFolder(), dir.path() + "/app.tessik");
    qputenv("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(UserDefaults::configFolder(), QDir::homePath() + "/.config/app.tessik");
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

// One unsupported element refuses the whole list, and the largest quint64 is refused because it
// does not fit the signed 64-bit integers stored here.
TEST_F(FileStoreTest, UnsupportedTypesAreRefused) {
    UserDefaults d = open();
    d.set("point", QPointF(1, 2));
    d.set("list", QVariantList{QPointF(1, 2)});
    d.set("huge", QVariant(std::numeric_limits<quint64>::max()));
    EXPECT_TRUE(d.dictionaryRepresentation().isEmpty());
}

// Numbers are true unless zero. Among strings, "YES", "true" and "007" count as true, "no" and
// "000" as false; bytes are false even when they spell 1, and so is a missing key.
TEST_F(FileStoreTest, BooleanReadingOfOtherKinds) {
    UserDefaults d = open();
    const struct {
        QVariant stored;
        bool expected;
    } cases[] = {
        {QVariant(true), true},
        {QVariant(qint64(0)), false},
        {QVariant(qint64(-3)), true},
        {QVariant(0.0), false},
        {QVariant(0.25), true},
        {QVariant(QString("YES")), true},
        {QVariant(QString("true")), true},
        {QVariant(QString("no")), false},
        {QVariant(QString("007")), true},
        {QVariant(QString("000")), false},
        {QVariant(QByteArray("1")), false},
    };
    for (const auto& c : cases) {
        // Reuses one key, so each value also replaces one that may be of another kind.
        d.set("flag", c.stored);
        EXPECT_EQ(d.boolValue("flag"), c.expected) << c.stored.toString().toStdString();
    }
    EXPECT_FALSE(d.boolValue("absent"));
}

} // namespace
} // namespace tessik
