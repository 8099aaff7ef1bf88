#include "MainWindow/Swatches/SwatchGrid.h"

#include "Formats/ColorFormat.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Swatches/SwatchCell.h"
#include "MainWindow/Swatches/SwatchDrag.h"
#include "MainWindow/Swatches/SwatchDragStarter.h"
#include "MainWindow/Swatches/SwatchGridPaint.h"
#include "MainWindow/Swatches/SwatchGridSelection.h"
#include "MainWindow/Swatches/SwatchGridTiles.h"
#include "MainWindow/Swatches/SwatchSelection.h"
#include "MainWindow/Swatches/SwatchTileDrop.h"
#include "Views/ElisionCache.h"
#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace tessik {
namespace {

class RecordingDragStarter final : public SwatchDragStarter {
public:
    std::optional<SwatchDrag> drag;
    QPixmap preview;
    void start(QWidget*, const SwatchDrag& started, const QPixmap& picture, const QPoint&) override {
        drag = started;
        preview = picture;
    }
};

TEST(SwatchCellTest, UnnamedSwatchesShowTheirHexAndTheBadgeAllowsRoundingSlack) {
    Swatch unnamed(QUuid::createUuid(), ColorValue::sRGB8(13, 117, 238), {}, {}, {});
    EXPECT_EQ(SwatchCell::caption(unnamed), "#0D75EE");
    unnamed.name = QStringLiteral("Sky");
    EXPECT_EQ(SwatchCell::caption(unnamed), "Sky");

    const struct {
        double r;
        bool outside;
    } cases[] = {
        {1.0000005, false}, {1.0000011, true}, {-0.0000009, false}, {-0.0000011, true}, {0.5, false}};
    for (const auto& c : cases)
        EXPECT_EQ(SwatchCell::outOfGamut(ColorValue::sRGB(c.r, 0.5, 0.5)), c.outside) << c.r;
    EXPECT_TRUE(SwatchCell::outOfGamut(ColorValue::displayP3(0, 1, 0)));
}

class SwatchGridTest : public appstatetest::AppStateTest {
protected:
    std::unique_ptr<MainWindowModel> model;
    std::unique_ptr<SwatchSelection> logic;
    std::unique_ptr<SwatchGridSelection> selection;
    std::unique_ptr<SwatchGrid> grid;
    RecordingDragStarter starter;
    Palette root;
    QList<QUuid> own;   // the page palette's six swatches
    QList<QUuid> child; // the sub-palette's three

    void SetUp() override {
        AppStateTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        makeState();
        model = std::make_unique<MainWindowModel>(defaults);
        logic = std::make_unique<SwatchSelection>(*state, *model);
        selection = gridSelection(*logic, *model);

        const QDateTime at = clock.now();
        QList<Swatch> swatches;
        const QStringList names{"Ink", "Sky", "", "Leaf", "Sun", "Rose"};
        for (int i = 0; i < 6; ++i)
            swatches.append(
                Swatch(QUuid::createUuid(), ColorValue::sRGB8(40 * i, 120, 255 - 40 * i), names[i], {}, at));
        // An unnamed Display P3 green lies outside sRGB: captioned by its hex, with the badge.
        swatches[2].color = ColorValue::displayP3(0.1, 0.9, 0.2);
        QList<Swatch> inner;
        for (int i = 0; i < 3; ++i)
            inner.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(250, 60 * i, 80),
                                QStringLiteral("Warm %1").arg(i + 1), {}, at));
        const Palette sub(QUuid::createUuid(), QStringLiteral("Warm"), {}, inner, {}, at, at);
        root = Palette(QUuid::createUuid(), QStringLiteral("Brand"), {}, swatches, {sub}, at, at);
        library->insert(root, QStringLiteral("Add"));
        for (const Swatch& s : swatches)
            own.append(s.id);
        for (const Swatch& s : inner)
            child.append(s.id);
        testing::nextEventLoopPass();

        grid = std::make_unique<SwatchGrid>(*state, *model, *selection);
        grid->setDragStarterForTesting(&starter);
        QObject::connect(library.get(), &Library::palettesChanged, grid.get(), [this] { reload(); });
        reload();
        grid->resize(740, 460);
        grid->show();
        ASSERT_TRUE(
            testing::waitUntil([this] { return grid->windowHandle() && grid->windowHandle()->isExposed(); }));
        // Focus follows the active window; another test's window may still hold it.
        grid->activateWindow();
        testing::waitUntil([this] { return grid->isActiveWindow(); });
    }
    void TearDown() override {
        grid.reset();
        selection.reset();
        logic.reset();
        model.reset();
        AppStateTest::TearDown();
    }

    void reload() {
        if (const auto palette = library->palette(root.id)) grid->setPalette(*palette);
    }
    QPoint center(const QUuid& id) { return grid->tileInViewportForTesting(id)->center().toPoint(); }
    void mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
        QCoreApplication::sendEvent(grid->viewport(), &event);
    }
    void click(const QUuid& id, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, center(id), modifiers);
        mouse(QEvent::MouseButtonRelease, center(id), modifiers);
        testing::nextEventLoopPass();
    }
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(grid.get(), &event);
        testing::nextEventLoopPass();
        return event.isAccepted();
    }
    QSet<QUuid> selected() const { return model->selectedSwatchIDs(); }
    QList<QUuid> ownOrder() const {
        QList<QUuid> ids;
        const auto palette = library->palette(root.id);
        for (const Swatch& s : palette->swatches)
            ids.append(s.id);
        return ids;
    }
    QString undoName() { return library->undoManager().undoActionName(); }
};

// An imported stylesheet's custom properties all start "--color-": their
// captions keep where they differ in sight, and a tile tells its whole name
// on hover (its caption, being short, needs none).
TEST_F(SwatchGridTest, CaptionsThatStartAlikeAreToldApartAndWholeOnHover) {
    const QStringList names{"--color-cyan-500",  "--color-cyan-600", "--color-coral-500",
                            "--color-slate-950", "--color-sky-100",  "Sun"};
    library->updatePalette(root.id, QStringLiteral("Rename"), std::nullopt, [&](Palette& palette) {
        for (qsizetype i = 0; i < palette.swatches.size(); ++i)
            palette.swatches.mutableAt(i).name = names[i];
    });
    testing::nextEventLoopPass();
    const SwatchGridSection& section = grid->sections().first();
    QSet<QString> shown;
    for (qsizetype i = 0; i < section.swatches.size(); ++i) {
        const Swatch& swatch = section.swatches[i];
        const QRectF caption = grid->gridLayoutForTesting().captionRect(0, i);
        const QString text =
            SwatchCell::layOutCaption(swatch.name, caption.width(), section.captionApart(i, caption.width()))
                .text;
        shown.insert(text);
        if (swatch.name.startsWith(QStringLiteral("--"))) {
            EXPECT_NE(text, swatch.name) << "room for the whole of " << swatch.name.toStdString();
            EXPECT_TRUE(text.contains(swatch.name.section(u'-', 3, 3))) << text.toStdString();
        }

        const QPoint at = center(swatch.id);
        QHelpEvent hover(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &hover);
        if (text == swatch.name) {
            EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == swatch.name);
        } else {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), swatch.name);
        }
        QToolTip::hideText();
    }
    EXPECT_EQ(shown.size(), names.size()) << "captions read alike";
    grid->grab().save(testing::artifactPath(QStringLiteral("swatch-grid-captions-apart.png")));
}

// Only a caption that is cut asks where it parts from the others; one found
// to fit is measured again once its tile's name or colour changes.
TEST_F(SwatchGridTest, ACaptionFoundToFitIsLookedAtAgainWhenItsNameChanges) {
    const QDateTime at = QDateTime::currentDateTimeUtc();
    const Swatch first(QUuid::createUuid(), ColorValue::sRGB8(0x11, 0x11, 0x11), {}, {}, at);
    const Swatch second(QUuid::createUuid(), ColorValue::sRGB8(0x11, 0x11, 0x11), {}, {}, at);
    SwatchGridSection section{QUuid(), std::nullopt, SwatchArray{first, second}, QString()};
    // Under the bound of an unknown hex, wide enough for this one.
    const double width = QFontMetricsF(SwatchCell::layOutCaption(QStringLiteral("#111111"), 1000).font)
                             .horizontalAdvance(QStringLiteral("#111111")) +
                         1;
    ASSERT_LT(width, SwatchCell::captionWidthBound(first));
    EXPECT_TRUE(section.captionApart(0, width).alone());

    const QString name = QStringLiteral("Brand accent for the spring catalogue");
    SwatchArray renamed = section.swatches;
    renamed.mutableAt(0).name = name + QStringLiteral(" 1");
    renamed.mutableAt(1).name = name + QStringLiteral(" 2");
    section.swatches = renamed;
    section.swatchesMayHaveChanged();
    const TextElision::Apart apart = section.captionApart(0, width);
    EXPECT_FALSE(apart.alone());
    EXPECT_NE(
        SwatchCell::layOutCaption(section.swatches[0].name, width, apart).text,
        SwatchCell::layOutCaption(section.swatches[1].name, width, section.captionApart(1, width)).text);
}

TEST_F(SwatchGridTest, ClicksWithCtrlAndShiftGoThroughTheSelectionRules) {
    model->setInspectorShown(false);
    click(own[1]);
    EXPECT_EQ(selected(), QSet<QUuid>{own[1]});
    EXPECT_EQ(state->currentColor(), root.swatches[1].color);
    EXPECT_TRUE(model->inspectorShown());
    EXPECT_TRUE(testing::waitUntil([this] { return grid->hasFocus(); }));

    click(own[3], Qt::ControlModifier);
    EXPECT_EQ(selected(), (QSet<QUuid>{own[1], own[3]}));
    // Shift extends from the anchor (the Ctrl-clicked tile) across into the sub-palette's section.
    click(child[1], Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QSet<QUuid>{own[1], own[3], own[4], own[5], child[0], child[1]}));
    click(own[1], Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(selected().contains(own[1]));
    click(child[2]);
    EXPECT_EQ(selected(), QSet<QUuid>{child[2]});
}

TEST_F(SwatchGridTest, AMarqueeOverEmptySpaceSelectsTheTilesItCrosses) {
    click(child[0]);
    const QRectF first = *grid->tileInViewportForTesting(own[0]);
    const QPoint start(5, 5); // the padding above the first row
    mouse(QEvent::MouseButtonPress, start);
    mouse(QEvent::MouseMove, start + QPoint(2, 1)); // under the minimum distance: no marquee yet
    EXPECT_EQ(selected(), QSet<QUuid>{child[0]});
    mouse(QEvent::MouseMove, center(own[2]));
    EXPECT_EQ(selected(), (QSet<QUuid>{own[0], own[1], own[2]}));
    grid->viewport()->grab().save(testing::artifactPath("swatch-grid-marquee.png"));
    mouse(QEvent::MouseMove, first.center().toPoint()); // shrinking drops what it left
    EXPECT_EQ(selected(), QSet<QUuid>{own[0]});
    mouse(QEvent::MouseButtonRelease, first.center().toPoint());

    // With Ctrl the marquee adds to what was selected.
    mouse(QEvent::MouseButtonPress, start, Qt::ControlModifier);
    mouse(QEvent::MouseMove, center(own[5]) + QPoint(0, -20), Qt::ControlModifier);
    mouse(QEvent::MouseButtonRelease, center(own[5]), Qt::ControlModifier);
    EXPECT_EQ(selected(), (QSet<QUuid>{own[0], own[1], own[2], own[3], own[4], own[5]}));

    // A click on empty space clears the selection.
    mouse(QEvent::MouseButtonPress, {700, 5});
    mouse(QEvent::MouseButtonRelease, {700, 5});
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(SwatchGridTest, KeysMoveSelectAllClearCopyAndDelete) {
    EXPECT_FALSE(key(Qt::Key_Return)) << "nothing selected: Return is passed on";
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_EQ(selected(), QSet<QUuid>{own[0]});
    key(Qt::Key_Right);
    EXPECT_EQ(selected(), QSet<QUuid>{own[1]});
    EXPECT_EQ(state->currentColor(), root.swatches[1].color);
    // Down crosses into the next section's row, to the horizontally closest tile.
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), QSet<QUuid>{child[1]});
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QSet<QUuid>{child[1], own[1]}));

    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(pasteboard.text(), root.swatches[1].color.hex().toUpper().prepend('#') + "\n#FA3C50")
        << "page order";

    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 9);
    key(Qt::Key_Escape);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(model->selectionAnchor(), own[1]);

    click(own[4]);
    click(own[5], Qt::ControlModifier);
    testing::nextEventLoopPass();
    key(Qt::Key_Delete);
    EXPECT_EQ(undoName(), "Delete 2 Colors");
    EXPECT_EQ(ownOrder(), own.mid(0, 4));
    EXPECT_FALSE(grid->tileInViewportForTesting(own[4])) << "the grid follows the library";
}

TEST_F(SwatchGridTest, DraggingASelectedTileCarriesTheSelectionAndAnUnselectedOneOnlyItself) {
    click(own[0]);
    click(own[3], Qt::ControlModifier);
    mouse(QEvent::MouseButtonPress, center(own[3]));
    mouse(QEvent::MouseMove, center(own[3]) + QPoint(30, 30));
    ASSERT_TRUE(starter.drag);
    EXPECT_EQ(starter.drag->sourcePaletteID, root.id);
    ASSERT_EQ(starter.drag->entries.size(), 2);
    EXPECT_EQ(starter.drag->entries[0].id, own[0]) << "page order, not click order";
    EXPECT_EQ(starter.drag->entries[1].name, "Leaf");
    EXPECT_EQ(starter.drag->text.count('\n'), 1);
    EXPECT_FALSE(starter.preview.isNull());

    starter.drag.reset();
    mouse(QEvent::MouseButtonPress, center(child[2]));
    mouse(QEvent::MouseMove, center(child[2]) + QPoint(0, 30));
    ASSERT_TRUE(starter.drag);
    ASSERT_EQ(starter.drag->entries.size(), 1);
    EXPECT_EQ(starter.drag->entries[0].id, child[2]);
    EXPECT_EQ(starter.drag->sourcePaletteID, root.id) << "the page's palette, also from a sub-palette";
    EXPECT_EQ(selected(), (QSet<QUuid>{own[0], own[3]}));

    // A press right after the click that selected a tile comes as a double
    // click; dragging from it still carries the selection.
    starter.drag.reset();
    click(own[3]);
    click(own[0], Qt::ControlModifier);
    mouse(QEvent::MouseButtonDblClick, center(own[0]));
    mouse(QEvent::MouseMove, center(own[0]) + QPoint(30, 30));
    ASSERT_TRUE(starter.drag);
    EXPECT_EQ(starter.drag->entries.size(), 2);
}

TEST_F(SwatchGridTest, DropsMoveWithinTheSectionAndCopyEverythingElse) {
    const auto payload = [&](const QList<QUuid>& ids, const Palette& from) {
        QList<Swatch> swatches;
        for (const QUuid& id : ids)
            for (const Swatch& s : from.allSwatches())
                if (s.id == id) swatches.append(s);
        return SwatchDrag::fromSwatches(swatches, from.id, ColorFormat::hex());
    };

    // Three selected tiles onto a fourth: one move step; they keep their order before the target.
    EXPECT_TRUE(grid->dropAt(center(own[4]), payload({own[2], own[0], own[1]}, root)));
    EXPECT_EQ(ownOrder(), (QList<QUuid>{own[3], own[0], own[1], own[2], own[4], own[5]}));
    EXPECT_EQ(undoName(), "Move 3 Colors");
    library->undoManager().undo();
    EXPECT_EQ(ownOrder(), own) << "one step";
    testing::nextEventLoopPass();

    // Nothing changes: onto itself, or a tile already just before its target.
    const QString before = undoName();
    EXPECT_FALSE(grid->dropAt(center(own[4]), payload({own[4]}, root)));
    EXPECT_FALSE(grid->dropAt(center(own[4]), payload({own[3]}, root)));
    EXPECT_FALSE(grid->dropAt({2, 2}, payload({own[0]}, root))) << "not on a tile";
    EXPECT_EQ(ownOrder(), own);
    EXPECT_EQ(undoName(), before);

    // Two swatches of another palette: copies with new ids before the target, the other palette unchanged.
    const QDateTime at = clock.now();
    const Palette other(QUuid::createUuid(), QStringLiteral("Other"), {},
                        {Swatch(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3), "A", "note", at),
                         Swatch(QUuid::createUuid(), ColorValue::sRGB8(4, 5, 6), "B", {}, at)},
                        {}, at, at);
    library->insert(other, QStringLiteral("Add"));
    testing::nextEventLoopPass();
    EXPECT_TRUE(grid->dropAt(center(own[1]), payload({other.swatches[0].id, other.swatches[1].id}, other)));
    EXPECT_EQ(undoName(), "Add 2 Colors");
    const auto after = library->palette(root.id)->swatches;
    ASSERT_EQ(after.size(), 8);
    EXPECT_EQ(after[1].name, "A");
    EXPECT_EQ(after[2].name, "B");
    EXPECT_EQ(after[3].id, own[1]);
    EXPECT_NE(after[1].id, other.swatches[0].id);
    EXPECT_TRUE(after[1].note.isEmpty());
    EXPECT_EQ(library->palette(other.id)->swatches, other.swatches);
    testing::nextEventLoopPass();

    // A tile of the sub-palette's section copies into the page palette's section: a mixed drop moves, then
    // adds, and as one user action it undoes in one go.
    const QList<QUuid> beforeMixed = ownOrder();
    EXPECT_TRUE(grid->dropAt(center(own[0]), payload({own[5], child[0]}, root)));
    const auto mixed = library->palette(root.id)->swatches;
    ASSERT_EQ(mixed.size(), 9);
    EXPECT_EQ(mixed[0].id, own[5]);
    EXPECT_EQ(mixed[1].name, "Warm 1");
    EXPECT_EQ(mixed[2].id, own[0]);
    library->undoManager().undo();
    EXPECT_EQ(ownOrder(), beforeMixed);
    EXPECT_EQ(undoName(), "Add 2 Colors");
    testing::nextEventLoopPass();

    // One legacy colour dropped as text stays one colour.
    EXPECT_TRUE(grid->dropAt(center(child[0]), *SwatchDrag::fromText(QStringLiteral("rgb(10, 20, 30)"))));
    const auto sub = library->palette(root.children[0].id)->swatches;
    ASSERT_EQ(sub.size(), 4);
    EXPECT_EQ(sub[0].color.hex(), "0a141e");
    EXPECT_TRUE(sub[0].name.isEmpty());

    // Through the desktop's drop event: plain text is read as colours, and the answer follows the change.
    const auto drop = [&](const QUuid& onto, QMimeData& data) {
        // The drop goes to the widget the drag entered last.
        QDragEnterEvent enter(center(onto), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &enter);
        QDropEvent event(QPointF(center(onto)), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        event.setAccepted(false);
        QCoreApplication::sendEvent(grid->viewport(), &event);
        testing::nextEventLoopPass();
        return event.isAccepted();
    };
    QMimeData text;
    text.setText(QStringLiteral("red; #00ff00"));
    EXPECT_TRUE(drop(child[1], text));
    EXPECT_EQ(undoName(), "Add 2 Colors");
    std::unique_ptr<QMimeData> self(payload({child[1]}, root).toMimeData());
    EXPECT_FALSE(drop(child[1], *self));
    QMimeData broken;
    broken.setData(QString::fromLatin1(SwatchDrag::mimeType), "{\"entries\":[]}");
    EXPECT_FALSE(drop(child[1], broken));

    // A palette that has gone takes nothing and says so.
    EXPECT_FALSE(
        dropOnSwatch(*library, QUuid::createUuid(), own[0], *SwatchDrag::fromText(QStringLiteral("red"))));
}

TEST_F(SwatchGridTest, ScreenshotsAtTwoZoomsAndOnlyVisibleTilesArePainted) {
    click(own[1]);
    click(own[2], Qt::ControlModifier);
    grid->viewport()->repaint();
    EXPECT_EQ(grid->gridLayoutForTesting().sections()[0].tile, 59);
    // On the screen the tiles are painted from the kept pictures: a plain and a selected rounding.
    EXPECT_EQ(grid->keptTilesForTesting().edgePicturesForTesting(), 2);
    grid->viewport()->grab().save(testing::artifactPath("swatch-grid-zoom-1.0.png"));
    model->setGridZoom(1.5);
    EXPECT_EQ(grid->gridLayoutForTesting().sections()[0].tile, 88);
    grid->viewport()->grab().save(testing::artifactPath("swatch-grid-zoom-1.5.png"));

    const QDateTime at = clock.now();
    QList<Swatch> many;
    for (int i = 0; i < 10000; ++i)
        many.append(
            Swatch(QUuid::createUuid(), ColorValue::sRGB8(i % 256, (i / 256) % 256, 128), {}, {}, at));
    const Palette big(QUuid::createUuid(), QStringLiteral("Big"), {}, many, {}, at, at);
    grid->setPalette(big);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
    grid->viewport()->repaint();
    EXPECT_GT(grid->lastPaintedTilesForTesting(), 0);
    EXPECT_LT(grid->lastPaintedTilesForTesting(), 100);
}

} // namespace
} // namespace tessik

namespace tessik {
namespace {

// Every kind of cell the grid draws: named and unnamed, a name that nearly fits
// and one cut short, translucent colours over the checkerboard, colours
// outside sRGB with the badge, a title that could pass for markup, and a
// sub-palette's titled section; a few of them selected.
struct PictureFixture {
    QList<SwatchGridSection> sections;
    QSet<QUuid> selected;

    PictureFixture() {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
        const QStringList names{
            "Ink", "",    "Midnight Ocean Blue", "A rather long swatch name that will not fit", "<b>bold</b>",
            "",    "Sun", "Line\nbreak"};
        QList<Swatch> own;
        for (int i = 0; i < 24; ++i) {
            ColorValue color = ColorValue::sRGB8((i * 37) % 256, (i * 91) % 256, (i * 53) % 256);
            if (i % 5 == 3) color.alpha = 0.35 + 0.1 * (i % 3);
            if (i % 7 == 2) color = ColorValue::displayP3(0.1, 0.9, 0.2);
            own.append(Swatch(QUuid::createUuid(), color, names[i % names.size()], {}, at));
            if (i % 4 == 1) selected.insert(own.last().id);
        }
        QList<Swatch> inner;
        for (int i = 0; i < 5; ++i)
            inner.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(250, 50 * i, 80),
                                QStringLiteral("Warm %1").arg(i + 1), {}, at));
        selected.insert(inner[2].id);
        sections = {{QUuid::createUuid(), std::nullopt, own},
                    {QUuid::createUuid(), QStringLiteral("Warm"), inner}};
    }
};

struct Difference {
    int largest = 0;      // the largest channel difference
    qsizetype beyond = 0; // pixels differing by more than the tolerance
};

Difference compare(const QImage& a, const QImage& b, int tolerance, QImage* map) {
    Difference out;
    *map = QImage(a.size(), QImage::Format_RGB32);
    map->fill(Qt::black);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            out.largest = std::max(out.largest, d);
            if (d > tolerance) ++out.beyond;
            if (d > 0) map->setPixel(x, y, qRgb(std::min(255, d * 16), 0, 0));
        }
    return out;
}

QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    dark.setColor(QPalette::Base, QColor(20, 20, 22));
    dark.setColor(QPalette::Text, QColor(235, 235, 240));
    return dark;
}

// The kept pictures and layouts must paint what the paths and text do.
TEST(SwatchGridPictureTest, KeptTilesAndCaptionsPaintWhatThePlainCellsPaint) {
    const PictureFixture fixture;
    const auto same = [](const ColorValue& color) { return color; };
    const struct {
        const char* name;
        double ratio;
        double zoom;
        bool dark;
        double shift; // a fractional scroll: the kept pictures cannot apply, the plain cells are painted
    } cases[] = {{"ratio-1", 1, 1, false, 0},
                 {"ratio-2", 2, 1, false, 0},
                 {"zoom-0.6-ratio-2", 2, 0.6, false, 0},
                 {"zoom-0.6-ratio-1", 1, 0.6, false, 0},
                 {"dark-ratio-2", 2, 1, true, 0},
                 {"ratio-1.5", 1.5, 1, false, 0},
                 {"half-point-ratio-1", 1, 1, false, 0.5},
                 {"scrolled-ratio-2", 2, 1, false, -37}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPalette palette = c.dark ? darkPalette() : QApplication::palette();
        const SwatchGridLayout layout(fixture.sections, 620, c.zoom, SwatchGridLayout::fontMetrics());
        const QSize size(620, int(std::ceil(layout.contentSize().height())));
        const QRectF area(QPointF(0, 0), QSizeF(size));
        SwatchGridTiles tiles;
        const auto render = [&](SwatchGridTiles* kept) {
            QImage image(size * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(palette.color(QPalette::Window));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(0, c.shift);
            paintSwatchGrid(painter, layout, fixture.sections, area, fixture.selected, same, palette, true,
                            kept);
            return image;
        };
        const QImage plain = render(nullptr);
        render(&tiles);
        const QImage kept = render(&tiles); // the second paint draws from what the first kept
        const bool whole = c.shift == std::round(c.shift) && c.ratio != 1.5;
        if (whole) EXPECT_GT(tiles.edgePicturesForTesting(), 0);
        EXPECT_GT(tiles.captionsForTesting(), 0);
        // From the second paint on a cell is one kept picture, tile and
        // caption; it must be exactly what the cell painted in parts was.
        if (whole)
            EXPECT_GT(tiles.cellPicturesForTesting(), 0);
        else
            EXPECT_EQ(tiles.cellPicturesForTesting(), 0);
        const QImage whole3 = render(&tiles);
        QImage wholeMap;
        const Difference wholeDifference = compare(kept, whole3, 0, &wholeMap);
        EXPECT_EQ(wholeDifference.beyond, 0) << "largest difference " << wholeDifference.largest;
        // Painting over stale pixels, the grid filling the window colour
        // around the kept cells itself: the same picture, nothing stale left.
        if (whole && c.ratio == std::round(c.ratio)) {
            QImage stale(size * c.ratio, QImage::Format_ARGB32_Premultiplied);
            stale.setDevicePixelRatio(c.ratio);
            stale.fill(Qt::magenta);
            QPainter painter(&stale);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(0, c.shift);
            const QRegion background(QRect(QPoint(0, int(-c.shift)), size));
            paintSwatchGrid(painter, layout, fixture.sections, area, fixture.selected, same, palette, true,
                            &tiles, &background);
            painter.end();
            const Difference filled = compare(kept, stale, 0, &wholeMap);
            EXPECT_EQ(filled.beyond, 0) << "largest difference " << filled.largest;
        }

        QImage map;
        // Anti-aliased edges may differ by a few levels in 255: the selection rings are
        // stroked at another place (the stroker's curves land a little differently), and
        // the plain tile fades a translucent colour's corners twice (a soft clip, then a
        // soft fill). Nothing else may differ.
        const Difference difference = compare(plain, kept, 10, &map);
        EXPECT_EQ(difference.beyond, 0) << "largest difference " << difference.largest;
        const QString stem = QStringLiteral("swatch-grid-picture-") + QLatin1String(c.name);
        plain.save(testing::artifactPath(stem + QStringLiteral("-plain.png")));
        kept.save(testing::artifactPath(stem + QStringLiteral("-kept.png")));
        map.save(testing::artifactPath(stem + QStringLiteral("-difference.png")));
        whole3.save(testing::artifactPath(stem + QStringLiteral("-cells.png")));
        std::printf("%s: largest difference %d, beyond tolerance %lld\n", c.name, difference.largest,
                    static_cast<long long>(difference.beyond));
    }
}

// Captions are laid out once per shown text: a grid painted at another
// width and brought back (a window edge dragged back and forth) lays out no
// caption again, whatever it kept for the width in between.
TEST(SwatchGridPictureTest, AWidthComeBackToLaysOutNoCaptionAgain) {
    const PictureFixture fixture;
    const auto same = [](const ColorValue& color) { return color; };
    SwatchGridTiles tiles;
    const auto render = [&](int width) {
        const SwatchGridLayout layout(fixture.sections, width, 1, SwatchGridLayout::fontMetrics());
        const QSize size(width, int(std::ceil(layout.contentSize().height())));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QApplication::palette().color(QPalette::Window));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSwatchGrid(painter, layout, fixture.sections, QRectF(QPointF(0, 0), QSizeF(size)),
                        fixture.selected, same, QApplication::palette(), true, &tiles);
        return image;
    };
    ElisionCache::clearForTesting();
    const qsizetype before = ElisionCache::linesLaidOutForTesting();
    const QImage first = render(620);
    EXPECT_GT(ElisionCache::linesLaidOutForTesting(), before); // the captions are the kept lines
    render(380);
    const qsizetype seen = ElisionCache::linesLaidOutForTesting();
    EXPECT_EQ(render(620), first);
    EXPECT_EQ(ElisionCache::linesLaidOutForTesting(), seen);
}

} // namespace
} // namespace tessik

namespace tessik {
namespace {

// What an edit repaints: the cells it moved or changed and the headers it
// retitled, never a section below that kept its place.
TEST(SwatchGridChangedAreaTest, OnlyWhatMovedOrChangedOnScreen) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    const auto picks = [&](int count, int seed) {
        QList<Swatch> out;
        for (int i = 0; i < count; ++i)
            out.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8((seed * 50 + i * 9) % 256, 80, 120), {},
                              {}, at));
        return out;
    };
    const QList<SwatchGridSection> days{
        {QUuid(), QStringLiteral("Today"), picks(3, 1), QStringLiteral("3")},
        {QUuid(), QStringLiteral("Yesterday"), picks(20, 2), QStringLiteral("20")},
        {QUuid(), QStringLiteral("March"), picks(30, 3), QStringLiteral("30")}};
    const auto metrics = SwatchGridLayout::fontMetrics();
    const double width = 620;
    const SwatchGridLayout layout(days, width, 1, metrics);
    const int columns = layout.sections()[0].columns;
    ASSERT_GT(columns, 4);
    const QRectF screen(0, 0, width, 600);
    const auto changedBy = [&](const QList<SwatchGridSection>& edited, const QRectF& area) {
        const SwatchGridLayout after(edited, width, 1, metrics);
        const QList<QRectF> rects =
            changedGridArea(swatchGridScreen(layout, days, area), swatchGridScreen(after, edited, area));
        QRectF box;
        for (const QRectF& rect : rects)
            box = box.isNull() ? rect : box.united(rect);
        return std::pair{rects, box};
    };
    const Swatch fresh(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3), {}, {}, at);

    // A pick in front of a day that keeps its height: that day only, header and cells.
    QList<SwatchGridSection> picked = days;
    picked[0].swatches.insert(0, fresh);
    picked[0].detail = QStringLiteral("4");
    auto [rects, box] = changedBy(picked, screen);
    EXPECT_EQ(box.top(), layout.sections()[0].header.top());
    EXPECT_LE(box.bottom(), layout.sections()[0].grid.bottom());

    // The same where the day needs another row: the days below move too.
    QList<SwatchGridSection> full = days;
    full[0].swatches = picks(columns, 4);
    full[0].detail = QString::number(columns);
    const SwatchGridLayout fullLayout(full, width, 1, metrics);
    QList<SwatchGridSection> overflow = full;
    overflow[0].swatches.insert(0, fresh);
    const SwatchGridLayout overflowLayout(overflow, width, 1, metrics);
    const QList<QRectF> moved = changedGridArea(swatchGridScreen(fullLayout, full, screen),
                                                swatchGridScreen(overflowLayout, overflow, screen));
    QRectF movedBox;
    for (const QRectF& rect : moved)
        movedBox = movedBox.isNull() ? rect : movedBox.united(rect);
    EXPECT_GE(movedBox.bottom(), overflowLayout.sections()[1].grid.top());

    // A rename shows in its own cell; one off screen, and an unchanged page, change nothing.
    QList<SwatchGridSection> renamed = days;
    renamed[1].swatches.mutableAt(2).name = QStringLiteral("Named");
    std::tie(rects, box) = changedBy(renamed, screen);
    EXPECT_EQ(box, layout.cellRect(1, 2));
    std::tie(rects, box) = changedBy(renamed, QRectF(0, layout.sections()[2].header.top(), width, 300));
    EXPECT_TRUE(rects.isEmpty());
    std::tie(rects, box) = changedBy(days, screen);
    EXPECT_TRUE(rects.isEmpty());

    // The oldest pick dropping off the last day: its last cell turns to background.
    QList<SwatchGridSection> dropped = days;
    dropped[2].swatches.removeAt(29);
    dropped[2].detail = QStringLiteral("29");
    std::tie(rects, box) = changedBy(dropped, QRectF(0, 0, width, layout.contentSize().height()));
    EXPECT_TRUE(box.contains(layout.cellRect(2, 29)));
    EXPECT_TRUE(box.contains(layout.sections()[2].header));
    EXPECT_GE(box.top(), layout.sections()[2].header.top());
}

} // namespace
} // namespace tessik
