// The sidebar on the virtual display: sections, disclosure and reveal,
// selection as route, new palettes with their focused name field, renaming
// by keyboard and reordering; library changes update the rows in place.

#include "MainWindow/Sidebar/Sidebar.h"
#include "MainWindowSupport.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/SidebarRow.h"
#include "support/Artifacts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

namespace tessik::mainwindowtest {
namespace {

class SidebarTest : public WindowTest {
protected:
    Sidebar* sidebar = nullptr;
    Palette brand, web, webDark, print, tokens;

    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        const QDateTime at = clock.now();
        const auto swatches = [&](int n) {
            QList<Swatch> list;
            for (int i = 0; i < n; ++i)
                list.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(40 * i, 90, 200), {}, {}, at));
            return list;
        };
        webDark = Palette(QUuid::createUuid(), "Web dark", {}, swatches(2), {}, at, at);
        web = Palette(QUuid::createUuid(), "Web", {}, swatches(3), {webDark}, at, at);
        brand = Palette(QUuid::createUuid(), "Brand", {}, swatches(1), {web}, at, at);
        print = Palette(QUuid::createUuid(), "Print", {}, {},
                        {Palette(QUuid::createUuid(), "Paper", {}, swatches(4), {}, at, at)}, at, at);
        tokens = Palette(QUuid::createUuid(), "Design tokens", {}, swatches(5), {}, at, at);
        tokens.sourcePath = QStringLiteral("/home/me/site/tokens.json");
        for (const Palette& p : {brand, print, tokens})
            library->insert(p, QStringLiteral("Add"));
        open().show();
        ASSERT_TRUE(shownAndExposed());
        window().showNormal();
        window().resize(1100, 720);
        sidebar = controller->viewForTesting()->findChild<Sidebar*>();
        ASSERT_NE(sidebar, nullptr);
    }
    QStringList shownRows() const {
        QStringList names;
        for (int i = 0; i < sidebar->listForTesting()->count(); ++i) {
            QListWidgetItem* item = sidebar->listForTesting()->item(i);
            QWidget* row = sidebar->paletteRowWidgetForTesting(i);
            if (!row) row = sidebar->listForTesting()->itemWidget(item); // a section header
            if (row) {
                if (auto* name = row->findChild<QLabel*>(QStringLiteral("paletteName")))
                    names.append(name->text());
                else if (row->findChild<QLineEdit*>())
                    names.append(QStringLiteral("[editing]"));
                else
                    names.append(row->findChild<QLabel*>()->text()); // a section header
            } else {
                names.append(item->text());
            }
        }
        return names;
    }
    // Every row as shown: section and route titles, and for a palette row its
    // depth, name, count, chevron, accessible text (widget and item alike)
    // and whether it is the selected row.
    QStringList describedRows() const {
        QStringList rows;
        QListWidget* list = sidebar->listForTesting();
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            QWidget* row = sidebar->paletteRowWidgetForTesting(i);
            if (!row) row = list->itemWidget(item); // a section header
            const auto* name = row ? row->findChild<QLabel*>(QStringLiteral("paletteName")) : nullptr;
            if (!name) {
                rows.append(row ? row->findChild<QLabel*>()->text() : item->text());
                continue;
            }
            const auto* chevron = row->findChild<SidebarDisclosure*>(QStringLiteral("disclosure"));
            rows.append(
                QStringLiteral("%1 %2 (%3) [%4] %5%6")
                    .arg((row->layout()->contentsMargins().left() - leafMargin()) / 16)
                    .arg(name->text(), row->findChild<QLabel*>(QStringLiteral("paletteCount"))->text(),
                         chevron->isEnabled() ? chevron->accessibleName() : QString(),
                         item->data(Qt::AccessibleTextRole).toString() == row->accessibleName()
                             ? row->accessibleName()
                             : QStringLiteral("accessible texts differ"),
                         i == list->currentRow() && item->isSelected() ? QStringLiteral(" *") : QString()));
        }
        return rows;
    }
    int leafMargin() const { return rowWidget(brand.id)->layout()->contentsMargins().left(); }
    // The same rows described from the library and the open palettes alone,
    // as a sidebar built afresh would show them.
    QStringList expectedRows() const {
        QStringList rows{"Library", "Recent picks", "Palettes"};
        const auto route = controller->model().route();
        for (const auto& visible : SidebarTree::visiblePalettes(
                 library->palettes(), sidebar->treeForTesting().expandedForTesting())) {
            const Palette& p = visible.palette;
            const QString chevron = p.children.isEmpty()                         ? QString()
                                    : sidebar->treeForTesting().isExpanded(p.id) ? QStringLiteral("Collapse")
                                                                                 : QStringLiteral("Expand");
            const bool selected = route && route->paletteID == p.id;
            rows.append(QStringLiteral("%1 %2 (%3) [%4] %5%6")
                            .arg(visible.depth)
                            .arg(p.name, QString::number(p.totalCount()), chevron,
                                 accessibleLabel(p.name, p.totalCount(), p.isLinked()),
                                 selected ? QStringLiteral(" *") : QString()));
        }
        return rows + QStringList{"Tools", "Scale", "Design System"};
    }
    // How many palette rows are in the list with their widgets now.
    int rowsMade() const {
        int n = 0;
        for (int i = 0; i < sidebar->listForTesting()->count(); ++i)
            if (sidebar->paletteRowWidgetForTesting(i)) ++n;
        return n;
    }
    // How many palette rows are made, in the list or held out of view.
    int rowsKept() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return int(sidebar->findChildren<QLabel*>(QStringLiteral("paletteCount")).size());
    }
    QWidget* rowWidget(const QUuid& id) const {
        const int row = sidebar->rowOf(MainWindowRoute::palette(id));
        return row < 0 ? nullptr : sidebar->paletteRowWidgetForTesting(row);
    }
    QAction* menuItem(const QString& title) {
        for (QAction* action : sidebar->addButtonForTesting()->menu()->actions())
            if (action->text() == title) return action;
        return nullptr;
    }
    bool editorFocused() {
        return testing::waitUntil([this] {
            return sidebar->renameField() && QApplication::focusWidget() == sidebar->renameField();
        });
    }
};

TEST_F(SidebarTest, ThreeSectionsWithNestedLinkedAndClosedPalettes) {
    EXPECT_EQ(shownRows(), (QStringList{"Library", "Recent picks", "Palettes", "Brand", "Print",
                                        "Design tokens", "Tools", "Scale", "Design System"}));
    // Routing to a palette two levels down opens its ancestors and selects it.
    model().setRoute(MainWindowRoute::palette(webDark.id));
    EXPECT_EQ(shownRows().mid(3, 5), (QStringList{"Brand", "Web", "Web dark", "Print", "Design tokens"}));
    EXPECT_EQ(sidebar->listForTesting()->currentRow(), sidebar->rowOf(MainWindowRoute::palette(webDark.id)));
    EXPECT_EQ(rowWidget(webDark.id)->layout()->contentsMargins().left() -
                  rowWidget(web.id)->layout()->contentsMargins().left(),
              16);
    QWidget* linked = rowWidget(tokens.id);
    ASSERT_NE(linked->findChild<QWidget*>(QStringLiteral("linkIcon")), nullptr);
    EXPECT_EQ(linked->findChild<QWidget*>(QStringLiteral("linkIcon"))->toolTip(),
              QStringLiteral("Linked to tokens.json"));
    EXPECT_EQ(linked->accessibleName(), QStringLiteral("Design tokens, 5 colors, linked to a file"));
    EXPECT_EQ(rowWidget(brand.id)->findChild<QLabel*>(QStringLiteral("paletteCount"))->text(),
              QStringLiteral("6"));
    screenshot(QStringLiteral("sidebar-sections.png"));

    // Closing Brand hides Web dark too; opening it brings it back.
    rowWidget(brand.id)->findChild<QAbstractButton*>(QStringLiteral("disclosure"))->click();
    EXPECT_EQ(shownRows().mid(3, 3), (QStringList{"Brand", "Print", "Design tokens"}));
    rowWidget(brand.id)->findChild<QAbstractButton*>(QStringLiteral("disclosure"))->click();
    EXPECT_EQ(shownRows().mid(3, 4), (QStringList{"Brand", "Web", "Web dark", "Print"}));

    // Choosing a row routes; no route selects nothing.
    sidebar->listForTesting()->setCurrentRow(sidebar->rowOf(MainWindowRoute::scale()));
    EXPECT_EQ(model().route(), MainWindowRoute::scale());
    model().setRoute(std::nullopt);
    EXPECT_TRUE(sidebar->listForTesting()->selectedItems().isEmpty());
}

// The sidebar's ground is mixed from the palette: a change of appearance
// (also one a launch makes after the window is up) reaches it.
TEST_F(SidebarTest, TheGroundFollowsAChangeOfAppearance) {
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    for (const auto role : {QPalette::Window, QPalette::Base})
        dark.setColor(role, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    QApplication::setPalette(dark);
    const bool followed = testing::waitUntil(
        [this] { return sidebar->listForTesting()->palette().color(QPalette::Base).lightness() < 0x40; });
    QApplication::setPalette(before);
    EXPECT_TRUE(followed) << sidebar->listForTesting()->palette().color(QPalette::Base).name().toStdString();
    EXPECT_TRUE(testing::waitUntil(
        [this] { return sidebar->listForTesting()->palette().color(QPalette::Base).lightness() > 0xc0; }));
}

// The list never narrows its rows by itself: a sidebar made narrower (the
// splitter dragged, or squeezed by the page beside it) has every row follow,
// its count still inside.
TEST_F(SidebarTest, RowsFollowTheSidebarWhenItNarrows) {
    auto* split = qobject_cast<QSplitter*>(sidebar->parentWidget());
    ASSERT_NE(split, nullptr);
    QWidget* row = rowWidget(brand.id);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(
        testing::waitUntil([&] { return row->width() == sidebar->listForTesting()->viewport()->width(); }));
    const int before = sidebar->width();
    split->setSizes({before - 24, split->width() - before + 24});
    ASSERT_TRUE(testing::waitUntil([&] { return sidebar->width() == before - 24; })) << sidebar->width();
    EXPECT_TRUE(testing::waitUntil([&] {
        return row->width() == sidebar->listForTesting()->viewport()->width();
    })) << row->width()
        << " in " << sidebar->listForTesting()->viewport()->width();
    const auto* count = row->findChild<QLabel*>(QStringLiteral("paletteCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_LE(count->mapTo(sidebar->listForTesting()->viewport(), QPoint(count->width(), 0)).x(),
              sidebar->listForTesting()->viewport()->width());
}

// Long names shown together at the window's narrowest: a name and its copy
// ("… 2", as an import names it) and two names with a number in the middle.
// The rows differ as drawn, each keeps in sight where it differs, each tells
// its whole name on hover, and the count ends inside the sidebar.
TEST_F(SidebarTest, LongNamesShownTogetherAreToldApartAndWholeOnHover) {
    const QString longName =
        QStringLiteral("Design tokens for the marketing site, print stylesheet and email templates");
    const QString catalogue = QStringLiteral(" with a long name for the spring catalogue");
    const QDateTime at = clock.now();
    const Palette first(QUuid::createUuid(), longName, {}, {}, {}, at, at);
    library->insert(first, QStringLiteral("Import Palette"));
    const Palette second(QUuid::createUuid(), library->uniquePaletteName(longName), {}, {}, {}, at, at);
    ASSERT_EQ(second.name, longName + QStringLiteral(" 2"));
    library->insert(second, QStringLiteral("Import Palette"));
    const Palette twelve(QUuid::createUuid(), QStringLiteral("Palette 12") + catalogue, {}, {}, {}, at, at);
    const Palette thirteen(QUuid::createUuid(), QStringLiteral("Palette 13") + catalogue, {}, {}, {}, at, at);
    for (const Palette& palette : {twelve, thirteen})
        library->insert(palette, QStringLiteral("Add"));
    controller->model().setRoute(MainWindowRoute::palette(second.id));
    window().resize(640, 720);
    ASSERT_TRUE(testing::waitUntil([this] { return sidebar->listForTesting()->viewport()->width() < 300; }));
    // The rows follow the sidebar's width once the window has settled.
    ASSERT_TRUE(testing::waitUntil([&] {
        for (const Palette* palette : {&first, &second, &twelve, &thirteen}) {
            const QWidget* row = rowWidget(palette->id);
            if (!row || row->width() != sidebar->listForTesting()->viewport()->width()) return false;
        }
        return true;
    }));
    testing::nextEventLoopPass();

    const struct {
        const Palette* palette;
        QString kept; // in sight as drawn
    } rows[] = {
        {&first, QStringLiteral("templates")}, // where it ends, unlike its copy
        {&second, QStringLiteral("\u2026 2")},
        {&twelve, QStringLiteral("Palette 12")},
        {&thirteen, QStringLiteral("Palette 13")},
    };
    QSet<QString> shown;
    for (const auto& r : rows) {
        const Palette* palette = r.palette;
        QWidget* row = rowWidget(palette->id);
        ASSERT_NE(row, nullptr);
        auto* name = row->findChild<MiddleElidedLabel*>(QStringLiteral("paletteName"));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->isShortened()) << name->shownText().toStdString();
        EXPECT_TRUE(name->shownText().contains(r.kept)) << name->shownText().toStdString();
        shown.insert(name->shownText());

        const QPoint at(name->x() + 5, row->height() / 2);
        QHelpEvent hover(QEvent::ToolTip, at, row->mapToGlobal(at));
        QApplication::sendEvent(row, &hover);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), palette->name);
        QToolTip::hideText();

        // The rows follow a change of the sidebar's width a turn later.
        const auto countInside = [&] {
            QWidget* shownRow = rowWidget(palette->id);
            const auto* count =
                shownRow ? shownRow->findChild<QLabel*>(QStringLiteral("paletteCount")) : nullptr;
            return count && count->mapTo(sidebar->listForTesting()->viewport(), QPoint(0, 0)).x() +
                                    count->fontMetrics().horizontalAdvance(count->text()) <=
                                sidebar->listForTesting()->viewport()->width() - SidebarRowStyle::fillInset;
        };
        EXPECT_TRUE(testing::waitUntil(countInside)) << palette->name.toStdString();
    }
    EXPECT_EQ(shown.size(), qsizetype(std::size(rows))) << "rows read alike";
    sidebar->grab().save(testing::artifactPath(QStringLiteral("sidebar-long-copies.png")));
}

// A row keeps what it worked out for its name until the names beside it
// move where it parts from them: a palette that parts from no name leaves
// it as it was; the copy of a long name makes the first one show its end,
// on the screen too.
TEST_F(SidebarTest, AShortenedNameFollowsTheNamesAddedBesideIt) {
    const QString longName =
        QStringLiteral("Pattern library for the marketing site, print stylesheet and email templates");
    const QDateTime at = clock.now();
    const Palette first(QUuid::createUuid(), longName, {}, {}, {}, at, at);
    library->insert(first, QStringLiteral("Import Palette"));
    window().resize(640, 720);
    MiddleElidedLabel* name = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        QWidget* row = rowWidget(first.id);
        name = row ? row->findChild<MiddleElidedLabel*>(QStringLiteral("paletteName")) : nullptr;
        return name && row->width() == sidebar->listForTesting()->viewport()->width() && name->isShortened();
    }));
    testing::nextEventLoopPass();
    const auto onScreen = [&] {
        const QPoint origin = name->mapTo(&window(), QPoint(0, 0));
        return window()
            .screen()
            ->grabWindow(window().winId(), origin.x(), origin.y(), name->width(), name->height())
            .toImage();
    };
    const QString alone = name->shownText();
    EXPECT_FALSE(alone.contains(QStringLiteral("templates"))) << alone.toStdString();
    const QImage drawnAlone = onScreen();

    const Palette ink(QUuid::createUuid(), QStringLiteral("Ink"), {}, {}, {}, at, at);
    library->insert(ink, QStringLiteral("Add"));
    ASSERT_TRUE(testing::waitUntil([&] { return rowWidget(ink.id) != nullptr; }));
    EXPECT_EQ(name->shownText(), alone);

    const Palette copy(QUuid::createUuid(), library->uniquePaletteName(longName), {}, {}, {}, at, at);
    library->insert(copy, QStringLiteral("Import Palette"));
    // Asked right after the change, before any later layout could move it.
    EXPECT_TRUE(name->shownText().contains(QStringLiteral("templates"))) << name->shownText().toStdString();
    EXPECT_TRUE(testing::waitUntil([&] { return onScreen() != drawnAlone; }))
        << "the row was not drawn again";
}

// Names arrive from synced files and the bridge at any length: a palette
// named with 10 MB (kept at the longest a name may be), beside its copy
// (named as the library names copies), is shown by what fits of it, told
// apart by the copy's number, and its tooltip and size ask for no more of it
// than a screen could show.
TEST_F(SidebarTest, APaletteNamedWithTenMegabytesIsShownByWhatFits) {
    const QString huge =
        QStringLiteral("Brand colours for the spring catalogue ").repeated(270'000).trimmed();
    ASSERT_GE(huge.size() * 2, 10'000'000);
    const QDateTime at = clock.now();
    const Palette first(QUuid::createUuid(), huge, {}, {}, {}, at, at);
    const Palette copy(QUuid::createUuid(), Library::uniqueName(huge, {huge}), {}, {}, {}, at, at);
    for (const Palette& palette : {first, copy})
        library->insert(palette, QStringLiteral("Add"));
    controller->model().setRoute(MainWindowRoute::palette(copy.id));
    window().resize(640, 720);
    ASSERT_TRUE(testing::waitUntil([&] {
        const QWidget* row = rowWidget(copy.id);
        return row && row->width() == sidebar->listForTesting()->viewport()->width();
    }));
    testing::nextEventLoopPass();

    const int widest = 2 * QGuiApplication::primaryScreen()->virtualSize().width() + 4000;
    QSet<QString> shown;
    for (const Palette* palette : {&first, &copy}) {
        QWidget* row = rowWidget(palette->id);
        ASSERT_NE(row, nullptr);
        auto* name = row->findChild<MiddleElidedLabel*>(QStringLiteral("paletteName"));
        ASSERT_NE(name, nullptr);
        const QString text = name->shownText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Brand"))) << text.toStdString();
        EXPECT_LE(name->fontMetrics().horizontalAdvance(text), name->contentsRect().width() + 1)
            << text.toStdString();
        EXPECT_LE(name->sizeHint().width(), widest);
        shown.insert(text);

        const QPoint at(name->x() + 5, row->height() / 2);
        QHelpEvent hover(QEvent::ToolTip, at, row->mapToGlobal(at));
        QApplication::sendEvent(row, &hover);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().startsWith(huge.left(100)));
        EXPECT_TRUE(QToolTip::text().endsWith(library->palette(palette->id)->name.right(100)));
        EXPECT_LT(QToolTip::text().size(), 100'000);
        QToolTip::hideText();
    }
    EXPECT_EQ(shown.size(), 2) << "the copy reads like the first";
    auto* title = controller->viewForTesting()->findChild<MiddleElidedLabel*>(QStringLiteral("pageTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->shownText().endsWith(QStringLiteral("\u2026 2"))) << title->shownText().toStdString();
}

TEST_F(SidebarTest, ADraggedRowLooksLikeTheRow) {
    // The palette row is a widget over an item with no text of its own: the
    // drag image shows the widget, name and count, not an empty bar.
    QListWidgetItem* item =
        sidebar->listForTesting()->item(sidebar->rowOf(MainWindowRoute::palette(print.id)));
    const QImage image = sidebar->listForTesting()->dragImage(item).toImage();
    ASSERT_FALSE(image.isNull());
    image.save(testing::artifactPath(QStringLiteral("sidebar-drag-image.png")));
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 110) ++ink;
    EXPECT_GT(ink, 20);
}

TEST_F(SidebarTest, TwoNewPalettesGetUniqueNamesAndAFocusedField) {
    menuItem(QStringLiteral("New Palette"))->trigger();
    ASSERT_TRUE(editorFocused());
    const Palette first = library->palettes().last();
    EXPECT_EQ(sidebar->renameField()->text(), QStringLiteral("New palette"));
    menuItem(QStringLiteral("New Palette"))->trigger();
    ASSERT_TRUE(editorFocused());
    const Palette second = library->palettes().last();
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(second.name, QStringLiteral("New palette 2"));
    EXPECT_EQ(sidebar->renameField()->text(), QStringLiteral("New palette 2"));
    EXPECT_EQ(model().route(), MainWindowRoute::palette(second.id));
    screenshot(QStringLiteral("sidebar-new-palette.png"));
}

TEST_F(SidebarTest, ADoubleClickRenamesAndTheHeaderMenuAsksForAnExtraction) {
    QListWidget* list = sidebar->listForTesting();
    const QRect row = list->visualItemRect(list->item(sidebar->rowOf(MainWindowRoute::palette(print.id))));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(model().route(), MainWindowRoute::palette(print.id)); // the first click still selects
    ASSERT_TRUE(editorFocused());
    EXPECT_EQ(sidebar->treeForTesting().renamingID(), print.id);
    EXPECT_EQ(sidebar->renameField()->text(), QStringLiteral("Print"));
    EXPECT_EQ(sidebar->renameField()->placeholderText(), QStringLiteral("Name"));

    EXPECT_EQ(sidebar->addButtonForTesting()->toolTip(),
              QStringLiteral("New palette, or import a CSS/tokens file"));
    menuItem(QStringLiteral("From Image, Camera or Website…"))->trigger();
    ASSERT_TRUE(model().extractRequest());
    EXPECT_EQ(model().extractRequest()->source, ExtractRequest::Source::image);
    EXPECT_FALSE(model().extractRequest()->image);
    EXPECT_FALSE(model().extractRequest()->imageName);
    EXPECT_FALSE(model().extractRequest()->url);
    model().setExtractRequest(std::nullopt);
    ASSERT_NE(menuItem(QStringLiteral("Import from File…")), nullptr);
}

TEST_F(SidebarTest, AContextClickOnARowLeavesThePageAsItIs) {
    model().setRoute(MainWindowRoute::history());
    QListWidget* list = sidebar->listForTesting();
    const QRect row = list->visualItemRect(list->item(sidebar->rowOf(MainWindowRoute::palette(print.id))));
    QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, row.center());
    QTest::mouseRelease(list->viewport(), Qt::RightButton, Qt::NoModifier, row.center());
    EXPECT_EQ(model().route(), MainWindowRoute::history());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(model().route(), MainWindowRoute::palette(print.id));
}

TEST_F(SidebarTest, RenamingByKeyboard) {
    sidebar->treeForTesting().startRename(print.id);
    ASSERT_TRUE(editorFocused());
    QLineEdit* field = sidebar->renameField();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("  Posters "));
    // A library change meanwhile (an import, a bridge edit) keeps the field and the text.
    library->addSwatch(ColorValue::sRGB8(1, 2, 3), QStringLiteral("x"), brand.id);
    ASSERT_TRUE(editorFocused());
    EXPECT_EQ(sidebar->renameField()->text(), QStringLiteral("  Posters "));
    QTest::keyClick(sidebar->renameField(), Qt::Key_Return);
    EXPECT_TRUE(
        testing::waitUntil([&] { return library->palette(print.id)->name == QStringLiteral("Posters"); }));
    EXPECT_FALSE(sidebar->treeForTesting().renamingID());

    // Escape keeps the name.
    sidebar->treeForTesting().startRename(print.id);
    ASSERT_TRUE(editorFocused());
    sidebar->renameField()->selectAll();
    QTest::keyClicks(sidebar->renameField(), QStringLiteral("Gone"));
    QTest::keyClick(sidebar->renameField(), Qt::Key_Escape);
    EXPECT_TRUE(testing::waitUntil([&] { return !sidebar->renameField(); }));
    EXPECT_EQ(library->palette(print.id)->name, QStringLiteral("Posters"));

    // Emptied and Return: "Untitled".
    sidebar->treeForTesting().startRename(print.id);
    ASSERT_TRUE(editorFocused());
    sidebar->renameField()->selectAll();
    QTest::keyClick(sidebar->renameField(), Qt::Key_Backspace);
    QTest::keyClick(sidebar->renameField(), Qt::Key_Return);
    EXPECT_TRUE(
        testing::waitUntil([&] { return library->palette(print.id)->name == QStringLiteral("Untitled"); }));
}

// F2 on the selected palette row renames it, as file managers do; on a row
// that is no palette it does nothing. A command from outside the window asks
// for a name field through the model, which the sidebar takes and clears.
TEST_F(SidebarTest, F2AndARenameRequestOpenTheNameField) {
    QListWidget* list = sidebar->listForTesting();
    model().setRoute(MainWindowRoute::history());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_FALSE(sidebar->treeForTesting().renamingID());

    model().setRoute(MainWindowRoute::palette(print.id));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    ASSERT_TRUE(editorFocused());
    EXPECT_EQ(sidebar->treeForTesting().renamingID(), print.id);
    QTest::keyClicks(sidebar->renameField(), QStringLiteral("Posters"));
    QTest::keyClick(sidebar->renameField(), Qt::Key_Return);
    EXPECT_TRUE(
        testing::waitUntil([&] { return library->palette(print.id)->name == QStringLiteral("Posters"); }));
    // Return hands the keyboard back to the list, on the row: F2 goes on from there.
    EXPECT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == list; }));
    QTest::keyClick(list, Qt::Key_F2);
    ASSERT_TRUE(editorFocused());
    EXPECT_EQ(sidebar->treeForTesting().renamingID(), print.id);
    QTest::keyClick(sidebar->renameField(), Qt::Key_Escape);
    EXPECT_TRUE(testing::waitUntil([&] { return QApplication::focusWidget() == list; }));

    model().setRenameRequest(tokens.id);
    ASSERT_TRUE(editorFocused());
    EXPECT_EQ(sidebar->treeForTesting().renamingID(), tokens.id);
    EXPECT_FALSE(model().renameRequest());
}

// The keys of a tree view open and close palettes: Right opens a closed
// one and goes on to the first sub-palette of an open one, Left closes an
// open one and goes up to the parent of any other, + and − only open and
// close. On a row without sub-palettes Right does nothing: the selection
// stays rather than moving sideways as a plain list's would.
TEST_F(SidebarTest, TreeKeysOpenCloseAndWalkThePaletteRows) {
    QListWidget* list = sidebar->listForTesting();
    const auto selected = [&] { return model().route(); };
    const QString brandRows = QStringLiteral("Brand|Print|Design tokens");
    const auto palettesShown = [&] { return shownRows().mid(3, shownRows().size() - 6).join(u'|'); };
    model().setRoute(MainWindowRoute::palette(brand.id));
    ASSERT_EQ(palettesShown(), brandRows);
    list->setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString rows; // the palette rows shown after the key
        QUuid route;  // the palette selected after it
    } steps[] = {
        {Qt::Key_Right, Qt::NoModifier, "Brand|Web|Print|Design tokens", brand.id},
        {Qt::Key_Right, Qt::NoModifier, "Brand|Web|Print|Design tokens", web.id},
        {Qt::Key_Plus, Qt::ShiftModifier, "Brand|Web|Web dark|Print|Design tokens", web.id},
        {Qt::Key_Right, Qt::NoModifier, "Brand|Web|Web dark|Print|Design tokens", webDark.id},
        {Qt::Key_Right, Qt::NoModifier, "Brand|Web|Web dark|Print|Design tokens", webDark.id}, // a leaf
        {Qt::Key_Left, Qt::NoModifier, "Brand|Web|Web dark|Print|Design tokens", web.id},
        {Qt::Key_Minus, Qt::NoModifier, "Brand|Web|Print|Design tokens", web.id},
        {Qt::Key_Minus, Qt::NoModifier, "Brand|Web|Print|Design tokens", web.id},
        {Qt::Key_Left, Qt::NoModifier, "Brand|Web|Print|Design tokens", brand.id},
        {Qt::Key_Left, Qt::NoModifier, brandRows, brand.id},
        {Qt::Key_Left, Qt::NoModifier, brandRows, brand.id}, // closed and at the top
        {Qt::Key_Plus, Qt::KeypadModifier, "Brand|Web|Print|Design tokens", brand.id},
    };
    int n = 0;
    for (const auto& step : steps) {
        QTest::keyClick(list, step.key, step.modifiers);
        EXPECT_EQ(palettesShown(), step.rows) << "step " << n;
        EXPECT_EQ(selected(), MainWindowRoute::palette(step.route)) << "step " << n;
        EXPECT_EQ(list->currentRow(), sidebar->rowOf(MainWindowRoute::palette(step.route))) << "step " << n;
        ++n;
    }
    // Down then reaches the sub-palette, and F2 renames it.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(selected(), MainWindowRoute::palette(web.id));
    QTest::keyClick(list, Qt::Key_F2);
    ASSERT_TRUE(editorFocused());
    EXPECT_EQ(sidebar->treeForTesting().renamingID(), web.id);
    QTest::keyClick(sidebar->renameField(), Qt::Key_Escape);
}

TEST_F(SidebarTest, DraggingRowsReordersAsOneStepAndKeepsChildrenUnderTheirParent) {
    model().setRoute(MainWindowRoute::palette(web.id)); // Brand open: Brand, Web, Print, Design tokens
    testing::waitUntil([] { return false; }, 20);
    const qsizetype steps = library->undoManager().undoCountForTesting();
    const int first = sidebar->rowOf(MainWindowRoute::palette(brand.id));
    // "Design tokens" dropped above the first palette row.
    sidebar->listForTesting()->onMove(sidebar->rowOf(MainWindowRoute::palette(tokens.id)), first);
    ASSERT_TRUE(testing::waitUntil([&] { return library->palettes().first().id == tokens.id; }));
    for (qsizetype i = 0; i < library->palettes().size(); ++i)
        EXPECT_EQ(library->palettes()[i].sortIndex, i);
    testing::waitUntil([] { return false; }, 20);
    EXPECT_EQ(library->undoManager().undoCountForTesting(), steps + 1);
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Move Palette"));

    // Web dropped at the very end stays Brand's child.
    sidebar->listForTesting()->onMove(sidebar->rowOf(MainWindowRoute::palette(web.id)),
                                      sidebar->listForTesting()->count());
    testing::waitUntil([] { return false; }, 20);
    EXPECT_EQ(library->rootPalette(web.id)->id, brand.id);
    EXPECT_EQ(shownRows().mid(3, 4), (QStringList{"Design tokens", "Brand", "Web", "Print"}));
}

TEST_F(SidebarTest, ARowDraggedWithTheMouseMovesAboveTheRowItIsDroppedOn) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "needs xdotool";
    window().raise();
    window().activateWindow();
    ASSERT_TRUE(testing::waitUntil([this] { return QApplication::activeWindow() == &window(); }));
    QListWidget* list = sidebar->listForTesting();
    const auto centre = [&](const QUuid& id) {
        const QRect rect = list->visualItemRect(list->item(sidebar->rowOf(MainWindowRoute::palette(id))));
        return list->viewport()->mapToGlobal(rect.center());
    };
    const QPoint from = centre(tokens.id);
    const QPoint onto = centre(brand.id) - QPoint(0, 6); // the upper half of "Brand"
    const auto at = [](const QPoint& p) {
        return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())};
    };
    QStringList script = at(from) + QStringList{"mousedown", "1", "sleep", "0.1"} + at(from - QPoint(0, 12)) +
                         QStringList{"sleep", "0.1"} + at(onto + QPoint(0, 2)) + QStringList{"sleep", "0.2"} +
                         at(onto) + QStringList{"sleep", "0.2", "mouseup", "1"};
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("xdotool"), script));
    EXPECT_TRUE(testing::waitUntil([&] { return library->palettes().first().id == tokens.id; }, 5000));
    EXPECT_EQ(shownRows().mid(3, 3), (QStringList{"Design tokens", "Brand", "Print"}));
    testing::waitUntil([] { return false; }, 50);
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Move Palette"));
    screenshot(QStringLiteral("sidebar-after-drag.png"));
}

TEST_F(SidebarTest, EachLibraryChangeAndItsUndoLeaveTheRowsAsAFreshSidebarWouldShowThem) {
    model().setRoute(MainWindowRoute::palette(webDark.id)); // opens Brand and Web
    ASSERT_EQ(describedRows(), expectedRows());
    const auto nextStep = [] {
        QCoreApplication::processEvents();
    }; // an undo step closes when the loop turns
    struct Change {
        const char* what;
        std::function<void()> make;
        QList<QUuid> rebuiltRows; // rows whose look changes shape; every other shown row keeps its widget
    };
    const QList<Change> changes{
        {"add", [&] { library->addPalette(QStringLiteral("Added")); }, {}},
        {"remove", [&] { library->deletePalette(print.id); }, {}},
        {"rename",
         [&] {
             library->updatePalette(tokens.id, QStringLiteral("Rename Palette"), std::nullopt,
                                    [](Palette& p) { p.name = QStringLiteral("Tokens"); });
         },
         {}},
        {"move",
         [&] {
             library->transaction(QStringLiteral("Move Palette"), [&] { library->movePalettes({2}, 0); });
         },
         {}},
        {"move a sub-palette",
         [&] {
             library->addPalette(QStringLiteral("Web light"), brand.id);
             nextStep();
             library->moveChildren(brand.id, {1}, 0);
         },
         {}},
        {"nest under a leaf", [&] { library->addPalette(QStringLiteral("Sub"), tokens.id); }, {tokens.id}},
        {"count",
         [&] { library->addSwatch(ColorValue::sRGB8(9, 9, 9), QStringLiteral("x"), webDark.id); },
         {}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        QHash<QUuid, QPointer<QWidget>> before;
        for (const auto& visible : sidebar->treeForTesting().visiblePalettes())
            before.insert(visible.palette.id, rowWidget(visible.palette.id));
        const qsizetype steps = library->undoManager().undoCountForTesting();
        change.make();
        nextStep();
        EXPECT_EQ(describedRows(), expectedRows());
        EXPECT_EQ(model().route(), MainWindowRoute::palette(webDark.id));
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (change.rebuiltRows.contains(it.key()) || !library->palette(it.key())) continue;
            EXPECT_TRUE(it.value() && rowWidget(it.key()) == it.value())
                << library->palette(it.key())->name.toStdString();
        }
        while (library->undoManager().undoCountForTesting() > steps) {
            library->undoManager().undo();
            nextStep();
        }
        EXPECT_EQ(describedRows(), expectedRows());
    }
    // Opening and closing a palette inserts and removes the rows below it only.
    QPointer<QWidget> tokensRow = rowWidget(tokens.id);
    sidebar->treeForTesting().setExpanded(print.id, true);
    EXPECT_EQ(describedRows(), expectedRows());
    sidebar->treeForTesting().setExpanded(brand.id, false);
    EXPECT_EQ(describedRows(), expectedRows());
    EXPECT_EQ(model().route(), MainWindowRoute::palette(webDark.id)); // hidden, still the route
    EXPECT_TRUE(tokensRow && rowWidget(tokens.id) == tokensRow);
}

TEST_F(SidebarTest, ARenameStartedWhileAnotherIsOpenTakesOver) {
    // Print is being renamed (its field lost the focus to a sheet, say) when
    // a rename of Brand, above it, starts: Brand's field stores its name.
    sidebar->treeForTesting().startRename(print.id);
    ASSERT_TRUE(editorFocused());
    sidebar->treeForTesting().startRename(brand.id);
    ASSERT_TRUE(testing::waitUntil([&] {
        return sidebar->renameField() && sidebar->renameField()->text() == QStringLiteral("Brand") &&
               QApplication::focusWidget() == sidebar->renameField();
    }));
    sidebar->renameField()->selectAll();
    QTest::keyClicks(sidebar->renameField(), QStringLiteral("Renamed"));
    QTest::keyClick(sidebar->renameField(), Qt::Key_Return);
    EXPECT_TRUE(
        testing::waitUntil([&] { return library->palette(brand.id)->name == QStringLiteral("Renamed"); }));
    EXPECT_EQ(library->palette(print.id)->name, QStringLiteral("Print"));
}

TEST_F(SidebarTest, ARenameSurvivesRowsMovingAroundIt) {
    sidebar->treeForTesting().startRename(tokens.id);
    ASSERT_TRUE(editorFocused());
    QTest::keyClicks(sidebar->renameField(), QStringLiteral("Tok"));
    QPointer<QLineEdit> field = sidebar->renameField();
    // The renamed row moves to the top and a new palette lands above it: the
    // same field keeps its focus and text.
    library->transaction(QStringLiteral("Move Palette"), [&] { library->movePalettes({2}, 0); });
    library->insert(
        Palette(QUuid::createUuid(), QStringLiteral("From plug-in"), {}, {}, {}, clock.now(), clock.now()),
        QStringLiteral("Add Palette"));
    library->transaction(QStringLiteral("Move Palette"), [&] { library->movePalettes({3}, 0); });
    EXPECT_EQ(sidebar->renameField(), field.data());
    ASSERT_TRUE(editorFocused());
    EXPECT_EQ(shownRows().mid(3, 5), (QStringList{"From plug-in", "[editing]", "Brand", "Print", "Tools"}));
    QTest::keyClick(sidebar->renameField(), Qt::Key_Return);
    EXPECT_TRUE(
        testing::waitUntil([&] { return library->palette(tokens.id)->name == QStringLiteral("Tok"); }));
    EXPECT_TRUE(testing::waitUntil([&] { return !sidebar->renameField(); }));
    EXPECT_EQ(describedRows(), expectedRows());
}

TEST_F(SidebarTest, InABigLibraryOnlyRowsNearTheViewHaveWidgetsAndScrolledToRowsShowTheirChanges) {
    QList<QUuid> ids;
    library->transaction(QStringLiteral("Add"), [&] {
        for (int i = 0; i < 300; ++i)
            ids.append(library->addPalette(QStringLiteral("Bulk %1").arg(i)).id);
    });
    QCoreApplication::processEvents();
    QListWidget* list = sidebar->listForTesting();
    const auto widgets = [&] { return rowsMade(); };
    const QPointer<QWidget> brandRow = rowWidget(brand.id);
    EXPECT_NE(brandRow, nullptr);
    EXPECT_EQ(rowWidget(ids.last()), nullptr);
    EXPECT_LT(widgets(), 100);

    // Changed while out of view: the row shows the change once scrolled to.
    library->updatePalette(ids.last(), QStringLiteral("Rename Palette"), std::nullopt,
                           [](Palette& p) { p.name = QStringLiteral("Last one"); });
    library->addSwatch(ColorValue::sRGB8(1, 2, 3), QStringLiteral("x"), ids.last());
    list->scrollToBottom();
    ASSERT_NE(rowWidget(ids.last()), nullptr);
    EXPECT_EQ(rowWidget(ids.last())->findChild<QLabel*>(QStringLiteral("paletteName"))->text(),
              QStringLiteral("Last one"));
    EXPECT_EQ(rowWidget(ids.last())->findChild<QLabel*>(QStringLiteral("paletteCount"))->text(),
              QStringLiteral("1"));
    EXPECT_EQ(rowWidget(ids.last())->accessibleName(), QStringLiteral("Last one, 1 color"));
    // A row made once is kept out of the list, so scrolling back to it makes
    // nothing again, and the list holds only the rows near the view.
    EXPECT_EQ(rowWidget(brand.id), nullptr);
    EXPECT_TRUE(brandRow);
    EXPECT_LT(widgets(), 100);
    // The rows lie on one sheet: a scroll moves it, not each row.
    EXPECT_LT(list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 10);
    // Every row in the viewport has its widget, placed over its item.
    for (int i = 0; i < list->count(); ++i) {
        const QRect rect = list->visualItemRect(list->item(i));
        if (!rect.intersects(list->viewport()->rect()) || !(list->item(i)->flags() & Qt::ItemIsDragEnabled))
            continue;
        QWidget* row = sidebar->paletteRowWidgetForTesting(i);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->mapTo(list->viewport(), QPoint(0, 0)), rect.topLeft());
    }
    screenshot(QStringLiteral("sidebar-big-library-end.png"));

    // A taller window shows more rows, all with their widgets.
    window().resize(1100, 900);
    ASSERT_TRUE(testing::waitUntil([&] { return list->viewport()->height() > 700; }));
    list->scrollToTop();
    EXPECT_EQ(rowWidget(brand.id), brandRow);
    for (int i = 0; i < list->count(); ++i) {
        const QRect rect = list->visualItemRect(list->item(i));
        if (rect.intersects(list->viewport()->rect()) && (list->item(i)->flags() & Qt::ItemIsDragEnabled))
            EXPECT_NE(sidebar->paletteRowWidgetForTesting(i), nullptr) << i;
    }
    screenshot(QStringLiteral("sidebar-big-library-top.png"));
}

// Rows made while scrolling stay made up to a bound; scrolled past it, the
// rows out of view are let go, and the rows in view keep their widgets.
TEST_F(SidebarTest, RowsMadeWhileScrollingAreKeptUpToABound) {
    const qsizetype total = Sidebar::keptRows + 300;
    library->transaction(QStringLiteral("Add"), [&] {
        for (qsizetype i = 0; i < total; ++i)
            library->addPalette(QStringLiteral("Bulk %1").arg(i));
    });
    QCoreApplication::processEvents();
    QListWidget* list = sidebar->listForTesting();
    const auto made = [&] { return qsizetype(rowsKept()); };
    // Down the whole list a page at a time, as a user reading it would.
    QScrollBar* bar = list->verticalScrollBar();
    for (int value = 0; value < bar->maximum(); value += bar->pageStep())
        bar->setValue(value);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const int inView = list->viewport()->height() / 16 + 20;
    EXPECT_GT(made(), Sidebar::keptRows / 2);
    EXPECT_LE(made(), Sidebar::keptRows + inView);
    EXPECT_EQ(rowWidget(brand.id), nullptr);
    for (int i = 0; i < list->count(); ++i) {
        const QRect rect = list->visualItemRect(list->item(i));
        if (rect.intersects(list->viewport()->rect()) && (list->item(i)->flags() & Qt::ItemIsDragEnabled))
            EXPECT_NE(sidebar->paletteRowWidgetForTesting(i), nullptr) << i;
    }
}

} // namespace
} // namespace tessik::mainwindowtest
