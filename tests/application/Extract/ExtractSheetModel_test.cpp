#include "Extract/ExtractSheetModel.h"
#include "Extract/ExtractionWork.h"
#include "Extract/ImagePixels.h"
#include "Extract/PictureDecoder.h"
#include "Palettes/NameBound.h"
#include "application/Extract/ExtractTestSupport.h"
#include "application/State/AppStateTestSupport.h"
#include "support/WaitUntil.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace tessik {
namespace {

using extracttest::FakeFetcher;
using Source = ExtractRequest::Source;

class ExtractModelTest : public appstatetest::AppStateTest {
protected:
    FakeFetcher fetcher;
    QList<Palette> created;
    int dismissed = 0;

    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
    }

    std::unique_ptr<ExtractSheetModel> sheet(ExtractRequest request = {}) {
        auto model = std::make_unique<ExtractSheetModel>(*state, fetcher.fetcher(), std::move(request),
                                                         [this](const Palette& p) { created.append(p); });
        model->dismiss = [this] { ++dismissed; };
        model->appear();
        return model;
    }
    std::unique_ptr<ExtractSheetModel> websiteSheet(int colours) {
        auto model = sheet({.source = Source::website});
        model->setUrlText(QStringLiteral("example.com"));
        model->setIgnoreBackground(false);
        model->fetchWebsite();
        fetcher.answer(WebsiteColors::Result{extracttest::entries(colours), std::nullopt});
        return model;
    }
    static bool settled(ExtractSheetModel& model) { return !model.working() && !model.extracted().empty(); }
    // Lets every pool extraction finish and its answer reach the main
    // thread, and then what that answer starts (a decoded picture's colours).
    static void drainExtractions() {
        for (int round = 0; round < 2; ++round) {
            ExtractionWork::waitForDoneForTesting();
            QCoreApplication::processEvents();
        }
    }
    QString saveTemporaryImage(const QString& name, const QImage& image) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

TEST_F(ExtractModelTest, DefaultNameFollowsTheSource) {
    // Parts of 63 between dots, 48,799 characters in all.
    const QString longHost = QStringList(800, QString(63, u'a')).join(u'.').left(48'799);
    struct Case {
        Source source;
        QString imageName;
        QString url;
        QString expected;
    };
    const Case cases[] = {
        {Source::image, QString(), QString(), QStringLiteral("From image")},
        {Source::image, QStringLiteral("sunset.final.v2.jpg"), QString(), QStringLiteral("sunset.final.v2")},
        {Source::image, QStringLiteral("README"), QString(), QStringLiteral("README")},
        {Source::image, QStringLiteral(".png"), QString(), QStringLiteral("From image")},
        {Source::camera, QStringLiteral("Camera"), QString(), QStringLiteral("From camera")},
        {Source::website, QString(), QStringLiteral("https://www.shop.www.example.com/a"),
         QStringLiteral("shop.example.com")},
        {Source::website, QString(), QStringLiteral("example.com"), QStringLiteral("From website")},
        {Source::website, QString(), QString(), QStringLiteral("From website")},
        // Bounded as every name is: one line, at most 1,024 characters.
        {Source::image, QStringLiteral("Two\nlines.png"), QString(), QStringLiteral("Two lines")},
        {Source::website, QString(), QStringLiteral("http://") + longHost + QStringLiteral("/"),
         longHost.left(NameBound::maximumLength)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        ExtractRequest request{.source = c.source};
        if (!c.imageName.isEmpty()) request.imageName = c.imageName;
        auto model = sheet(request);
        model->setUrlText(c.url);
        EXPECT_EQ(model->defaultName(), c.expected);
    }
}

TEST_F(ExtractModelTest, FetchNormalisesTheAddressOrRejectsIt) {
    struct Case {
        QString typed;
        std::optional<QString> fetched; // none: rejected
        QString error = ExtractSheetModel::badAddress;
    };
    // A host as long as a host name can be, in all and in its parts.
    const QString longest =
        QString(63, u'a') + u'.' + QString(63, u'b') + u'.' + QString(63, u'c') + u'.' + QString(61, u'd');
    const Case cases[] = {
        {QStringLiteral("  example.com \n"), QStringLiteral("https://example.com")},
        {QStringLiteral("http://127.0.0.1:8080/page.html"),
         QStringLiteral("http://127.0.0.1:8080/page.html")},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("https://"), std::nullopt},
        {longest, QStringLiteral("https://") + longest},
        {longest + u'.', QStringLiteral("https://") + longest + u'.'},
        {longest + u'e', std::nullopt, ExtractSheetModel::hostTooLong},
        {QString(48799, u'x') + QStringLiteral(".test"), std::nullopt, ExtractSheetModel::hostTooLong},
        {QString(64, u'x') + QStringLiteral(".test"), std::nullopt, ExtractSheetModel::hostLabelTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        fetcher.fetches.clear();
        auto model = sheet({.source = Source::website});
        model->setUrlText(c.typed);
        model->fetchWebsite();
        if (c.fetched) {
            ASSERT_EQ(fetcher.fetches.size(), 1);
            EXPECT_EQ(fetcher.fetches[0].url.toString(), *c.fetched);
            EXPECT_EQ(model->urlText(), *c.fetched);
            EXPECT_TRUE(model->working());
            EXPECT_FALSE(model->error());
        } else {
            EXPECT_TRUE(fetcher.fetches.isEmpty());
            EXPECT_EQ(model->error(), c.error);
            EXPECT_EQ(model->urlText(), c.typed); // the field keeps what was typed
            EXPECT_FALSE(model->working());
        }
    }
}

TEST_F(ExtractModelTest, AWebsiteRequestFetchesAtOnceAndRanksItsStylesheets) {
    auto model = sheet({.source = Source::website, .url = QUrl(QStringLiteral("https://example.com/"))});
    ASSERT_EQ(fetcher.fetches.size(), 1);
    EXPECT_EQ(model->urlText(), QStringLiteral("https://example.com/"));
    // The colours are ranked on the pool: the sheet works until they come.
    fetcher.fetches.last().completion(WebsiteColors::Result{extracttest::entries(12), std::nullopt});
    EXPECT_TRUE(model->working());
    EXPECT_TRUE(model->extracted().empty());
    drainExtractions();
    EXPECT_FALSE(model->working());
    EXPECT_EQ(model->extracted().size(), 8u);
    EXPECT_EQ(model->webTab(), ExtractSheetModel::WebTab::stylesheet);

    // Every re-ranking brings left-out colours back.
    model->toggleExcluded(model->extracted()[0].color.hex());
    model->setCount(10);
    drainExtractions();
    EXPECT_TRUE(model->excluded().isEmpty());
    EXPECT_EQ(model->extracted().size(), 10u);
}

// Each move of the count slider ranks anew on the pool. A newer value drops
// a ranking still running or whose colours are still on their way, and
// only the newest shows; "Create Palette" waits for it, as the colours
// shown meanwhile are not the ones asked for.
TEST_F(ExtractModelTest, ANewerCountSupersedesARankingStillRunning) {
    std::vector<std::size_t> shown; // the proposals published
    auto model = websiteSheet(14);
    ASSERT_EQ(model->extracted().size(), 8u);
    QObject::connect(model.get(), &ExtractSheetModel::changed, [&] {
        if (!model->working()) shown.push_back(model->extracted().size());
    });
    model->setCount(10);
    EXPECT_TRUE(model->working());
    EXPECT_FALSE(model->canCreate());
    EXPECT_FALSE(model->create());
    ExtractionWork::waitForDoneForTesting(); // ranked: its colours wait for the main thread
    model->setCount(12);
    model->setCount(11); // the ranking for 12 is waiting, running or done: dropped in each case
    drainExtractions();
    EXPECT_EQ(shown, std::vector<std::size_t>{11});
    EXPECT_EQ(model->extracted().size(), 11u);
    EXPECT_TRUE(model->canCreate());

    // Fetching the page again drops the ranking of the colours fetched before.
    shown.clear();
    model->setCount(13);
    model->fetchWebsite();
    drainExtractions();
    EXPECT_TRUE(model->extracted().empty());
    EXPECT_TRUE(model->working()); // the new fetch runs on

    // So does the sheet's end.
    fetcher.fetches.last().completion(WebsiteColors::Result{extracttest::entries(14), std::nullopt});
    EXPECT_TRUE(model->working());
    model->cancel();
    drainExtractions();
    EXPECT_TRUE(model->extracted().empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(created.isEmpty());
}

TEST_F(ExtractModelTest, ASiteWithOnlyAScreenshotSwitchesToRendered) {
    auto model = sheet({.source = Source::website, .url = QUrl(QStringLiteral("https://example.com/"))});
    fetcher.answer(WebsiteColors::Result{{}, extracttest::bands({Qt::red, Qt::blue, Qt::yellow})});
    EXPECT_EQ(model->webTab(), ExtractSheetModel::WebTab::rendered);
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*model); }));
    EXPECT_GE(model->extracted().size(), 3u);
}

TEST_F(ExtractModelTest, AFailedFetchShowsItsTextAndClearsTheResults) {
    auto model = sheet({.source = Source::website, .url = QUrl(QStringLiteral("https://example.com/"))});
    fetcher.answer(WebsiteColors::Result{extracttest::entries(5), std::nullopt});
    model->fetchWebsite();
    fetcher.answer(WebsiteColors::FetchError{QStringLiteral("The server answered 404.")});
    EXPECT_EQ(model->error(), QStringLiteral("The server answered 404."));
    EXPECT_FALSE(model->working());
    EXPECT_TRUE(model->webColors().empty());
    EXPECT_TRUE(model->extracted().empty());
}

// Each sheet whose colours are not all counted is named with why (the
// first three, then how many more), a long address shortened in its
// middle, until the next fetch.
TEST_F(ExtractModelTest, StylesheetsLeftOutAreNamedWithWhyUntilTheNextFetch) {
    using Why = WebsiteColors::LeftOutSheet::Why;
    auto model = sheet({.source = Source::website, .url = QUrl(QStringLiteral("https://example.com/"))});
    const struct {
        Why why;
        const char* text;
    } reasons[] = {
        {Why::unreadable, "The stylesheet https://example.com/site.css could not be read."},
        {Why::timedOut, "The stylesheet https://example.com/site.css took too long to answer."},
        {Why::cutOff,
         "The stylesheet https://example.com/site.css was cut off; the colors that arrived are counted."},
        {Why::noAnswer, "The stylesheet https://example.com/site.css did not answer."},
        {Why::tooManyRedirects, "The stylesheet https://example.com/site.css redirected too many times."},
        {Why::tooLarge, "The stylesheet https://example.com/site.css is too large to read."},
        {Why::notAllowed,
         "The stylesheet https://example.com/site.css is at an address this page may not lead to."},
        {Why::notWeb, "The stylesheet https://example.com/site.css is not at a web address."},
        {Why::failed, "The stylesheet https://example.com/site.css could not be fetched."},
    };
    WebsiteColors::Result result{extracttest::entries(5), std::nullopt};
    for (const auto& reason : reasons) {
        SCOPED_TRACE(reason.text);
        model->fetchWebsite();
        result.leftOutSheets = {{QUrl(QStringLiteral("https://example.com/site.css")), reason.why}};
        fetcher.answer(result);
        EXPECT_EQ(model->leftOutSheetsText(), QString::fromUtf8(reason.text));
    }
    model->fetchWebsite();
    EXPECT_TRUE(model->leftOutSheets().isEmpty());
    EXPECT_TRUE(model->leftOutSheetsText().isEmpty());

    const QString longPath =
        QStringLiteral("/assets/") + QString(100, QLatin1Char('a')) + QStringLiteral("/theme.css");
    result.leftOutSheets = {{QUrl(QStringLiteral("https://example.com") + longPath), Why::unreadable}};
    for (int i = 0; i < 4; ++i)
        result.leftOutSheets << WebsiteColors::LeftOutSheet{
            QUrl(QStringLiteral("https://example.com/%1.css").arg(i)),
            i == 0 ? Why::timedOut : Why::noAnswer};
    fetcher.answer(result);
    EXPECT_EQ(model->leftOutSheetsText(),
              QStringLiteral("The stylesheet https://example.com/assets/aaaaaaa\u2026"
                             "aaaaaaaaaaaaaaa/theme.css could not be read.\n"
                             "The stylesheet https://example.com/0.css took too long to answer.\n"
                             "The stylesheet https://example.com/1.css did not answer.\n"
                             "2 more stylesheets were not read whole."));
    model->fetchWebsite();
    result.leftOutSheets.removeLast();
    fetcher.answer(result);
    EXPECT_TRUE(
        model->leftOutSheetsText().endsWith(QLatin1String("\n1 more stylesheet was not read whole.")));
}

TEST_F(ExtractModelTest, CreateSavesTheKeptColoursInOneUndoStep) {
    auto model = websiteSheet(12);
    ASSERT_EQ(model->extracted().size(), 8u);
    const auto proposal = model->extracted();
    for (int i : {1, 4, 6})
        model->toggleExcluded(proposal[size_t(i)].color.hex());
    EXPECT_EQ(model->kept().size(), 5u);
    model->setNameColors(true);
    model->setPaletteName(QStringLiteral("Brand"));
    library->addPalette(QStringLiteral("brand"));
    testing::nextEventLoopPass();
    const qsizetype before = library->palettes().size();

    ASSERT_TRUE(model->create());
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(dismissed, 1);
    const Palette palette = created[0];
    EXPECT_EQ(palette.name, QStringLiteral("Brand 2"));
    EXPECT_EQ(palette.note, QStringLiteral("https://example.com"));
    QStringList hexes, names;
    for (const Swatch& swatch : palette.swatches) {
        hexes.append(swatch.color.hex());
        names.append(swatch.name);
    }
    QStringList expected;
    for (int i : {0, 2, 3, 5, 7})
        expected.append(proposal[size_t(i)].color.hex());
    EXPECT_EQ(hexes, expected);
    EXPECT_FALSE(names.contains(QString()));
    EXPECT_EQ(Sounds::shared().played.size(), settings.playSound() ? 1 : 0);

    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Save Extracted Palette"));
    library->undoManager().undo();
    EXPECT_EQ(library->palettes().size(), before);
    EXPECT_FALSE(library->palette(palette.id));
}

TEST_F(ExtractModelTest, NamesOfSpacesOnlyGiveTheDefaultAndNothingKeptCreatesNothing) {
    auto model = websiteSheet(4);
    model->setPaletteName(QStringLiteral(" \t "));
    ASSERT_TRUE(model->create());
    EXPECT_EQ(created.last().name, QStringLiteral("example.com"));
    EXPECT_EQ(created.last().swatches.size(), 4);

    auto padded = websiteSheet(4);
    padded->setPaletteName(QStringLiteral("  Spaced  "));
    ASSERT_TRUE(padded->create());
    EXPECT_EQ(created.last().name, QStringLiteral("Spaced")); // entered: cut, then trimmed

    auto empty = websiteSheet(3);
    for (const auto& colour : empty->extracted())
        empty->toggleExcluded(colour.color.hex());
    EXPECT_FALSE(empty->create());
    EXPECT_EQ(created.size(), 2);
}

TEST_F(ExtractModelTest, AnImageRequestExtractsAtOnceAndReextractsKeepingExclusions) {
    ExtractRequest request{
        .source = Source::image,
        .image = extracttest::bands({QColor(220, 30, 30), QColor(30, 60, 220), QColor(40, 180, 60)}),
        .imageName = QStringLiteral("flags.png")};
    auto model = sheet(request);
    EXPECT_TRUE(model->working());
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*model); }));
    const QString out = model->extracted()[0].color.hex();
    model->toggleExcluded(out);
    model->setCount(4);
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*model); }));
    EXPECT_TRUE(model->excluded().contains(out));
    ASSERT_TRUE(model->create());
    EXPECT_EQ(created.last().name, QStringLiteral("flags"));
    EXPECT_EQ(created.last().note, QStringLiteral("From flags.png"));
}

TEST_F(ExtractModelTest, ALateResultForAnEarlierSourceIsDropped) {
    ExtractRequest request{.source = Source::image, .image = extracttest::bands({Qt::red, Qt::blue})};
    auto model = sheet(request);
    ASSERT_TRUE(model->working());
    model->setSource(Source::website); // before the image's colours arrive
    drainExtractions();
    EXPECT_TRUE(model->extracted().empty());
    EXPECT_FALSE(model->working());

    // Retake also abandons what the photo was giving.
    model->setSource(Source::camera);
    model->takePhoto(extracttest::bands({Qt::green, Qt::magenta}));
    EXPECT_EQ(model->defaultName(), QStringLiteral("From camera"));
    model->retake();
    drainExtractions();
    EXPECT_TRUE(model->extracted().empty());
    EXPECT_FALSE(model->image());
}

TEST_F(ExtractModelTest, ASheetClosedDuringItsWorkIsNeverCalledBack) {
    auto model = sheet({.source = Source::website, .url = QUrl(QStringLiteral("https://example.com/"))});
    model->setSource(Source::image);
    model->drop([] {
        auto* data = new QMimeData;
        data->setImageData(extracttest::bands({Qt::red, Qt::blue}));
        return data;
    }());
    ASSERT_EQ(fetcher.fetches.size(), 1);
    auto pending = fetcher.fetches[0];
    model->cancel();
    EXPECT_TRUE(*pending.cancelled);
    EXPECT_EQ(dismissed, 1);
    model.reset(); // the sheet goes while its fetch and extraction run
    pending.completion(WebsiteColors::Result{extracttest::entries(3), std::nullopt});
    drainExtractions();
    EXPECT_TRUE(created.isEmpty());
}

// "Choose…" opens in the user's pictures folder as the desktop names it
// (user-dirs.dirs), or in the home folder while that folder is missing;
// never in the program's working folder.
TEST_F(ExtractModelTest, TheImagePanelStartsInThePicturesFolderElseHome) {
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString shots = dir.filePath(QStringLiteral("My Shots"));
    ASSERT_TRUE(QDir().mkpath(config));
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_PICTURES_DIR=\"" + shots.toUtf8() + "\"\n");
    dirs.close();
    qputenv("XDG_CONFIG_HOME", config.toUtf8());

    auto model = sheet({.source = Source::image});
    model->chooseImage();
    ASSERT_TRUE(QDir().mkpath(shots));
    model->chooseImage();
    ASSERT_EQ(dialogs.panels.size(), 2);
    EXPECT_EQ(dialogs.panels[0].directory, QDir::homePath());
    EXPECT_EQ(dialogs.panels[1].directory, shots);
    if (configBefore.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configBefore);

    const QString home = QStringLiteral("/home/someone");
    for (const QString& missing :
         {QString(), QStringLiteral("Pictures"), dir.filePath(QStringLiteral("gone"))})
        EXPECT_EQ(ExtractSheetModel::imageFolder(missing, home), home) << missing.toStdString();
}

TEST_F(ExtractModelTest, ChosenDroppedAndPastedImagesBecomeThePicture) {
    auto model = sheet({.source = Source::image});
    const QString path = saveTemporaryImage(QStringLiteral("leaves.autumn.png"),
                                            extracttest::bands({QColor(200, 120, 20), QColor(90, 40, 10)}));
    dialogs.nextFiles = {QUrl::fromLocalFile(path)};
    model->chooseImage();
    ASSERT_EQ(dialogs.panels.size(), 1);
    EXPECT_EQ(dialogs.panels[0].message, QStringLiteral("Choose an image to pull colors from."));
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*model); }));
    EXPECT_EQ(model->imageName(), QStringLiteral("leaves.autumn.png"));
    EXPECT_EQ(model->defaultName(), QStringLiteral("leaves.autumn"));

    // A file that is no image is taken and ignored; other items are refused.
    QFile text(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    QMimeData notImage;
    notImage.setUrls({QUrl::fromLocalFile(text.fileName())});
    EXPECT_TRUE(model->drop(&notImage));
    ASSERT_TRUE(testing::waitUntil([&] { return !model->working(); }));
    EXPECT_EQ(model->imageName(), QStringLiteral("leaves.autumn.png"));
    QMimeData words;
    words.setText(QStringLiteral("hello"));
    EXPECT_FALSE(model->drop(&words));

    // Pasting on the website source switches to the image.
    model->setSource(Source::website);
    QMimeData pasted;
    pasted.setImageData(extracttest::bands({Qt::cyan, Qt::darkBlue}));
    EXPECT_TRUE(model->paste(&pasted));
    EXPECT_EQ(model->source(), Source::image);
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*model); }));
    EXPECT_EQ(model->imageName(), QStringLiteral("Pasted image"));
    // The same picture dropped, not pasted, is called a dropped one.
    EXPECT_TRUE(model->drop(&pasted));
    ASSERT_TRUE(testing::waitUntil([&] { return model->imageName() == QStringLiteral("Dropped image"); }));
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*model); }));

    // A drawing is refused in words, whatever type the clipboard calls it,
    // and the picture before stays; the next picture taken clears the words.
    QMimeData drawing;
    drawing.setData(QStringLiteral("image/png"),
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>");
    EXPECT_TRUE(model->paste(&drawing));
    ASSERT_TRUE(testing::waitUntil([&] { return !model->working(); }));
    EXPECT_EQ(model->error(), PictureDecoder::unknownKind());
    EXPECT_EQ(model->imageName(), QStringLiteral("Dropped image"));

    // A clipboard with a web address beside a picture gives the picture.
    model->setPaletteName(QString());
    QMimeData both;
    both.setUrls({QUrl(QStringLiteral("https://example.com/photo"))});
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    ASSERT_TRUE(extracttest::bands({Qt::yellow, Qt::black}).save(&png, "PNG"));
    both.setData(QStringLiteral("image/png"), png.data());
    EXPECT_TRUE(model->paste(&both));
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*model); }));
    ASSERT_TRUE(model->image());
    EXPECT_EQ(model->image()->pixelColor(0, 0).rgb(), QColor(Qt::yellow).rgb());
    EXPECT_FALSE(model->error());
}

TEST_F(ExtractModelTest, PicturesAreDecodedOffTheMainThread) {
    // The request carries only the file: the sheet shows it is working and
    // the picture arrives later from a pool thread.
    const QString path =
        saveTemporaryImage(QStringLiteral("big.png"), extracttest::bands({Qt::red, Qt::blue}));
    auto model = sheet({.source = Source::image, .imageFile = path, .imageName = QStringLiteral("big.png")});
    EXPECT_TRUE(model->working());
    EXPECT_FALSE(model->image());
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*model); }));
    EXPECT_EQ(model->imageName(), QStringLiteral("big.png"));
    EXPECT_EQ(model->extracted().size(), 2u);

    // Encoded bytes of a paste, too.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    ASSERT_TRUE(extracttest::bands({Qt::green, Qt::white}).save(&png, "PNG"));
    auto pasted = sheet(
        {.source = Source::image, .imageBytes = png.data(), .imageName = QStringLiteral("Pasted image")});
    EXPECT_TRUE(pasted->working());
    ASSERT_TRUE(testing::waitUntil([&] { return settled(*pasted); }));
    EXPECT_EQ(pasted->image()->pixelColor(0, 0).rgb(), QColor(Qt::green).rgb());
}

TEST_F(ExtractModelTest, PNGsTaggedWithSRGBsGammaGiveTheirExactColours) {
    // Written by ImageMagick: gAMA 1/2.2 and sRGB's chromaticities, truecolour and indexed.
    for (const char* file : {"gamma-srgb-bands.png", "gamma-srgb-bands-indexed.png"}) {
        SCOPED_TRACE(file);
        const QString path = QStringLiteral(TESSIK_TEST_DATA_DIR "/images/") + QLatin1String(file);
        auto model = sheet({.source = Source::image, .imageFile = path, .imageName = QLatin1String(file)});
        model->setCount(3);
        model->setIgnoreBackground(false);
        ASSERT_TRUE(testing::waitUntil([&] { return settled(*model); }));
        drainExtractions();
        QStringList hexes;
        for (const auto& colour : model->extracted())
            hexes.append(colour.color.hex().toUpper());
        hexes.sort();
        EXPECT_EQ(hexes, (QStringList{QStringLiteral("3366FF"), QStringLiteral("4080C0"),
                                      QStringLiteral("FF4080")}));
    }
}

TEST(ImagePixels, OnlyAGammaOfSRGBsShapeIsReadAsSRGB) {
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray out;
        const quint32 length = quint32(data.size());
        for (int shift : {24, 16, 8, 0})
            out.append(char((length >> shift) & 0xff));
        return out + QByteArray(type, 4) + data + QByteArray(4, '\0'); // the CRC is not looked at
    };
    const auto be = [](std::initializer_list<quint32> values) {
        QByteArray out;
        for (quint32 v : values)
            for (int shift : {24, 16, 8, 0})
                out.append(char((v >> shift) & 0xff));
        return out;
    };
    const QByteArray head = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", QByteArray(13, '\1'));
    const QByteArray gamma = chunk("gAMA", be({45455}));
    const QByteArray sRGBPrimaries =
        chunk("cHRM", be({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000}));
    const QByteArray widePrimaries =
        chunk("cHRM", be({31270, 32900, 68000, 32000, 26500, 69000, 15000, 6000}));
    const QByteArray data = chunk("IDAT", QByteArray(4, 'x'));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool sRGB;
    };
    const Case cases[] = {
        {"gamma and sRGB primaries", head + gamma + sRGBPrimaries + data, true},
        {"gamma alone", head + gamma + data, true},
        {"linear gamma", head + chunk("gAMA", be({100000})) + sRGBPrimaries + data, false},
        {"wide primaries", head + gamma + widePrimaries + data, false},
        {"ICC profile decides", head + chunk("iCCP", "x") + gamma + data, false},
        {"sRGB chunk decides", head + gamma + chunk("sRGB", QByteArray(1, '\0')) + data, false},
        {"gamma after the image data", head + data + gamma, false},
        {"no tags", head + data, false},
        {"no PNG", QByteArray("GIF89a and so on"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(0);
        EXPECT_EQ(pngTaggedWithSRGBGamma(&buffer), c.sRGB);
        EXPECT_EQ(buffer.pos(), 0); // the decoder starts where it was
    }
}

TEST(ImagePixels, ReducedPremultipliedAndInSRGB) {
    QImage wide(1000, 500, QImage::Format_ARGB32);
    wide.fill(QColor(255, 0, 0, 128));
    const auto pixels = ImagePixels::make(wide, 256);
    ASSERT_TRUE(pixels);
    const auto view = pixels->pixels();
    EXPECT_EQ(view.width, 256);
    EXPECT_EQ(view.height, 128);
    EXPECT_EQ(view.bytesPerRow, 256 * 4);
    // Premultiplied: half-opaque red is stored as half red.
    EXPECT_NEAR(view.data[0], 128, 1);
    EXPECT_NEAR(view.data[3], 128, 1);

    QImage clear(10, 10, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const auto none = ImagePixels::make(clear, 256);
    ASSERT_TRUE(none);
    EXPECT_TRUE(
        std::all_of(none->pixels().data.begin(), none->pixels().data.end(), [](auto b) { return b == 0; }));

    QImage small(40, 20, QImage::Format_RGB32); // images are only ever reduced
    EXPECT_EQ(ImagePixels::make(small, 256)->pixels().width, 40);
    EXPECT_FALSE(ImagePixels::make(QImage(), 256));
}

TEST(ImagePixels, AWideGamutImageIsConvertedFirst) {
    QImage p3(8, 8, QImage::Format_RGB32);
    p3.fill(QColor(200, 60, 60));
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const auto pixels = ImagePixels::make(p3, 256);
    ASSERT_TRUE(pixels);
    const auto* data = pixels->pixels().data.data();
    const QString expected = ColorValue::displayP3(200 / 255.0, 60 / 255.0, 60 / 255.0).hex();
    const QString got = ColorValue::sRGB8(data[0], data[1], data[2]).hex();
    EXPECT_EQ(got, expected);
    EXPECT_NE(got, QStringLiteral("c83c3c"));
}

// Qt's decoders take no cancel flag. A PNG that declares 16,000 x 16,000
// pixels (a gigabyte inflated, seconds to decode) is read no further once
// the decode is cancelled, and gives no image; one that is not cancelled decodes.
TEST(ImagePixels, ADecodeReadsNoMoreOnceCancelled) {
    QByteArray small = extracttest::transparentPNG(64);
    QBuffer smallBuffer(&small);
    ASSERT_TRUE(smallBuffer.open(QIODevice::ReadOnly));
    const QImage decoded = readImageForTesting(&smallBuffer, 768, [] { return false; });
    ASSERT_EQ(decoded.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(decoded.pixel(10, 10)), 0);

    const QByteArray huge = extracttest::transparentPNG(16000);
    constexpr int cancelAt = 20; // reads, each of a few kilobytes
    int asked = 0;
    const DecodedPicture picture = PictureDecoder::decode(huge, 768, [&] { return ++asked >= cancelAt; });
    EXPECT_TRUE(picture.image.isNull());
    EXPECT_TRUE(picture.refusal.isEmpty());
    // The read that failed and the look after the decode, no more.
    EXPECT_LE(asked, cancelAt + 2);
}

TEST(ImagePixels, FilesAreReadAtAReducedSize) {
    QImage big(3000, 2000, QImage::Format_RGB32);
    big.fill(QColor(10, 120, 200));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(big.save(&buffer, "JPEG"));
    buffer.seek(0);
    const QImage read = readImageForTesting(&buffer, 768);
    EXPECT_EQ(read.width(), 768);
    EXPECT_EQ(read.height(), 512);
}

} // namespace
} // namespace tessik
