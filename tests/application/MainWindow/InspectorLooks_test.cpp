// The inspector and the Design System page as a person sees them, light and
// dark, measured in the rendered widgets: the name field's placeholder
// stands out at least 3:1 from its ground, the chosen edit mode and hue
// count stand out from the other segments, and no text runs past its widget.
#include "MainWindow/Generators/DesignSystemPage.h"
#include "MainWindow/Inspector/ColorEditor.h"
#include "MainWindow/Inspector/SwatchInspector.h"
#include "MainWindowSupport.h"
#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/Legibility.h"
#include "support/WaitUntil.h"

#include <QButtonGroup>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// The scheme is part of the file name, so the light and the dark run of a test do not overwrite
// each other's picture.
QString artifact(const QString& view, ColorScheme scheme) {
    return testing::artifactPath(QStringLiteral("looks-%1-%2.png").arg(view, testing::schemeName(scheme)));
}

// Prepares a library with one unnamed swatch in a palette with a very long name. The test builds
// the inspector in the opposite scheme and applies its own scheme once the window is on screen, so
// colours fixed at construction would show up in the measurements.
class InspectorLooks : public appstatetest::AppStateTest, public ::testing::WithParamInterface<ColorScheme> {
protected:
    // Both ids are chosen up front, so the test can look the palette up again after SetUp has
    // inserted it.
    QUuid paletteID = QUuid::createUuid();
    QUuid swatchID = QUuid::createUuid();
    std::unique_ptr<QWidget> window;

    void SetUp() override {
        // Built in the other appearance and then switched, as a person does.
        testing::useLooks(GetParam() == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark);
        AppStateTest::SetUp();
        const QDateTime at = clock.now();
        // An unnamed swatch (its name field shows the placeholder) in a
        // palette whose long name the path under the field must shorten.
        library->insert(
            Palette(paletteID,
                    QStringLiteral("Design tokens for the marketing site, print stylesheet and email "
                                   "templates, second version"),
                    QString(), {Swatch(swatchID, ColorValue::sRGB8(40, 120, 200), QString(), QString(), at)},
                    {}, at, at),
            QStringLiteral("Add"));
        makeState();
    }
    void TearDown() override {
        // The inspector in this window was built on the state, so it goes before the base fixture
        // is torn down.
        window.reset();
        AppStateTest::TearDown();
        // The appearance belongs to the whole application, so a dark run must not leave it to the
        // tests that follow.
        QtAppearance().apply(ColorScheme::light);
    }
};

TEST_P(InspectorLooks, PlaceholderAndChosenEditModeStandOut) {
    // The checks measure pixels of a window that is really exposed, so they run on X only and are
    // skipped on other platforms.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    window = std::make_unique<QWidget>();
    // A bare widget as the host, filling its own background so that the picture has a ground to
    // measure against.
    window->setAutoFillBackground(true);
    window->resize(300, 700);
    // The window is the parent and owns the inspector, so resetting the window deletes both.
    auto* inspector =
        new SwatchInspector(*state, library->palette(paletteID)->swatches[0], paletteID, window.get());
    inspector->resize(window->size());
    window->show();
    // The native handle is null until the window has been created, so it is tested before it is
    // asked about exposure.
    ASSERT_TRUE(
        testing::waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    inspector->editorForTesting()->setMode(EditorChannels::Mode::hsb);
    testing::nextEventLoopPass();
    // The switch to the tested scheme comes only now, with the widgets shown and settled. The pass
    // of the event loop after it lets them take the new colours before the picture is taken.
    QtAppearance().apply(GetParam());
    testing::nextEventLoopPass();
    const QImage image = window->grab().toImage();
    image.save(artifact(QStringLiteral("inspector"), GetParam()));

    InlineField* name = inspector->nameField();
    // The placeholder is drawn only while the field is empty. With a name in it, the contrast
    // below would be measured on the wrong text.
    ASSERT_TRUE(name->text().isEmpty());
    EXPECT_EQ(name->placeholderText(), QStringLiteral("Untitled"));
    const QRect field = testing::rectIn(window.get(), name, name->rect());
    // The ground inside the field, left of where the text starts.
    const QColor ground = testing::pixel(image, QPoint(field.left() + 2, field.center().y()));
    // Only the strip with the placeholder: it starts 4 pixels in, is 8 wider than the text and
    // leaves out 2 pixels at the top and bottom, so the field's edges are not taken for ink. A
    // text 60 pixels wide gives a strip from 4 to 72.
    const QRect text = testing::rectIn(
        window.get(), name,
        QRect(4, 2, name->fontMetrics().horizontalAdvance(name->placeholderText()) + 8, name->height() - 4));
    EXPECT_GE(testing::inkContrast(image, text, ground), 3.0);

    auto* modes = inspector->editorForTesting()->findChild<QButtonGroup*>();
    ASSERT_TRUE(modes);
    // The button ids are the mode values, so this makes sure that the segment measured next is the
    // one set above.
    ASSERT_EQ(modes->checkedId(), int(EditorChannels::Mode::hsb));
    EXPECT_GE(testing::chosenSegmentContrast(window.get(), image, modes->buttons()), 2.0);
    // Both checks collect what they find and join it into one text. Empty means nothing was found,
    // and a failure prints the offenders.
    EXPECT_EQ(testing::lines(testing::faintIndicators(window.get(), image)), "");
    EXPECT_EQ(testing::lines(testing::textsPastTheirWidget(inspector)), "");
}

INSTANTIATE_TEST_SUITE_P(Appearances, InspectorLooks,
                         ::testing::Values(ColorScheme::light, ColorScheme::dark),
                         [](const auto& info) { return testing::schemeName(info.param).toStdString(); });

class DesignSystemLooks : public mainwindowtest::WindowTest,
                          public ::testing::WithParamInterface<ColorScheme> {
protected:
    void SetUp() override {
        // Set before the base fixture's SetUp, so here the window is built in the tested scheme
        // from the start and not switched to it.
        testing::useLooks(GetParam());
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        QtAppearance().apply(ColorScheme::light);
    }
};

TEST_P(DesignSystemLooks, ChosenHueCountStandsOut) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    open().show(MainWindowRoute::system());
    ASSERT_TRUE(shownAndExposed());
    // A fixed size keeps the layout, and so the text widths, the same from run to run.
    ASSERT_TRUE(place(QRect(available().topLeft() + QPoint(20, 20), QSize(1040, 760))));
    model().setSystemSeeds({appstatetest::srgb8(13, 117, 238), appstatetest::srgb8(220, 38, 38)});
    DesignSystemPage* page = nullptr;
    // The lambda stores what it finds in page, so once the wait has succeeded the pointer is set
    // and the page is visible.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return (page = window().findChild<DesignSystemPage*>()) && page->isVisible(); }));
    testing::nextEventLoopPass();
    const QImage image = window().grab().toImage();
    image.save(artifact(QStringLiteral("design-system"), GetParam()));

    // The button ids are the hue counts themselves. The test never picks one, so 12 has to be
    // chosen already when the page appears; a different default fails here.
    ASSERT_TRUE(page->huesForTesting()->button(12)->isChecked());
    EXPECT_GE(testing::chosenSegmentContrast(&window(), image, page->huesForTesting()->buttons()), 2.0);
    EXPECT_EQ(testing::lines(testing::faintIndicators(&window(), image)), "");
    EXPECT_EQ(testing::lines(testing::textsPastTheirWidget(page)), "");
}

// This covers every test of the fixture, including the one defined below it.
INSTANTIATE_TEST_SUITE_P(Appearances, DesignSystemLooks,
                         ::testing::Values(ColorScheme::light, ColorScheme::dark),
                         [](const auto& info) { return testing::schemeName(info.param).toStdString(); });

// Long palette and swatch names on the palette page, in the sidebar and the
// toolbar: each is shortened or wrapped, none runs past its widget.
TEST_P(DesignSystemLooks, LongNamesStayInsideTheirWidgets) {
    // The same long text serves as name and as the second text of both the palette and its first
    // swatch, so each place that shows one of them is put under strain.
    const QString longName =
        QStringLiteral("Design tokens for the marketing site, print stylesheet and email "
                       "templates, second version");
    const QDateTime at = clock.now();
    const QUuid id = QUuid::createUuid();
    library->insert(
        Palette(id, longName, longName,
                {Swatch(QUuid::createUuid(), appstatetest::srgb8(13, 117, 238), longName, longName, at),
                 Swatch(QUuid::createUuid(), appstatetest::srgb8(220, 38, 38), QString(), QString(), at)},
                {}, at, at),
        QStringLiteral("Add"));
    open().show(MainWindowRoute::palette(id));
    ASSERT_TRUE(shownAndExposed());
    ASSERT_TRUE(place(QRect(available().topLeft() + QPoint(20, 20), QSize(1040, 760))));
    testing::nextEventLoopPass();
    const QImage image = window().grab().toImage();
    image.save(artifact(QStringLiteral("palette-long-names"), GetParam()));
    // The whole window is searched here, not one page, because the names also appear in the
    // sidebar and the toolbar.
    EXPECT_EQ(testing::lines(testing::textsPastTheirWidget(&window())), "");
    EXPECT_EQ(testing::lines(testing::faintIndicators(&window(), image)), "");
}

} // namespace
} // namespace tessik
