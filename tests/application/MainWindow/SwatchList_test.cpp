// The list layout: its sections, what each row says, and its selection kept
// in step with the window model's.

#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Palette/SwatchList.h"
#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace tessik {
namespace {

class SwatchListTest : public appstatetest::AppStateTest {
protected:
    std::unique_ptr<MainWindowModel> model;
    std::unique_ptr<SwatchList> list;
    QDateTime at;

    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
        model = std::make_unique<MainWindowModel>(defaults);
        list = std::make_unique<SwatchList>(*state, *model);
        at = clock.now();
    }
    void TearDown() override {
        list.reset();
        model.reset();
        AppStateTest::TearDown();
    }
    Swatch swatch(const QString& name, const ColorValue& color) const {
        return Swatch(QUuid::createUuid(), color, name, {}, at);
    }
    Palette palette(const QString& name, QList<Swatch> swatches, QList<Palette> children = {}) const {
        return Palette(QUuid::createUuid(), name, {}, swatches, children, at, at);
    }
    // Each list row as "# Title" for a header or the row's name.
    QStringList rows() const {
        QStringList out;
        for (int row = 0; row < list->count(); ++row) {
            if (const auto* text = list->rowTextAt(row))
                out.append(text->name);
            else
                out.append("# " + list->headerAt(row).value_or("?"));
        }
        return out;
    }
    void show(const Palette& p) {
        list->setContent(p.allSwatches(), true, SwatchTableGroup::palette(p), SwatchSource::palette(p.id));
    }
};

TEST_F(SwatchListTest, GroupsFollowTheDirectSubPalettes) {
    const Palette flat =
        palette("Flat", {swatch("A", ColorValue::sRGB8(1, 1, 1)), swatch("B", ColorValue::sRGB8(2, 2, 2))});
    EXPECT_FALSE(SwatchTableGroup::palette(flat));
    show(flat);
    EXPECT_EQ(rows(), (QStringList{"A", "B"}));

    const Palette deep = palette("Deep", {swatch("D", ColorValue::sRGB8(3, 3, 3))});
    const Palette blues = palette("Blues", {swatch("Sky", ColorValue::sRGB8(0, 0, 200))}, {deep});
    const Palette empty = palette("Empty", {});
    const Palette onlyChildren = palette("Root", {}, {blues, empty});
    show(onlyChildren);
    EXPECT_EQ(rows(), (QStringList{"# Blues", "Sky", "# Empty"})); // no untitled group, no row for D
    EXPECT_EQ(list->swatches().size(), 2); // D is still among the swatches the list resolves ids against

    const Palette both = palette("Root", {swatch("Own", ColorValue::sRGB8(5, 5, 5))}, {blues});
    const auto groups = *SwatchTableGroup::palette(both);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].id, both.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_FALSE(groups[0].title);
    EXPECT_EQ(groups[1].title, QStringLiteral("Blues"));
}

TEST_F(SwatchListTest, RowTexts) {
    settings.setDefaultFormatID(QStringLiteral("hex"));
    const Swatch untitled = swatch({}, ColorValue::sRGB8(255, 0, 0));
    const ColorValue p3Red = ColorValue::displayP3(1, 0, 0);
    const Swatch wide = swatch("Wide", p3Red);
    list->setContent({untitled, wide}, true, std::nullopt, SwatchSource::history());
    EXPECT_EQ(list->rowTextAt(0)->name, QStringLiteral("Untitled"));
    EXPECT_TRUE(list->rowTextAt(0)->placeholder);
    EXPECT_EQ(list->rowTextAt(0)->value, QStringLiteral("#FF0000"));
    EXPECT_FALSE(list->rowTextAt(0)->outsideSRGB);
    EXPECT_TRUE(list->rowTextAt(1)->outsideSRGB);
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Outside the sRGB gamut"));

    list->setContent({untitled}, false, std::nullopt,
                     SwatchSource::history()); // the recent picks: nearest CSS names
    EXPECT_EQ(list->rowTextAt(0)->name, QStringLiteral("Red"));
    EXPECT_FALSE(list->rowTextAt(0)->placeholder);
}

// Names in the 150-point column that start or end alike keep where they
// differ in sight; a shortened one is told whole over its column.
TEST_F(SwatchListTest, LongNamesShownTogetherAreToldApart) {
    const QString catalogue = QStringLiteral(" with a long name for the spring catalogue");
    const QStringList names{"Palette 12" + catalogue,
                            "Palette 13" + catalogue,
                            "--color-background-subtle-hover",
                            "--color-background-subtle-active",
                            "Untitled",
                            "Untitled"};
    QList<Swatch> swatches;
    for (const QString& name : names)
        swatches.append(swatch(name == "Untitled" ? QString() : name, ColorValue::sRGB8(9, 9, 9)));
    list->setContent(swatches, true, std::nullopt, SwatchSource::history());
    QStringList shown;
    for (int row = 0; row < list->count(); ++row)
        shown.append(list->shownNameAtForTesting(row));
    for (int row = 0; row < 4; ++row)
        EXPECT_NE(shown[row], names[row]) << "room for the whole of " << names[row].toStdString();
    EXPECT_TRUE(shown[0].contains("12") && shown[1].contains("13")) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[2].contains("hover") && shown[3].contains("active")) << shown.join(" | ").toStdString();
    EXPECT_EQ(shown[4], shown[5]); // the same name reads the same

    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    list->resize(520, 300);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    const QRect row = list->visualRect(list->model()->index(0, 0));
    const QPoint over(row.left() + 8 + 20 + 12 + 30, row.center().y());
    QHelpEvent hover(QEvent::ToolTip, over, list->viewport()->mapToGlobal(over));
    QApplication::sendEvent(list->viewport(), &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), names[0]);
    QToolTip::hideText();
}

// A page of 200,000 colours is shown at the cost of the rows in sight:
// their texts alone are worked out, and where the long names part from each
// other is compared off the main thread, then drawn.
TEST_F(SwatchListTest, ALongPageWorksOutOnlyTheRowsInSight) {
    std::vector<std::function<void()>> held;
    state->runOffMainThread = [&held](std::function<void()> work) { held.push_back(std::move(work)); };
    const QString shared = QStringLiteral("Brand colour for the spring catalogue and the print shop, tint ");
    QList<Swatch> swatches;
    swatches.reserve(200'000);
    for (int i = 0; i < 200'000; ++i)
        swatches.append(swatch(shared + QString::number(i), ColorValue::sRGB8(i % 256, (i / 256) % 256, 90)));
    list->setContent(swatches, true, std::nullopt, SwatchSource::history());
    EXPECT_EQ(list->count(), 200'000);
    ASSERT_EQ(held.size(), 1u); // the names are compared elsewhere
    list->resize(520, 300);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->grab();
    EXPECT_LT(list->knownTextsForTesting(), 100);
    EXPECT_TRUE(list->rowTextAt(0)->apart.alone()); // elided plainly meanwhile

    // Selected from elsewhere, far down the page: still no text for the rows between.
    model->setSelectedSwatchIDs({swatches[150'000].id});
    EXPECT_TRUE(list->isRowSelected(150'000));
    EXPECT_LT(list->knownTextsForTesting(), 100);

    held.front()();
    ASSERT_TRUE(testing::waitUntil([&] { return !list->rowTextAt(0)->apart.alone(); }));
    EXPECT_EQ(list->rowTextAt(0)->apart.sharedStart, shared.size());
    EXPECT_LT(list->knownTextsForTesting(), 100);
}

TEST_F(SwatchListTest, SelectionFollowsTheModelBothWays) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    const Swatch a = swatch("A", ColorValue::sRGB8(200, 10, 10));
    const Swatch b = swatch("B", ColorValue::sRGB8(10, 200, 10));
    const Swatch hidden = swatch("Hidden", ColorValue::sRGB8(10, 10, 200));
    list->setContent({a, b, hidden}, true, QList<SwatchTableGroup>{{"g", std::nullopt, {a, b}}},
                     SwatchSource::history());
    list->resize(420, 200);
    list->show();
    ASSERT_TRUE(testing::waitUntil([&] { return list->isVisible(); }));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(model->selectedSwatchIDs(), QSet<QUuid>{a.id});
    EXPECT_EQ(state->currentColor(), a.color);
    EXPECT_FALSE(model->selectionAnchor()); // the list never sets the anchor

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(model->selectedSwatchIDs(), (QSet<QUuid>{a.id, b.id}));
    EXPECT_EQ(state->currentColor(), a.color); // two selected: the colour stays

    // From elsewhere: a swatch without a row still becomes the current colour.
    model->setSelectedSwatchIDs({hidden.id});
    EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(state->currentColor(), hidden.color);
    model->setSelectedSwatchIDs({b.id});
    ASSERT_EQ(list->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedIndexes()[0].row(), 1);

    // The menu applies to the selection when the row is selected, else to the row.
    model->setSelectedSwatchIDs({a.id, b.id});
    EXPECT_EQ(list->menuTargets(1).size(), 2);
    model->setSelectedSwatchIDs({b.id});
    ASSERT_EQ(list->menuTargets(0).size(), 1);
    EXPECT_EQ(list->menuTargets(0)[0].id, a.id);
    list->grab().save(testing::artifactPath("swatch-list.png"));
}

TEST_F(SwatchListTest, KeysActOnTheSelectionLikeTheGrid) {
    const Palette stored = library->addPalette(QStringLiteral("Brand"));
    const Swatch red = library->addSwatch(ColorValue::sRGB8(255, 0, 0), QStringLiteral("Red"), stored.id);
    const Swatch blue = library->addSwatch(ColorValue::sRGB8(0, 0, 255), QStringLiteral("Blue"), stored.id);
    const auto reload = [&] {
        const Palette p = *library->palette(stored.id);
        list->setContent(p.allSwatches(), true, SwatchTableGroup::palette(p), SwatchSource::palette(p.id));
    };
    reload();
    model->setSelectedSwatchIDs({blue.id});
    QTest::keyClick(list.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("#0000FF"));
    QTest::keyClick(list.get(), Qt::Key_Delete);
    ASSERT_EQ(library->palette(stored.id)->swatches.size(), 1);
    EXPECT_EQ(library->palette(stored.id)->swatches[0].id, red.id);
    reload();
    EXPECT_EQ(list->count(), 1);
}

// The arrow keys go on from the selected row, also once the rows were made
// again (a rename from the inspector rebuilds them) and the keyboard came back
// to the list: not from its first row.
TEST_F(SwatchListTest, ArrowsGoOnFromTheSelectedRowAfterTheRowsAreMadeAgain) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    const Palette stored = library->addPalette(QStringLiteral("Brand"));
    QList<Swatch> swatches;
    for (int i = 0; i < 4; ++i)
        swatches << library->addSwatch(ColorValue::sRGB8(40 * i, 90, 160), QStringLiteral("S%1").arg(i),
                                       stored.id);
    const auto reload = [&] {
        const Palette p = *library->palette(stored.id);
        list->setContent(p.allSwatches(), true, SwatchTableGroup::palette(p), SwatchSource::palette(p.id));
    };
    reload();
    list->resize(420, 200);
    list->show();
    ASSERT_TRUE(testing::waitUntil([&] { return list->isVisible(); }));
    const auto renameThenDown = [&](const Swatch& renamed) {
        library->updateSwatch(renamed.id, stored.id, QStringLiteral("Rename Color"),
                              [](Swatch& s) { s.name += QStringLiteral(" renamed"); });
        reload();
        list->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(list.get(), Qt::Key_Down);
    };

    // Selected from elsewhere (the grid, the inspector's own keys).
    model->setSelectedSwatchIDs({swatches[1].id});
    model->setSelectionAnchor(swatches[1].id);
    renameThenDown(swatches[1]);
    EXPECT_EQ(model->selectedSwatchIDs(), QSet<QUuid>{swatches[2].id});

    // Reached with the list's own keys, which set no anchor.
    model->setSelectionAnchor(std::nullopt);
    renameThenDown(swatches[2]);
    EXPECT_EQ(model->selectedSwatchIDs(), QSet<QUuid>{swatches[3].id});
}

} // namespace
} // namespace tessik
