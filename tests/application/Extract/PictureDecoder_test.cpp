#include "Extract/PictureDecoder.h"
#include "application/Extract/ExtractTestSupport.h"
#include "application/Extract/PictureBombs.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tessik {
namespace {

using namespace picturebombs;

// A picture that costs a decoder much: at the most pixels its kind may
// declare, or with data that expands to gigabytes.
struct Bomb {
    QByteArray bytes;
    QString what;
};

struct Bombs {
    std::vector<Bomb> within; // decoded, or stopped by a cancel
    std::vector<Bomb> past;   // refused unread
};

// For every kind read, bombs within its bounds and past them.
std::map<QByteArray, Bombs> bombs() {
    std::map<QByteArray, Bombs> all;
    for (const PictureKind& kind : PictureDecoder::kinds()) {
        const int side = int(std::sqrt(double(kind.maxPixels)));
        if (kind.format == "png")
            all[kind.format] = {{{extracttest::transparentPNG(32000), "gigabytes of deflated zeros"}},
                                {{extracttest::transparentPNG(40000), "40,000 x 40,000 pixels"}}};
        else if (kind.format == "jpeg")
            // Progressive at 4:2:0, held whole: 1.5 samples a pixel.
            all[kind.format] = {{{jpegDeclaring(side, side), "the largest size, data cut short"},
                                 {jpegDeclaring(2800, 2800, true), "progressive, 2,800 x 2,800 pixels"}},
                                {{jpegDeclaring(65000, 65000), "65,000 x 65,000 pixels"},
                                 {jpegDeclaring(3000, 3000, true), "progressive, 3,000 x 3,000 pixels"}}};
        else if (kind.format == "gif")
            all[kind.format] = {{{gifDeclaring(side, side), "the largest size, data cut short"}},
                                {{gifDeclaring(65535, 65535), "65,535 x 65,535 pixels"}}};
        else if (kind.format == "bmp")
            all[kind.format] = {{{bmpDeclaring(side, side), "the largest size, data cut short"}},
                                {{bmpDeclaring(8000, 8000), "8,000 x 8,000 pixels"}}};
    }
    return all;
}

long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Decodes on a thread of its own and cancels once the decode has been under
// way 100 ms; the time from the cancel to the decode's return, or nullopt
// when it has not returned within a ceiling a loaded machine keeps.
std::optional<qint64> millisecondsToStop(const QByteArray& bytes) {
    auto asked = std::make_shared<std::atomic_int>(0);
    auto cancel = std::make_shared<std::atomic_bool>(false);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([bytes, asked, cancel, done] {
        PictureDecoder::decode(bytes, 768, [&] {
            ++*asked;
            return cancel->load();
        });
        done->set_value();
    }).detach();
    QElapsedTimer underWay;
    underWay.start();
    while (returned.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           underWay.elapsed() < 100) {
    }
    cancel->store(true);
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    if (returned.wait_for(std::chrono::seconds(8)) != std::future_status::ready) return std::nullopt;
    return sinceCancel.elapsed();
}

// Every kind read: a picture declaring more than its kind may have is
// refused in words before it is decoded, and one at its bounds (or expanding
// to gigabytes) stops soon after a cancel, whatever it had left to do, in
// bounded memory.
TEST(PictureDecoderTest, EveryKindReadIsBoundedAndStops) {
    const auto fixtures = bombs();
    for (const PictureKind& kind : PictureDecoder::kinds()) {
        SCOPED_TRACE(kind.name.toStdString());
        const auto found = fixtures.find(kind.format);
        ASSERT_NE(found, fixtures.end()) << "every kind read needs its bombs here";
        for (const Bomb& past : found->second.past) {
            SCOPED_TRACE(past.what.toStdString());
            ASSERT_EQ(PictureDecoder::kindOf(past.bytes), &kind);
            const DecodedPicture refused = PictureDecoder::decode(past.bytes, 768);
            EXPECT_TRUE(refused.image.isNull());
            EXPECT_TRUE(refused.refusal.startsWith(QStringLiteral("This picture is too large to read")))
                << refused.refusal.toStdString();
        }
        for (const Bomb& within : found->second.within) {
            SCOPED_TRACE(within.what.toStdString());
            ASSERT_EQ(PictureDecoder::kindOf(within.bytes), &kind);
            const auto stopped = millisecondsToStop(within.bytes);
            ASSERT_TRUE(stopped) << "the decode went on after the cancel";
            std::cout << kind.name.toStdString() << ", " << within.what.toStdString() << ": returned "
                      << *stopped << " ms after the cancel\n";
        }
    }
    // Qt's allocation limit is a quarter of this: nothing decoded past it.
    EXPECT_LT(peakResidentKilobytes(), 1024 * 1024);
}

// Anything but the kinds read is refused in words by its bytes, whatever
// it is called, and before any decoder reads it: among them a compressed
// drawing that inflates to 30 MB of shapes.
TEST(PictureDecoderTest, OtherKindsAreRefusedUnread) {
    const QByteArray svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                           "height=\"10\"><rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
    QByteArray shapes = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\">";
    shapes += QByteArray("<rect width=\"30000\" height=\"30000\" fill=\"#f008\"/>").repeated(600000);
    shapes += "</svg>";
    const QByteArray svgz = gzipped(shapes);
    ASSERT_LT(svgz.size(), 256 * 1024);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"SVG", svg},
        {"SVGZ", svgz},
        {"XPM", "/* XPM */\nstatic char *x[] = {\"30000 30000 1 1\", \"a c #ff0000\"};\n"},
        {"ICO", QByteArray("\x00\x00\x01\x00\x01\x00\x00\x00\x00\x00\x01\x00\x20\x00", 14)},
        {"nothing", QByteArray()},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(PictureDecoder::kindOf(each.bytes), nullptr);
        int reads = 0;
        const DecodedPicture picture = PictureDecoder::decode(each.bytes, 768, [&] {
            ++reads;
            return false;
        });
        EXPECT_TRUE(picture.image.isNull());
        EXPECT_EQ(picture.refusal, PictureDecoder::unknownKind());
        EXPECT_EQ(reads, 0);
    }
    EXPECT_EQ(
        PictureDecoder::unknownKind(),
        QStringLiteral("Tessik can't read this kind of picture. It reads PNG, JPEG, GIF and BMP pictures."));
}

// A file over the bound on a picture file's size is refused before a byte
// of it is read.
TEST(PictureDecoderTest, AFileOverTheBoundIsRefusedUnread) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_GT(file.write(extracttest::transparentPNG(64)), 0);
    ASSERT_TRUE(file.resize(PictureDecoder::maxFileBytes + 1)); // sparse: it takes no room
    const DecodedPicture picture = PictureDecoder::read(file.fileName(), 768);
    EXPECT_TRUE(picture.image.isNull());
    EXPECT_EQ(picture.refusal, PictureDecoder::fileTooLarge());
}

// A path dropped on the sheet or chosen in its panel that names no regular
// file reads as nothing, at once: a FIFO without a writer (its open would
// wait for one), a device that never ends, a socket, a folder. Each is read
// on a thread of its own, as the sheet reads on its pool, with a ceiling a
// loaded machine keeps; a read still waiting then is let go by opening the
// FIFO's other end.
TEST(PictureDecoderTest, APathThatIsNoRegularFileReadsAsNothingAtOnce) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray fifo = QFile::encodeName(temp.filePath("picture.png"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QByteArray socketPath = QFile::encodeName(temp.filePath("picture.sock"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"a FIFO", QFile::decodeName(fifo)},
        {"a device", QStringLiteral("/dev/zero")},
        {"a socket", QFile::decodeName(socketPath)},
        {"a folder", temp.path()},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        auto done = std::make_shared<std::promise<DecodedPicture>>();
        std::future<DecodedPicture> returned = done->get_future();
        std::thread([path = each.path, done] {
            done->set_value(PictureDecoder::read(path, 768, [] { return false; }));
        }).detach();
        if (returned.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the read waits on what is at the path";
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            returned.wait();
            continue;
        }
        const DecodedPicture picture = returned.get();
        EXPECT_TRUE(picture.image.isNull());
        EXPECT_TRUE(picture.refusal.isEmpty()) << picture.refusal.toStdString();
    }
    ::close(listening);
}

// A cancel is heard while the file itself is read, not only once its bytes
// are decoded: a picture on a slow share takes long to arrive.
TEST(PictureDecoderTest, ACancelEndsTheReadOfTheFile) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_GT(file.write(extracttest::transparentPNG(64)), 0);
    ASSERT_TRUE(file.resize(PictureDecoder::maxFileBytes)); // sparse: it takes no room
    int asked = 0;
    const DecodedPicture picture = PictureDecoder::read(file.fileName(), 768, [&] { return ++asked > 1; });
    EXPECT_TRUE(picture.image.isNull());
    EXPECT_TRUE(picture.refusal.isEmpty());
    EXPECT_EQ(asked, 2) << "the read went on after the cancel";
}

} // namespace
} // namespace tessik
