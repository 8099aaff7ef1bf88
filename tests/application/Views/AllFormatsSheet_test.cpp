#include "Views/AllFormatsSheet.h"
#include "Views/FormatRow.h"
#include "Views/SectionTitle.h"

#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace tessik {
namespace {

const ColorValue coral = ColorValue::sRGB8(255, 127, 80);

std::vector<QString> groupNames(const AllFormatsSheet::Groups& groups) {
    std::vector<QString> names;
    for (const auto& [name, formats] : groups)
        names.push_back(name);
    return names;
}

TEST(AllFormatsGroupsTest, AnEmptyOrBlankQueryShowsEveryGroupInTheFixedOrder) {
    ColorFormat custom(QStringLiteral("custom-1"), QStringLiteral("Mine"), QStringLiteral("{hex}"),
                       QStringLiteral("Custom"), false);
    const std::vector<QString> all = {QStringLiteral("Web"),   QStringLiteral("CSS"),
                                      QStringLiteral("Swift"), QStringLiteral("Android"),
                                      QStringLiteral("Other"), QStringLiteral("Custom")};
    EXPECT_EQ(groupNames(AllFormatsSheet::groups(QString(), coral, {custom})), all);
    EXPECT_EQ(groupNames(AllFormatsSheet::groups(QStringLiteral(" \t "), coral, {custom})), all);
    // Without custom formats there is no "Custom" group.
    EXPECT_EQ(groupNames(AllFormatsSheet::groups(QString(), coral, {})).back(), QStringLiteral("Other"));
}

TEST(AllFormatsGroupsTest, FindsByNameInAnyCaseOrByRenderedValue) {
    const auto byName = AllFormatsSheet::groups(QStringLiteral("  RGB  "), coral, {});
    int found = 0;
    for (const auto& [group, formats] : byName)
        for (const ColorFormat& format : formats) {
            ++found;
            EXPECT_TRUE(format.name.contains(QStringLiteral("rgb"), Qt::CaseInsensitive) ||
                        format.render(coral).contains(QStringLiteral("rgb"), Qt::CaseInsensitive));
        }
    int expected = 0;
    for (const ColorFormat& format : ColorFormat::builtIn())
        expected += format.name.contains(QStringLiteral("rgb"), Qt::CaseInsensitive) ||
                    format.render(coral).contains(QStringLiteral("rgb"), Qt::CaseInsensitive);
    EXPECT_EQ(found, expected);
    EXPECT_GE(found, 4);

    // "#ff" is in the value of Hex for this colour, not in any format's name.
    const auto byValue = AllFormatsSheet::groups(QStringLiteral("#ff"), coral, {});
    ASSERT_FALSE(byValue.empty());
    EXPECT_EQ(byValue.front().first, QStringLiteral("Web"));
    EXPECT_EQ(byValue.front().second.front().id, QStringLiteral("hex"));
}

TEST(AllFormatsGroupsTest, ACustomFormatInABuiltInGroupFollowsTheBuiltInsAndUnknownGroupsAreHidden) {
    ColorFormat web(QStringLiteral("custom-w"), QStringLiteral("Web extra"), QStringLiteral("{hex}"),
                    QStringLiteral("Web"), false);
    ColorFormat odd(QStringLiteral("custom-o"), QStringLiteral("Odd"), QStringLiteral("{hex}"),
                    QStringLiteral("Elsewhere"), false);
    const auto groups = AllFormatsSheet::groups(QString(), coral, {web, odd});
    ASSERT_EQ(groups.front().first, QStringLiteral("Web"));
    EXPECT_EQ(groups.front().second.back().id, QStringLiteral("custom-w"));
    for (const auto& [name, formats] : groups)
        for (const ColorFormat& format : formats)
            EXPECT_NE(format.id, QStringLiteral("custom-o"));
}

class AllFormatsSheetTest : public appstatetest::AppStateTest {};

TEST_F(AllFormatsSheetTest, TypingFiltersAtOnceAndANoMatchKeepsTheQueryAsTyped) {
    AppState& state = makeState();
    AllFormatsSheet sheet(state, coral);
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(520, 560));
    EXPECT_EQ(sheet.searchFieldForTesting()->placeholderText(), QStringLiteral("Search formats"));
    EXPECT_TRUE(sheet.doneButtonForTesting()->isDefault());
    const int everyRow = int(sheet.listColumnForTesting()->findChildren<FormatRow*>().size());
    EXPECT_EQ(everyRow, int(ColorFormat::builtIn().size()));

    QTest::keyClicks(sheet.searchFieldForTesting(), QStringLiteral(" zzz "));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.listColumnForTesting()->findChildren<FormatRow*>().isEmpty());
    EXPECT_TRUE(sheet.listColumnForTesting()->findChildren<SectionTitle*>().isEmpty());
    const auto labels = sheet.listColumnForTesting()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("No formats match \u201c zzz \u201d"));

    sheet.searchFieldForTesting()->clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet.listColumnForTesting()->findChildren<FormatRow*>().size(), everyRow);
}

TEST_F(AllFormatsSheetTest, EveryBuiltInNameFitsItsColumn) {
    AppState& state = makeState();
    AllFormatsSheet sheet(state, coral);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const auto rows = sheet.listColumnForTesting()->findChildren<FormatRow*>();
    ASSERT_FALSE(rows.isEmpty());
    for (const FormatRow* row : rows) {
        const QWidget* name = row->findChild<QWidget*>(QStringLiteral("formatName"));
        ASSERT_NE(name, nullptr);
        EXPECT_GE(name->width(), QFontMetricsF(name->font()).horizontalAdvance(row->formatForTesting().name))
            << row->formatForTesting().name.toStdString();
    }
    sheet.grab().save(testing::artifactPath(QStringLiteral("all-formats-sheet.png")));
}

// The longest values (NSColor, UIColor) stay clear of the scroll bar: every
// row ends inside the list's visible width and its value is shortened to fit.
TEST_F(AllFormatsSheetTest, LongValuesStayClearOfTheScrollBar) {
    AppState& state = makeState();
    AllFormatsSheet sheet(state, ColorValue::sRGB8(13, 117, 238));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto* scroll = sheet.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    const auto rows = sheet.listColumnForTesting()->findChildren<FormatRow*>();
    ASSERT_FALSE(rows.isEmpty());
    const FormatRow* longest = rows.first();
    for (const FormatRow* row : rows) {
        const int right = row->mapTo(scroll->viewport(), QPoint(row->width(), 0)).x();
        EXPECT_LE(right, scroll->viewport()->width()) << row->formatForTesting().name.toStdString();
        if (row->formatForTesting().render(ColorValue::sRGB8(13, 117, 238)).size() >
            longest->formatForTesting().render(ColorValue::sRGB8(13, 117, 238)).size())
            longest = row;
    }
    scroll->ensureWidgetVisible(const_cast<FormatRow*>(longest));
    testing::nextEventLoopPass();
    sheet.grab().save(testing::artifactPath(QStringLiteral("all-formats-sheet-long-values.png")));
}

TEST_F(AllFormatsSheetTest, RowsCopyAndDoneCloses) {
    AppState& state = makeState();
    AllFormatsSheet sheet(state, coral);
    sheet.show();
    auto* hex = sheet.listColumnForTesting()->findChild<FormatRow*>(QStringLiteral("hex"));
    ASSERT_NE(hex, nullptr);
    hex->click();
    EXPECT_EQ(pasteboard.contents, QStringLiteral("#FF7F50"));
    EXPECT_TRUE(hex->copiedForTesting().value());
    sheet.doneButtonForTesting()->click();
    EXPECT_FALSE(sheet.isVisible());
}

} // namespace
} // namespace tessik
