// A huge picture reaches the extraction sheet without freezing it: whichever
// way it comes (pasted bytes, ours or another program's, a pasted or dropped
// file, a chosen file, a picture already decoded, a request), the main thread keeps turning its
// event loop while the picture is decoded and extracted. So it does while a
// website's many distinct colours are ranked.
//
// A probe ticks every 5 ms on the main thread. A stall is a gap between two
// ticks in which the main thread itself worked for more than 50 ms (its own
// CPU time), so a machine too busy to schedule the thread doesn't fail the
// test; a gap of more than a second counts whatever the cause. The picture is
// 8000 × 8000: decoding it on the main thread takes hundreds of
// milliseconds, which the probe is first shown to catch.

#include "Extract/ExtractSheet.h"
#include "Extract/ImagePixels.h"
#include "application/Extract/ExtractTestSupport.h"
#include "application/State/AppStateTestSupport.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <iostream>

namespace tessik {
namespace {

using extracttest::FakeFetcher;
using Source = ExtractRequest::Source;

constexpr qint64 stallMilliseconds = 50;
constexpr qint64 anyCauseMilliseconds = 1000;
constexpr int side = 8000;

qint64 threadCpuMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Ticks on the main thread and keeps the worst gap between two ticks.
class StallProbe {
public:
    StallProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_wall.start();
        m_lastWall = m_wall.elapsed();
        m_lastCpu = threadCpuMicroseconds();
        m_timer.start();
    }
    ~StallProbe() { m_timer.stop(); }

    // The main thread's own work in the worst gap, and the longest gap, in ms.
    qint64 worstBusy() const { return m_worstBusy / 1000; }
    qint64 longestGap() const { return m_longestGap; }
    int ticks() const { return m_ticks; }
    bool stalled() const { return worstBusy() > stallMilliseconds || longestGap() > anyCauseMilliseconds; }
    std::string report() const {
        return "main thread busy up to " + std::to_string(worstBusy()) + " ms between ticks; longest gap " +
               std::to_string(longestGap()) + " ms; " + std::to_string(m_ticks) +
               " ticks, the busiest gap before tick " + std::to_string(m_worstAt + 1);
    }

    void tick() {
        const qint64 wall = m_wall.elapsed();
        const qint64 cpu = threadCpuMicroseconds();
        m_longestGap = std::max(m_longestGap, wall - m_lastWall);
        if (cpu - m_lastCpu > m_worstBusy) {
            m_worstBusy = cpu - m_lastCpu;
            m_worstAt = m_ticks;
        }
        m_lastWall = wall;
        m_lastCpu = cpu;
        ++m_ticks;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_wall;
    qint64 m_lastWall = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestGap = 0;
    qint64 m_worstBusy = 0;
    int m_ticks = 0;
    int m_worstAt = 0;
};

class ExtractSheetStallTest : public appstatetest::AppStateTest {
protected:
    FakeFetcher fetcher;
    std::unique_ptr<ExtractSheet> sheet;
    static inline QString hugePath;
    static inline std::unique_ptr<QTemporaryDir> hugeDir;

    // One huge PNG for every case: bands of colour, so it stays small on
    // disk while its pixels take as long to decode as any.
    static void SetUpTestSuite() {
        hugeDir = std::make_unique<QTemporaryDir>();
        hugePath = hugeDir->filePath(QStringLiteral("huge.png"));
        QImage image = extracttest::bands(
            {QColor(200, 40, 40), QColor(40, 160, 60), QColor(30, 80, 200), QColor(240, 200, 40)}, side,
            side);
        // Low compression: quick to write, and decoding still inflates every row.
        ASSERT_TRUE(image.save(hugePath, "PNG", 80));
        std::cout << "[ probe    ] " << QFileInfo(hugePath).size() << " bytes of PNG" << std::endl;
    }
    static void TearDownTestSuite() { hugeDir.reset(); }

    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
    }
    void TearDown() override {
        sheet.reset();
        QApplication::clipboard()->clear();
        AppStateTest::TearDown();
    }

    ExtractSheet& open(ExtractRequest request = {.source = Source::image}) {
        sheet = std::make_unique<ExtractSheet>(
            *state, fetcher.fetcher(), request, [](const Palette&) {}, nullptr);
        sheet->show();
        // The first showing of a window costs what it costs: the probe looks at the picture only.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return *sheet;
    }

    bool pictureIn() const { return sheet->modelForTesting().image().has_value(); }
    bool extracted() const {
        return !sheet->modelForTesting().working() && !sheet->modelForTesting().extracted().empty();
    }

    // Runs the event loop until `done` holds (the model says when it
    // changes), or a minute has passed.
    bool waitFor(bool (ExtractSheetStallTest::*done)() const) {
        QEventLoop loop;
        const auto check = [&] {
            if ((this->*done)()) loop.quit();
        };
        QObject::connect(&sheet->modelForTesting(), &ExtractSheetModel::changed, &loop, check,
                         Qt::QueuedConnection);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QTimer::singleShot(0, &loop, check);
        loop.exec();
        return (this->*done)();
    }

    bool waitForExtracted() { return waitFor(&ExtractSheetStallTest::extracted); }

    // Feeds the picture in as `give` does, with the probe running; expects no stall.
    void expectNoStall(const std::function<void()>& give, const QString& name) {
        // From the paste until the decoded picture is in the sheet. Showing
        // the extracted colours afterwards costs the same for any picture.
        StallProbe probe;
        give();
        ASSERT_TRUE(waitFor(&ExtractSheetStallTest::pictureIn))
            << "the picture never arrived; " << probe.report();
        probe.tick();
        EXPECT_FALSE(probe.stalled()) << probe.report();
        EXPECT_TRUE(waitFor(&ExtractSheetStallTest::extracted));
        EXPECT_EQ(sheet->modelForTesting().imageName(), name);
        EXPECT_LE(
            std::max(sheet->modelForTesting().image()->width(), sheet->modelForTesting().image()->height()),
            imageReadSide);
        std::cout << "[ probe    ] " << name.toStdString() << ": " << probe.report() << std::endl;
    }

    QMimeData* fileData() {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(hugePath)});
        return data;
    }
};

// The probe catches a decode on the main thread, so its silence below means something.
TEST_F(ExtractSheetStallTest, TheProbeSeesAMainThreadDecode) {
    StallProbe probe;
    QTimer::singleShot(20, [] { EXPECT_EQ(readImageForTesting(hugePath).isNull(), false); });
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    probe.tick();
    EXPECT_TRUE(probe.stalled()) << probe.report();
    EXPECT_GT(probe.worstBusy(), 3 * stallMilliseconds) << probe.report();
}

TEST_F(ExtractSheetStallTest, PastingAHugePictureKeepsTheSheetTurning) {
    // Encoded bytes on the clipboard, as an image editor or a screenshot tool puts them.
    open({.source = Source::website});
    QFile file(hugePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto* bytes = new QMimeData;
    bytes->setData(QStringLiteral("image/png"), file.readAll());
    QApplication::clipboard()->setMimeData(bytes);
    expectNoStall([&] { QTest::keyClick(sheet.get(), Qt::Key_V, Qt::ControlModifier); },
                  QStringLiteral("Pasted image"));
    EXPECT_EQ(sheet->modelForTesting().source(), Source::image);

    // A copied file.
    open();
    QApplication::clipboard()->setMimeData(fileData());
    expectNoStall([&] { QTest::keyClick(sheet.get(), Qt::Key_V, Qt::ControlModifier); },
                  QStringLiteral("huge.png"));

    // A picture this process already holds decoded.
    open();
    auto* picture = new QMimeData;
    picture->setImageData(extracttest::bands({Qt::red, Qt::blue, Qt::green}, side, side));
    QApplication::clipboard()->setMimeData(picture);
    expectNoStall([&] { QTest::keyClick(sheet.get(), Qt::Key_V, Qt::ControlModifier); },
                  QStringLiteral("Pasted image"));
}

// Bytes another program holds come over the display connection, which the
// sheet reads on a pool thread too. The picture is noise, so the PNG is as
// large as its pixels (about 19 MB): read on the main thread, its transfer
// alone held the window for half a second.
TEST_F(ExtractSheetStallTest, PastingAHugePictureFromAnotherProgramKeepsTheSheetTurning) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty()) GTEST_SKIP() << "xclip is not installed";
    const QString noisePath = hugeDir->filePath(QStringLiteral("noise.png"));
    {
        QImage noise(2500, 2500, QImage::Format_RGB32);
        quint32 state = 2463534242u;
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) {
                state ^= state << 13, state ^= state >> 17, state ^= state << 5;
                line[x] = 0xff000000u | (state & 0xffffffu);
            }
        }
        ASSERT_TRUE(noise.save(noisePath, "PNG", 80));
    }
    ASSERT_GT(QFileInfo(noisePath).size(), 15 * 1024 * 1024);
    QProcess owner;
    owner.start(xclip, {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                        QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), noisePath});
    ASSERT_TRUE(owner.waitForStarted());
    const auto offered = [] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        return !QApplication::clipboard()->ownsClipboard() && data &&
               data->hasFormat(QStringLiteral("image/png"));
    };
    ASSERT_TRUE(testing::waitUntil(offered, 10000));
    open();
    expectNoStall([&] { QTest::keyClick(sheet.get(), Qt::Key_V, Qt::ControlModifier); },
                  QStringLiteral("Pasted image"));
    owner.kill();
    owner.waitForFinished();
}

TEST_F(ExtractSheetStallTest, DroppingOrChoosingAHugeFileKeepsTheSheetTurning) {
    open();
    QWidget* zone = sheet->findChild<QWidget*>(QStringLiteral("imageArea"));
    ASSERT_TRUE(zone);
    std::unique_ptr<QMimeData> dropped(fileData());
    expectNoStall(
        [&] {
            const QPoint at = zone->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(zone, &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(at), Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(zone, &drop);
            EXPECT_TRUE(drop.isAccepted());
        },
        QStringLiteral("huge.png"));

    open();
    dialogs.nextFiles = {QUrl::fromLocalFile(hugePath)};
    expectNoStall([&] { sheet->findChild<QPushButton*>(QStringLiteral("chooseEmpty"))->click(); },
                  QStringLiteral("huge.png"));
}

TEST_F(ExtractSheetStallTest, ARequestWithAHugePictureKeepsTheSheetTurning) {
    // What the main window hands over for a pasted or dropped file and for
    // pasted bytes; the sheet takes it when it first shows. The sheet is
    // built beforehand, and a first one shown, so the probe sees the request
    // and not what making any window costs.
    open();
    QFile file(hugePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const ExtractRequest requests[] = {
        {.source = Source::image, .imageFile = hugePath, .imageName = QStringLiteral("huge.png")},
        {.source = Source::image, .imageBytes = file.readAll(), .imageName = QStringLiteral("Pasted image")},
    };
    for (const ExtractRequest& request : requests) {
        sheet = std::make_unique<ExtractSheet>(
            *state, fetcher.fetcher(), request, [](const Palette&) {}, nullptr);
        sheet->ensurePolished();
        sheet->adjustSize();
        expectNoStall([&] { sheet->show(); }, *request.imageName);
    }
}

// A page of 120,000 distinct colours (a generated stylesheet of 2 MiB holds
// about that many): ranking them took the main thread seconds when the
// fetch's result came and again at each move of the Colors slider. Both
// rank on the pool now, each move dropping the ranking before it.
TEST_F(ExtractSheetStallTest, RankingManyDistinctColoursKeepsTheSheetTurning) {
    std::vector<CSSColorCensus::Entry> entries;
    quint32 state = 2463534242u;
    for (int i = 0; i < 120000; ++i) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        entries.push_back({ColorValue::sRGB8(state & 255, (state >> 8) & 255, (state >> 16) & 255), 1, {}});
    }
    open({.source = Source::website, .url = QUrl(QStringLiteral("https://example.com/"))});
    auto* slider = sheet->findChild<QSlider*>(QStringLiteral("countSlider"));
    ASSERT_TRUE(slider);
    StallProbe probe;
    fetcher.fetches.last().completion(WebsiteColors::Result{std::move(entries), std::nullopt});
    ASSERT_TRUE(waitForExtracted()) << probe.report();
    EXPECT_EQ(sheet->modelForTesting().extracted().size(), 8u);
    for (int count = 9; count <= 12; ++count)
        slider->setValue(count);
    ASSERT_TRUE(waitForExtracted()) << probe.report();
    probe.tick();
    EXPECT_FALSE(probe.stalled()) << probe.report();
    EXPECT_EQ(sheet->modelForTesting().extracted().size(), 12u);
    std::cout << "[ probe    ] ranking: " << probe.report() << std::endl;
}

} // namespace
} // namespace tessik
