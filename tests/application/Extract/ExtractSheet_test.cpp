/*
 * Drives the extraction sheet the way a user does, with clicks, keys and the clipboard, and checks
 * its labels, tiles, model, width and lifetime. The main fixture opens a sheet over a fake fetcher
 * and a camera double, so a test decides when a fetch is answered or a camera has started. Colours
 * taken from a picture arrive later, so tests that need them wait until the model has settled. A
 * derived fixture puts the real fetch and the snapshot helper process in place of the fake and
 * points them at a local server. Tests that need an X display or the helper skip themselves
 * without it.
 */
#include "Extract/CameraPanel.h"
#include "Extract/ExtractSheet.h"
#include "Extract/ResultTile.h"
#include "Extract/WebsiteColors.h"
#include "Platform/Appearance.h"
#include "Platform/CameraDouble.h"
#include "Platform/Network.h"
#include "Platform/PageSnapshotProcess.h"
#include "application/Extract/ExtractTestSupport.h"
#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/Legibility.h"
#include "support/LocalHTTPServer.h"
#include "support/TabWalk.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <unistd.h>

namespace tessik {
namespace {

using extracttest::FakeFetcher;
using Source = ExtractRequest::Source;

// Holds one sheet at a time together with the doubles it talks to. The sheet is built on the
// state, the fetcher and a camera factory that captures this fixture, so it has to be destroyed
// before any of them.
class ExtractSheetTest : public appstatetest::AppStateTest {
protected:
    // Declared ahead of the sheet, so it is destroyed after it.
    FakeFetcher fetcher;
    // Borrowed: the sheet owns the session, and this points at the one the factory in open() made
    // last. It is null until a sheet first asks for a camera, which is why the waits test it
    // before reading its counters.
    CameraDouble* camera = nullptr;
    // Copied into a session when the factory makes it, like the flag below. A test sets both
    // before the sheet asks for its camera; a later change reaches the next session, not the
    // present one.
    QSize cameraSize{1280, 720};
    bool cameraPresent = true;
    std::unique_ptr<ExtractSheet> sheet;

    // The state has to exist before open(), which dereferences it.
    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
    }
    // The sheet goes first, while the state it was built on is still there. The palette belongs to
    // the whole application, so a test that turned it dark would otherwise colour the tests after
    // it.
    void TearDown() override {
        sheet.reset();
        QApplication::setPalette(QtAppearance::lightPalette());
        AppStateTest::TearDown();
    }

    // Builds and shows a sheet for the request; the default request opens on the image source. It
    // doesn't wait for the window to appear, so a test that needs it visible waits itself. A
    // palette the sheet creates goes to an empty callback and is dropped.
    ExtractSheet& open(ExtractRequest request = {}) {
        // When a sheet is already open, the new one is built before the assignment destroys the
        // old one, so for a moment both exist.
        sheet = std::make_unique<ExtractSheet>(
            *state, fetcher.fetcher(), request, [](const Palette&) {}, nullptr,
            [this]() -> std::unique_ptr<CameraSession> {
                // Kept under its concrete type until it is returned, because the double's own
                // fields are filled in here.
                auto session = std::make_unique<CameraDouble>();
                session->size = cameraSize;
                session->hasCamera = cameraPresent;
                // Taken before the return, which moves the ownership to the caller.
                camera = session.get();
                return session;
            });
        sheet->show();
        return *sheet;
    }
    // Gives null when the sheet has no child of that type and name. Most callers dereference the
    // result at once, so renaming a widget in the sheet ends these tests in a crash and not in a
    // failed expectation.
    template <class T> T* find(const QString& name) { return sheet->findChild<T*>(name); }
    QString text(const QString& label) { return find<QLabel>(label)->text(); }
    // True once no work is running and there is at least one colour. Without the second half, a
    // sheet that has not begun to extract would count as settled. It doesn't tell which input the
    // colours came from.
    bool settled() {
        return !sheet->modelForTesting().working() && !sheet->modelForTesting().extracted().empty();
    }
    // Writes an artifact to look at; the picture is compared with nothing. Events are processed
    // once so that pending layout changes are in before the sheet is fitted to its contents, and
    // again so that the new size is laid out before the grab. A failed wait returns from this
    // helper only, and the calling test goes on.
    void screenshot(const QString& name) {
        ASSERT_TRUE(testing::waitUntil([&] { return sheet->isVisible(); }));
        QCoreApplication::processEvents();
        sheet->adjustSize();
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheet->grab().save(testing::artifactPath(name)));
    }
};

// No picture or page is given here, so the texts have to follow from the chosen source, mode and
// count alone.
TEST_F(ExtractSheetTest, HeaderFooterAndCountFollowTheState) {
    open();
    EXPECT_EQ(text(QStringLiteral("extractTitle")), QStringLiteral("New Palette from Image"));
    EXPECT_EQ(text(QStringLiteral("countValue")), QStringLiteral("8"));
    EXPECT_EQ(text(QStringLiteral("settingsFooter")),
              QStringLiteral("Dominant ranks colors by how much of the image they cover."));
    EXPECT_EQ(text(QStringLiteral("resultPlaceholder")), QStringLiteral("Colors appear here."));

    // The source buttons are numbered from 0: image, camera, website. The footer depends on the
    // source as well as the mode, so "Dominant" is described once for an image and once for
    // stylesheets.
    find<QAbstractButton>(QStringLiteral("source1"))->click();
    EXPECT_EQ(text(QStringLiteral("extractTitle")), QStringLiteral("New Palette from Camera"));
    find<QAbstractButton>(QStringLiteral("source2"))->click();
    EXPECT_EQ(text(QStringLiteral("settingsFooter")),
              QStringLiteral("Dominant ranks colors by how often the stylesheets use them."));
    find<QAbstractButton>(QStringLiteral("mode1"))->click();
    EXPECT_EQ(text(QStringLiteral("settingsFooter")),
              QStringLiteral("Vibrant lets saturation count beside use, so the accent beats the greys."));

    auto* slider = find<QSlider>(QStringLiteral("countSlider"));
    // Both values differ from the 8 shown at the start, so each move has to change the label. The
    // model is asked at the end too, since a label could follow the slider on its own.
    slider->setValue(3);
    EXPECT_EQ(text(QStringLiteral("countValue")), QStringLiteral("3"));
    slider->setValue(16);
    EXPECT_EQ(text(QStringLiteral("countValue")), QStringLiteral("16"));
    EXPECT_EQ(sheet->modelForTesting().count(), 16);
}

TEST_F(ExtractSheetTest, TilesToggleAndCreateIsDisabledWhenEveryTileIsOut) {
    // A request that carries an address starts its fetch without a click, which is why the button
    // is disabled on the next check.
    open({.source = Source::website, .url = QUrl(QStringLiteral("https://example.com/"))});
    auto* fetch = find<QPushButton>(QStringLiteral("fetchButton"));
    EXPECT_FALSE(fetch->isEnabled()); // while fetching
    fetcher.answer(WebsiteColors::Result{extracttest::entries(8), std::nullopt});
    EXPECT_TRUE(fetch->isEnabled());
    // Fatal on purpose: the lines below index the third tile.
    ASSERT_EQ(sheet->tilesForTesting().size(), 8);
    EXPECT_EQ(text(QStringLiteral("webCount")),
              QStringLiteral("8 distinct colors in the page's stylesheets; the most used lead."));

    // The tile is looked up again after the click, so the test doesn't depend on the same widget
    // surviving the change.
    ResultTile* tile = sheet->tilesForTesting()[2];
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_TRUE(sheet->tilesForTesting()[2]->isLeftOutForTesting());
    EXPECT_TRUE(sheet->tilesForTesting()[2]->accessibleName().endsWith(QStringLiteral(", left out")));
    // One of eight is out, and 8 - 1 gives the 7.
    EXPECT_EQ(text(QStringLiteral("resultCount")), QStringLiteral("7 of 8 · click a color to leave it out"));
    screenshot(QStringLiteral("extract-result-left-out.png"));
    QTest::mouseClick(sheet->tilesForTesting()[2], Qt::LeftButton);
    EXPECT_FALSE(sheet->tilesForTesting()[2]->isLeftOutForTesting());

    auto* create = find<QPushButton>(QStringLiteral("createButton"));
    EXPECT_TRUE(create->isEnabled());
    // A click toggles a tile. All eight are in at this point, so one click on each puts them all
    // out.
    for (ResultTile* each : sheet->tilesForTesting())
        each->click();
    EXPECT_FALSE(create->isEnabled());

    // Return in the address fetches and does not create the palette.
    auto* url = find<QLineEdit>(QStringLiteral("urlField"));
    // The same round of clicks brings all eight back in. With a tile in, Create could be pressed
    // again, so Return has a default button it might wrongly reach.
    for (ResultTile* each : sheet->tilesForTesting())
        each->click();
    bool finished = false;
    QObject::connect(sheet.get(), &QDialog::finished, [&] { finished = true; });
    url->setFocus();
    QTest::keyClick(url, Qt::Key_Return);
    // One fetch from opening the sheet and one from Return.
    EXPECT_EQ(fetcher.fetches.size(), 2);
    EXPECT_FALSE(finished);
    // An address of nothing but spaces and a tab counts as empty, so there is nothing to fetch.
    url->clear();
    QTest::keyClicks(url, QStringLiteral(" \t "));
    EXPECT_FALSE(fetch->isEnabled());
}

TEST_F(ExtractSheetTest, TooltipGivesTheShareAndTheNameWhenNamingIsOn) {
    open({.source = Source::website, .url = QUrl(QStringLiteral("https://example.com/"))});
    // The uses are chosen to add up to 100, so that the share can be read off: 34 / (34 + 66) is
    // 34%.
    CSSColorCensus::Entry steel{ColorValue::sRGB8(70, 130, 180), 34, {}};
    CSSColorCensus::Entry other{ColorValue::sRGB8(250, 200, 20), 66, {}};
    // Keeps both colours in the result and in the total the share is taken of.
    sheet->modelForTesting().setIgnoreBackground(false);
    fetcher.answer(WebsiteColors::Result{{other, steel}, std::nullopt});
    // Found by its value and not by its place, so the ranking order doesn't matter: 70, 130, 180
    // is 46, 82, b4 in hexadecimal. The pointer stays null when no tile matches, which the
    // assertion catches.
    ResultTile* tile = nullptr;
    for (ResultTile* each : sheet->tilesForTesting())
        if (each->colour().color.hex() == QStringLiteral("4682b4")) tile = each;
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->hexText(), QStringLiteral("#4682B4"));
    EXPECT_EQ(tile->toolTip(), QStringLiteral("34% of the image"));
    // The tile found above is kept over this click, so switching names on has to change the
    // tooltip of the existing tile.
    find<QAbstractButton>(QStringLiteral("nameColors"))->click();
    EXPECT_EQ(tile->toolTip(), QStringLiteral("34% of the image · steelblue"));
}

TEST_F(ExtractSheetTest, EscapeCancelsAndAbandonsTheFetch) {
    // The fetch is left unanswered, so it is still running when Escape arrives.
    open({.source = Source::website, .url = QUrl(QStringLiteral("https://example.com/"))});
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->isVisible(); }));
    bool finished = false;
    QObject::connect(sheet.get(), &QDialog::finished, [&] { finished = true; });
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_TRUE(finished);
    // The cancel flag is read through the fetcher's own record of the fetch, after the dialog has
    // finished.
    EXPECT_TRUE(*fetcher.fetches[0].cancelled);
}

TEST_F(ExtractSheetTest, EachSourcePanelTakesItsOwnHeight) {
    // A picture shown in the image panel, as after a drop.
    open({.source = Source::image,
          .image = extracttest::bands({Qt::red, Qt::blue}),
          .imageName = QStringLiteral("a.png")});
    // The wait covers the extraction as well, so the panel is measured with its picture in place.
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->isVisible() && settled(); }));
    auto* area = find<QWidget>(QStringLiteral("sourceArea"));
    // The height may take a few turns of the event loop to arrive, so it is polled and not read
    // once.
    ASSERT_TRUE(testing::waitUntil([&] { return area->height() == 200; }));
    sheet->modelForTesting().setSource(Source::website);
    QWidget* website = find<QWidget>(QStringLiteral("websiteArea"));
    // The website panel before a fetch: its field and its explanation, whole.
    const auto fits = [&] {
        // Wrapped text needs more height the narrower it is, so the need is asked for at the width
        // the area really has; the plain size hint serves a panel without that dependence. The
        // area must lie between this need and the image panel's 200, which shows that it neither
        // cuts the text nor keeps the old height.
        const int needed = website->hasHeightForWidth() ? website->heightForWidth(area->width())
                                                        : website->sizeHint().height();
        return area->height() < 200 && area->height() >= needed;
    };
    ASSERT_TRUE(testing::waitUntil(fits)) << area->height();
    // The picture is still in the model, so going back has to restore the full 200.
    sheet->modelForTesting().setSource(Source::image);
    EXPECT_TRUE(testing::waitUntil([&] { return area->height() == 200; })) << area->height();
}

TEST_F(ExtractSheetTest, PasteInTheSheetTakesAnImageAndSwitchesToImage) {
    // Opened on another source, so that the switch to the image can be seen.
    open({.source = Source::website});
    auto* data = new QMimeData;
    data->setImageData(extracttest::bands({Qt::red, Qt::blue}));
    // The clipboard takes ownership of the data, so the test doesn't delete it.
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(sheet.get(), Qt::Key_V, Qt::ControlModifier);
    // Checked right after the key press: the source changes at once, before the picture has been
    // decoded.
    EXPECT_EQ(sheet->modelForTesting().source(), Source::image);
    // The picture is decoded on a pool thread and then extracted.
    ASSERT_TRUE(testing::waitUntil([&] { return settled(); }));
    EXPECT_EQ(sheet->modelForTesting().imageName(), QStringLiteral("Pasted image"));
    EXPECT_EQ(text(QStringLiteral("imageName")), QStringLiteral("Pasted image"));
}

TEST_F(ExtractSheetTest, CameraPanelCapturesOnSpaceAndRetakeBringsANewCamera) {
    open({.source = Source::camera});
    // The panel and its session may come a little after the sheet is shown. The order of the
    // conditions matters, as the session pointer is null before the factory has run.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return sheet->cameraPanelForTesting() && camera && camera->startCalls == 1; }));
    // The double reports a finished start when the test tells it to, so the states before and
    // after can be checked apart.
    camera->finishStart(true);
    EXPECT_EQ(sheet->cameraPanelForTesting()->cameraForTesting().state(), CameraController::State::running);
    // Where a key goes depends on the active window and its focus, so Space is sent once the sheet
    // is active.
    sheet->activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == sheet.get(); }));
    QTest::keyClick(sheet.get(), Qt::Key_Space);
    EXPECT_EQ(camera->captureCalls, 1);
    camera->deliver(extracttest::bands({QColor(240, 160, 30), QColor(30, 30, 40)}, 1280, 720));
    // The name is there as soon as the frame is delivered; the colours follow, hence the wait
    // below.
    EXPECT_EQ(sheet->modelForTesting().imageName(), QStringLiteral("Camera"));
    ASSERT_TRUE(testing::waitUntil([&] { return settled(); }));
    // Once a frame is taken the camera panel is gone, so Retake has to build a new one.
    EXPECT_FALSE(sheet->cameraPanelForTesting());

    // A dropped image (any name but "Camera") does not replace the live camera.
    find<QAbstractButton>(QStringLiteral("retakeButton"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return sheet->cameraPanelForTesting() != nullptr; }));
    // The new session has not been told that its start finished, so "starting" proves that this is
    // a fresh camera and not the one that was running.
    EXPECT_EQ(sheet->cameraPanelForTesting()->cameraForTesting().state(), CameraController::State::starting);
}

TEST_F(ExtractSheetTest, NoCameraSaysSo) {
    // Set before open(), because the factory copies it when the session is made.
    cameraPresent = false;
    open({.source = Source::camera});
    ASSERT_TRUE(testing::waitUntil(
        [&] { return sheet->cameraPanelForTesting() && camera && camera->configureCalls == 1; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("cameraMessage"))->text(), QStringLiteral("No camera found."));
    // The session is configured once and, with no camera found, not started.
    EXPECT_EQ(camera->startCalls, 0);
}

// Each source panel, light and dark, for a person to look at.
TEST_F(ExtractSheetTest, Screenshots) {
    for (const bool dark : {false, true}) {
        // Set before any sheet of this round is built, so that all of them are drawn in the same
        // scheme.
        QApplication::setPalette(dark ? QtAppearance::darkPalette() : QtAppearance::lightPalette());
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");

        open();
        screenshot(QStringLiteral("extract-image-empty-%1.png").arg(scheme));
        sheet.reset();

        open({.source = Source::image,
              .image = extracttest::bands({QColor(231, 76, 60), QColor(241, 196, 15), QColor(46, 204, 113),
                                           QColor(52, 152, 219), QColor(155, 89, 182), QColor(236, 240, 241)},
                                          600, 400),
              .imageName = QStringLiteral("stripes.png")});
        ASSERT_TRUE(testing::waitUntil([&] { return settled(); }));
        sheet->modelForTesting().setNameColors(true);
        // Leaves the last colour out, so the picture shows tiles of both kinds.
        sheet->modelForTesting().toggleExcluded(sheet->modelForTesting().extracted().back().color.hex());
        screenshot(QStringLiteral("extract-image-%1.png").arg(scheme));
        sheet.reset();

        open({.source = Source::camera});
        ASSERT_TRUE(testing::waitUntil(
            [&] { return sheet->cameraPanelForTesting() && camera && camera->startCalls == 1; }));
        camera->finishStart(true);
        // Gives the live view something to show. The callback is called only if it has been set.
        if (camera->onFrame)
            camera->onFrame(extracttest::bands(
                {QColor(20, 60, 90), QColor(200, 120, 40), QColor(240, 230, 210)}, 1280, 720));
        screenshot(QStringLiteral("extract-camera-%1.png").arg(scheme));
        sheet.reset();

        // Turned off for this one sheet and back on below, since the next round of the loop needs
        // a camera again.
        cameraPresent = false;
        open({.source = Source::camera});
        ASSERT_TRUE(testing::waitUntil([&] { return camera && camera->configureCalls == 1; }));
        screenshot(QStringLiteral("extract-camera-none-%1.png").arg(scheme));
        cameraPresent = true;
        sheet.reset();

        open({.source = Source::website});
        screenshot(QStringLiteral("extract-website-empty-%1.png").arg(scheme));
        sheet.reset();

        open({.source = Source::website, .url = QUrl(QStringLiteral("https://www.example.com/"))});
        fetcher.answer(WebsiteColors::Result{
            extracttest::entries(14),
            extracttest::bands({Qt::white, QColor(30, 30, 30), QColor(0, 120, 215)}, 1280, 800)});
        screenshot(QStringLiteral("extract-website-%1.png").arg(scheme));
        find<QAbstractButton>(QStringLiteral("webTab1"))->click();
        // The Rendered tab takes its colours from the page's screenshot, which has to be extracted
        // first.
        ASSERT_TRUE(testing::waitUntil([&] { return settled(); }));
        screenshot(QStringLiteral("extract-website-rendered-%1.png").arg(scheme));
        sheet.reset();
    }
}

// Light and dark, measured: the sheet keeps one width whichever source and
// website view is shown (the source tabs stay put), the chosen source stands
// out, "Name colors" and every other box can be seen, and no text runs past
// its widget.
// An address too long to show whole: the sheet keeps its width, and a host
// longer than a host name can be is refused in words.
TEST_F(ExtractSheetTest, ALongAddressLeavesTheSheetItsWidth) {
    QString host;
    // Each round adds 64 characters, a label of 63 letters and a dot. 763 rounds give 48832, the
    // first multiple of 64 to reach 48799, and the cut then leaves 762 whole labels and 31
    // letters, with no dot at the end. No label is longer than the 63 that DNS allows, so it is
    // the whole host that is too long.
    while (host.size() < 48799)
        host += QString(63, u'a') + u'.';
    host.truncate(48799);
    open({.source = Source::website, .url = QUrl(QStringLiteral("http://") + host + u'/')});
    screenshot(QStringLiteral("extract-long-host.png"));
    // The host is refused before anything is asked of the network.
    EXPECT_TRUE(fetcher.fetches.isEmpty());
    EXPECT_EQ(text(QStringLiteral("extractError")), ExtractSheetModel::hostTooLong);
    // Measured after the screenshot, which has fitted the sheet to its contents, so text that
    // pushed the sheet wider would show here.
    EXPECT_EQ(sheet->width(), ExtractSheet::sheetWidth);

    // A failure that quotes a long address in its text.
    open({.source = Source::website,
          .url = QUrl(QStringLiteral("https://example.com/") + QString(5000, u'p'))});
    // The 5000 letters have no space to break at, so an ordinary wrapping label would ask for
    // their full width.
    fetcher.answer(WebsiteColors::FetchError{QStringLiteral("Could not fetch https://example.com/") +
                                             QString(5000, u'p') + QStringLiteral(": no answer.")});
    screenshot(QStringLiteral("extract-long-error.png"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("extractError"))->isVisible());
    EXPECT_EQ(sheet->width(), ExtractSheet::sheetWidth);
}

TEST_F(ExtractSheetTest, KeepsItsWidthAndItsControlsCanBeSeen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(testing::schemeName(scheme).toStdString());
        // Chosen before the sheet is built, so that its widgets are made under the looks being
        // measured.
        testing::useLooks(scheme);
        open({.source = Source::website, .url = QUrl(QStringLiteral("https://www.example.com/"))});
        // With stylesheets left out, one of them at a long address.
        WebsiteColors::Result result{
            extracttest::entries(14),
            extracttest::bands({Qt::white, QColor(30, 30, 30), QColor(0, 120, 215)}, 1280, 800)};
        using Why = WebsiteColors::LeftOutSheet::Why;
        // Four stylesheets with four different reasons, so the list is long as well as wide; the
        // run of 150 letters offers no place to break a line.
        result.leftOutSheets = {{QUrl(QStringLiteral("https://www.example.com/assets/") +
                                      QString(150, QLatin1Char('b')) + QStringLiteral("/site.css")),
                                 Why::unreadable},
                                {QUrl(QStringLiteral("https://www.example.com/print.css")), Why::cutOff},
                                {QUrl(QStringLiteral("https://cdn.example.com/fonts.css")), Why::timedOut},
                                {QUrl(QStringLiteral("https://cdn.example.com/icons.css")), Why::noAnswer}};
        fetcher.answer(result);
        EXPECT_TRUE(find<QLabel>(QStringLiteral("webUnreadableSheets"))->isVisible());
        // Checks one view and returns the sheet's width with the left edge of the first source
        // tab. Comparing such pairs between views shows that neither the width nor the tabs have
        // moved.
        const auto measured = [&](const QString& view) {
            screenshot(QStringLiteral("looks-extract-%1-%2.png").arg(view, testing::schemeName(scheme)));
            // Grabbed after the screenshot helper has settled the layout, as the checks below
            // compare widget positions with the pixels of this image.
            const QImage image = sheet->grab().toImage();
            // The helpers return lists of faults, so the comparison is with empty text and a
            // failure prints the faults themselves.
            EXPECT_EQ(testing::lines(testing::faintIndicators(sheet.get(), image)), "") << view.toStdString();
            EXPECT_EQ(testing::lines(testing::textsPastTheirWidget(sheet.get())), "") << view.toStdString();
            QList<QAbstractButton*> sources;
            for (int i = 0; i < 3; ++i)
                sources.append(find<QAbstractButton>(QStringLiteral("source%1").arg(i)));
            EXPECT_GE(testing::chosenSegmentContrast(sheet.get(), image, sources), 2.0) << view.toStdString();
            // Taken in the sheet's own coordinates, so where the window lies on the screen doesn't
            // count.
            return std::pair(sheet->width(), sources[0]->mapTo(sheet.get(), QPoint(0, 0)).x());
        };
        // The reference for the views that follow. Its width alone is held against the fixed sheet
        // width; the others are compared with it.
        const auto stylesheet = measured(QStringLiteral("stylesheet"));
        EXPECT_EQ(stylesheet.first, ExtractSheet::sheetWidth);
        find<QAbstractButton>(QStringLiteral("webTab1"))->click();
        ASSERT_TRUE(testing::waitUntil([&] { return settled(); }));
        EXPECT_EQ(measured(QStringLiteral("rendered")), stylesheet);
        find<QAbstractButton>(QStringLiteral("source0"))->click();
        EXPECT_EQ(measured(QStringLiteral("image")), stylesheet);
        sheet.reset();

        // A picture with a long file name, named colours on.
        open({.source = Source::image,
              .image = extracttest::bands({QColor(231, 76, 60), QColor(46, 204, 113), QColor(52, 152, 219)}),
              .imageName = QStringLiteral("Screenshot of the marketing site's print stylesheet and email "
                                          "templates, second version.png")});
        ASSERT_TRUE(testing::waitUntil([&] { return settled(); }));
        sheet->modelForTesting().setNameColors(true);
        EXPECT_EQ(measured(QStringLiteral("image-long-name")), stylesheet);
        sheet.reset();
    }
}

// Walked with Tab from its first control round and back, on the image source
// with a proposal and on the website source with a fetched page: every
// control is a stop, each stop (the choosers' segments, the result tiles
// and the default button among them) shows that it holds the focus, and the
// stops come in reading order.
TEST_F(ExtractSheetTest, EveryControlIsATabStopWithItsFocusMark) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    // The program's own style, which draws the focus mark.
    testing::useLooks(ColorScheme::light);
    // The flag says whether the case needs an answer from the fake fetcher to have any colours;
    // the image case brings its own picture.
    const struct {
        const char* name;
        ExtractRequest request;
        bool fetched;
    } cases[] = {
        {"image",
         {.source = Source::image,
          .image = extracttest::bands({Qt::red, Qt::blue}),
          .imageName = QStringLiteral("a.png")},
         false},
        {"website",
         {.source = Source::website, .url = QUrl(QStringLiteral("https://www.example.com/"))},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.request);
        if (c.fetched)
            fetcher.answer(WebsiteColors::Result{
                extracttest::entries(6), extracttest::bands({Qt::white, QColor(0, 120, 215)}, 1280, 800)});
        // Result tiles exist only once there are colours, and the walk is meant to include them.
        ASSERT_TRUE(testing::waitUntil([&] { return sheet->isVisible() && settled(); }));
        sheet->activateWindow();
        ASSERT_TRUE(testing::waitUntil([&] { return sheet->isActiveWindow(); }));
        // Puts the focus on a first control, from which the walk starts. Qt reports a focus widget
        // for the active window only, hence the wait above.
        QTest::keyClick(sheet.get(), Qt::Key_Tab);
        ASSERT_TRUE(QApplication::focusWidget());
        const auto stops =
            testing::walkTabStops(sheet.get(), QStringLiteral("focus-extract-%1").arg(QLatin1String(c.name)));
        // Collected for the failure messages, which then show the order of the stops.
        QStringList names;
        for (const auto& stop : stops)
            names << stop.name;
        // Compares the stops with the controls that can be operated, so a control added to the
        // sheet without a place in the Tab order fails here.
        EXPECT_EQ(testing::lines(testing::tabWalkFaults(stops, testing::actionableControls(sheet.get()))), "")
            << "stops: " << testing::lines(names);
        // In reading order: the result tiles before the name field and "Create Palette".
        EXPECT_EQ(testing::lines(testing::outOfReadingOrder(stops, sheet.get())), "")
            << "stops: " << testing::lines(names);
        sheet.reset();
    }
}

// Without a screenshot the Rendered tab says why, when the reason is known.
TEST_F(ExtractSheetTest, TheRenderedTabSaysWhyThereIsNoScreenshot) {
    using Failure = PageSnapshot::Failure;
    // The wording is written out in full here, while the tests with the real helper take it from
    // the model. A changed sentence therefore has to be changed in this table.
    const struct {
        Failure failure;
        QString text;
    } cases[] = {
        {Failure::unknown, QStringLiteral("No screenshot was produced.")},
        {Failure::sandboxAsRoot,
         QStringLiteral("No screenshot was produced: the page renderer needs its sandbox, "
                        "which can't run as the root user.")},
        {Failure::engineDidNotStart,
         QStringLiteral("No screenshot was produced: the page renderer couldn't start.")},
        {Failure::tooMuchMemory,
         QStringLiteral(
             "No screenshot was produced: the page needed more memory than a page image may take.")},
        {Failure::timedOut, QStringLiteral("No screenshot was produced: the page took too long to load.")},
        {Failure::unguarded,
         QStringLiteral("No screenshot was produced: this computer's setup (a preloaded library or a "
                        "proxy) let the renderer bypass its safety checks.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        open({.source = Source::website, .url = QUrl(QStringLiteral("https://example.com/"))});
        // Colours without a screenshot, together with the reason for its absence.
        fetcher.answer(WebsiteColors::Result{extracttest::entries(6), std::nullopt, c.failure});
        find<QAbstractButton>(QStringLiteral("webTab1"))->click();
        EXPECT_TRUE(find<QLabel>(QStringLiteral("webNoSnapshot"))->isVisible());
        EXPECT_EQ(text(QStringLiteral("webNoSnapshot")), c.text);
        if (c.failure == Failure::unguarded)
            screenshot(QStringLiteral("extract-website-rendered-unguarded.png"));
        // A new fetch forgets the old reason.
        sheet->modelForTesting().fetchWebsite();
        // This answer names no reason, so the text has to return to the plain sentence, the same
        // one that an unknown failure gives.
        fetcher.answer(WebsiteColors::Result{extracttest::entries(6), std::nullopt});
        EXPECT_EQ(text(QStringLiteral("webNoSnapshot")), QStringLiteral("No screenshot was produced."));
        sheet.reset();
    }
}

// The sheet on a website through the real fetch and snapshot helper, until
// the fetch has ended.
class ExtractSheetWithHelperTest : public ExtractSheetTest {
protected:
    // The helper is looked for beside the test program. Skipping comes before the base set-up, so
    // no state is made for a test that will not run.
    void SetUp() override {
        helper = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessik-snapshot"));
        if (!QFile::exists(helper)) GTEST_SKIP() << "built without Qt WebEngine";
        ExtractSheetTest::SetUp();
    }
    // Opens a sheet that fetches the address for real and waits up to 90 seconds. True means that
    // the work has ended, not that it succeeded, so callers look at the colours and the error
    // themselves.
    bool fetched(const QUrl& url) {
        snapshots = std::make_unique<PageSnapshotProcess>(helper);
        // Holds plain pointers to the shared HTTP service and to the helper process just made, so
        // both have to outlast the fetch.
        services = {&NetworkServices::shared().http(), snapshots.get(), {}};
        const WebsiteFetcher realFetcher = [this](const QUrl& address, WebsiteFetchCompletion done) {
            return WebsiteColors::fetchWith(address, std::move(done), services, {});
        };
        // Built here and not by open(), which would hand it the fake fetcher.
        sheet = std::make_unique<ExtractSheet>(
            *state, realFetcher, ExtractRequest{.source = Source::website, .url = url}, [](const Palette&) {},
            nullptr);
        sheet->show();
        return testing::waitUntil([&] { return !sheet->modelForTesting().working(); }, 90000);
    }

    QString helper;
    // Members of this class are destroyed before those of the base, where the sheet lives. The
    // sheet must therefore be reset first, as TearDown and the tests here do.
    std::unique_ptr<PageSnapshotProcess> snapshots;
    WebsiteColors::Services services;
};

// The helper kept from starting its engine: the reason travels from the
// helper's end to the tab.
TEST_F(ExtractSheetWithHelperTest, TheHelpersReasonReachesTheRenderedTab) {
    // Any path gets the same page. Its colours stand in a style block, so they can be found
    // without the page being rendered.
    testing::LocalHTTPServer site([](const QByteArray&) {
        return testing::LocalHTTPServer::response(
            200, "OK", "<style>h1{color:#e63946}p{color:#1d3557;background:#a8dadc}</style><h1>Colours</h1>");
    });
    // Root keeps the sandbox on and learns why; anyone else finds no engine process.
    const bool root = ::geteuid() == 0;
    const char* variable = root ? "QTWEBENGINE_DISABLE_SANDBOX" : "QTWEBENGINEPROCESS_PATH";
    // Remembered apart from the value, because qgetenv() gives an empty result both for an empty
    // variable and for one that isn't set.
    const bool wasSet = qEnvironmentVariableIsSet(variable);
    const QByteArray before = qgetenv(variable);
    if (root)
        qunsetenv(variable);
    else
        qputenv(variable, "/nonexistent/QtWebEngineProcess");
    // The environment is altered for this call alone. It is restored before the first assertion
    // that can leave the test, so a failure here doesn't carry over to later tests.
    const bool ended = fetched(site.url("/page"));
    if (wasSet)
        qputenv(variable, before);
    else
        qunsetenv(variable);
    ASSERT_TRUE(ended);
    // The colours must be there although the screenshot failed; if they are missing, the sheet's
    // own error is printed.
    ASSERT_FALSE(sheet->modelForTesting().webColors().empty())
        << sheet->modelForTesting().error().value_or(QString()).toStdString();
    EXPECT_FALSE(sheet->modelForTesting().webSnapshot());
    find<QAbstractButton>(QStringLiteral("webTab1"))->click();
    // The sentence is taken from the model, so this checks that the right reason arrived and not
    // how it is worded.
    EXPECT_EQ(text(QStringLiteral("webNoSnapshot")),
              ExtractSheetModel::noScreenshotText(root ? PageSnapshot::Failure::sandboxAsRoot
                                                       : PageSnapshot::Failure::engineDidNotStart));
    screenshot(QStringLiteral("extract-website-no-screenshot.png"));
    // Done here and not left to TearDown, so that the sheet is gone before the local server, which
    // ends with this function.
    sheet.reset();
}

// A page whose script fills gigabytes is ended at the helper's memory
// ceiling: the Rendered tab says the page needed too much memory, and the
// colours of its style block are still offered.
TEST_F(ExtractSheetWithHelperTest, APageStoppedByTheMemoryCeilingSaysSoAndKeepsItsColours) {
    // The web engine's sandbox cannot start as root, which CI runs as;
    // only the tests turn it off.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The loop makes 3072 / 64 = 48 arrays of 64 MiB, 3 GiB in all. Filling them makes the memory
    // really used and not just reserved, and the list keeps the garbage collector from giving it
    // back.
    testing::LocalHTTPServer site([](const QByteArray&) {
        return testing::LocalHTTPServer::response(
            200, "OK",
            "<style>h1{color:#e63946}p{color:#1d3557;background:#a8dadc}</style><h1>Colours</h1><script>"
            "const kept = [];"
            "for (let mib = 64; mib <= 3072; mib += 64) kept.push(new Uint8Array(64 << 20).fill(1));"
            "</script>");
    });
    const bool ended = fetched(site.url("/page"));
    // Removed before the first assertion, so that a failure can't leave the sandbox off for other
    // tests.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    ASSERT_TRUE(ended);
    EXPECT_FALSE(sheet->modelForTesting().webSnapshot());
    EXPECT_EQ(sheet->modelForTesting().webTab(), ExtractSheetModel::WebTab::stylesheet);
    // The end of the fetch doesn't promise colours yet, so the extraction is waited for as well.
    ASSERT_TRUE(testing::waitUntil([&] { return settled(); }));
    QStringList offered;
    for (const auto& colour : sheet->modelForTesting().extracted())
        offered << colour.color.hex();
    // The two text colours are required; the background colour of the paragraph is not, so it may
    // be missing from the proposal.
    EXPECT_TRUE(offered.contains(QStringLiteral("e63946")) && offered.contains(QStringLiteral("1d3557")))
        << offered.join(QLatin1Char(' ')).toStdString();
    find<QAbstractButton>(QStringLiteral("webTab1"))->click();
    EXPECT_EQ(text(QStringLiteral("webNoSnapshot")),
              ExtractSheetModel::noScreenshotText(PageSnapshot::Failure::tooMuchMemory));
    screenshot(QStringLiteral("extract-website-too-much-memory.png"));
    sheet.reset();
}

// The test runs outside any event loop, where processEvents() leaves
// deferred deletions alone: deliver them as the return to the main loop would.
template <class T> bool deletedAfterwards(const QPointer<T>& watched) {
    // Deferred deletions are delivered again at each poll, for every object that has one pending.
    // The result is false if the watched object is still alive when the wait runs out.
    return testing::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    });
}

// The open panel runs its own event loop, in which a new request may close
// this sheet and ask for its deletion (the library window does so): the
// sheet outlives the panel, takes no picture from it, and goes afterwards.
TEST_F(ExtractSheetTest, SheetClosedWhileChooseIsOpenGoesOnlyAfterThePanel) {
    const QString path = dir.filePath(QStringLiteral("leaves.png"));
    ASSERT_TRUE(extracttest::bands({QColor(200, 120, 20), QColor(90, 40, 10)}).save(path, "PNG"));
    // A bare pointer, because the sheet is deleted through deleteLater(); an owning pointer would
    // delete it a second time.
    auto* closing = new ExtractSheet(
        *state, fetcher.fetcher(), {.source = Source::image}, [](const Palette&) {}, nullptr);
    closing->show();
    // Turns null by itself when the sheet is destroyed, so it can be asked at any time.
    QPointer<ExtractSheet> watched(closing);
    dialogs.nextFiles = {QUrl::fromLocalFile(path)};
    bool keptThroughout = false;
    // Runs while the choosing click below is still on the stack, in the place of whatever happens
    // during the panel's event loop.
    dialogs.whileOpen = [&] {
        watched->close();
        watched->deleteLater();
        QCoreApplication::processEvents();
        // Delivers the pending deletion by force. A sheet that is not held back would be destroyed
        // right here, under the click that is still running in it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        keptThroughout = !watched.isNull();
    };
    // Returns after the panel has closed, so the callback above has run by the next line.
    closing->findChild<QPushButton*>(QStringLiteral("chooseEmpty"))->click();
    // The callback refers to local variables, so it is cleared as soon as it has served.
    dialogs.whileOpen = nullptr;
    EXPECT_TRUE(keptThroughout);
    // Fatal, because the next line reads through the pointer.
    ASSERT_TRUE(watched);
    EXPECT_TRUE(watched->modelForTesting().imageName().isEmpty()); // the closed sheet took nothing
    EXPECT_TRUE(deletedAfterwards(watched));

    // Deleted outright while the panel is open: nothing runs on it afterwards.
    closing = new ExtractSheet(
        *state, fetcher.fetcher(), {.source = Source::image}, [](const Palette&) {}, nullptr);
    closing->show();
    watched = closing;
    // Nothing can hold back a direct delete, so the code that continues after the panel has to
    // notice that its sheet is gone. A use of the dead sheet would show as a crash or a sanitizer
    // report during the click.
    dialogs.whileOpen = [&] { delete watched.data(); };
    closing->findChild<QPushButton*>(QStringLiteral("chooseEmpty"))->click();
    dialogs.whileOpen = nullptr;
    EXPECT_TRUE(watched.isNull());
}

} // namespace
} // namespace tessik
