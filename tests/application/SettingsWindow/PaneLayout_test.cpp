// The panes as laid out in the real window: no row may push a button or a
// picker out of the pane (the form has no horizontal scroll bar), and the
// reorderable lists' rows follow the list's width at every resize.
#include "SettingsWindowSupport.h"

#include "Platform/Appearance.h"
#include "SettingsWindow/DockSettings.h"
#include "SettingsWindow/FormatsSettings.h"
#include "SettingsWindow/ReadoutList.h"
#include "SettingsWindow/SettingsForm.h"
#include "Views/MiddleElidedLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace tessik::settingstest {
namespace {

// Names a control in a failure message by its class and label. A button without text, such as one
// with only an icon, is named by its tool tip; a widget that is neither button nor picker gets
// empty quotes.
QString describe(const QWidget* widget) {
    QString text;
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text().isEmpty() ? button->toolTip() : button->text();
    else if (auto* picker = qobject_cast<const QComboBox*>(widget))
        text = QStringLiteral("picker ") + picker->accessibleName();
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" “") + text +
           QStringLiteral("”");
}

// Every shown button and picker under the scroll area whose horizontal extent
// leaves the scroll area's viewport or any widget between (a row or a list
// clips what sticks out of it).
QStringList controlsOutside(QScrollArea* scroll) {
    QStringList outside;
    // Each control is mapped into its parents one after another, up to the viewport. A button 120
    // wide at 300 in a row 400 wide ends at 420 and is reported as leaving that row.
    QWidget* viewport = scroll->viewport();
    const auto widgets = scroll->widget()->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget)) continue;
        // Asks whether the control would show if the scroll area did, so controls hidden on
        // purpose are not measured.
        if (!widget->isVisibleTo(scroll)) continue;
        for (QWidget* clip = widget->parentWidget(); clip; clip = clip->parentWidget()) {
            const int left = widget->mapTo(clip, QPoint(0, 0)).x();
            if (left < 0 || left + widget->width() > clip->width()) {
                outside.append(describe(widget) + QStringLiteral(" leaves ") +
                               QString::fromLatin1(clip->metaObject()->className()) + QStringLiteral(" ") +
                               QString::number(left) + QStringLiteral("+") +
                               QString::number(widget->width()) + QStringLiteral(" of ") +
                               QString::number(clip->width()));
                // One report for each control, naming the innermost widget that cuts it off.
                break;
            }
            // Comes after the measurement, so the viewport itself is still compared but nothing
            // above it is.
            if (clip == viewport) break;
        }
    }
    return outside;
}

// Rows of a list whose widget is not as wide as the list's viewport.
QStringList staleRows(const QListWidget* list) {
    QStringList stale;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        QWidget* row = list->itemWidget(item);
        // Hidden items and items without a widget have no laid-out row to measure.
        if (item->isHidden() || !row) continue;
        // Both are needed: a row of the right width that starts at 10 would still be cut off at
        // its right end.
        if (row->width() != list->viewport()->width() || row->x() != 0)
            stale.append(QStringLiteral("row %1: %2 at %3 in %4")
                             .arg(i)
                             .arg(row->width())
                             .arg(row->x())
                             .arg(list->viewport()->width()));
    }
    return stale;
}

// Fixture for measuring panes in a shown window. Tests change the content, call settle() so that
// the layout catches up, then expect empty lists from controlsOutside and staleRows, whose entries
// name the offenders on failure.
class PaneLayout : public SettingsWindowTest {
protected:
    void SetUp() override {
        SettingsWindowTest::SetUp();
        // A skip or a failure here means the test body does not run, but TearDown still does, so
        // TearDown may rely only on members with initial values.
        if (!onX11()) GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(shownAndExposed());
    }
    void TearDown() override {
        // The palette is set for the whole application, so a dark one left behind would reach the
        // tests that follow.
        if (darkApplied) QApplication::setPalette(lightPalette);
        SettingsWindowTest::TearDown();
    }
    // Takes the pane's form without a null check, so it is only for panes that have one; the test
    // over all panes looks the form up itself.
    QScrollArea* scrollArea() { return pane()->findChild<SettingsForm*>()->scrollAreaForTesting(); }
    void settle() {
        // Several passes, since handling one layout or resize event can post the next. Deferred
        // deletes are sent explicitly because running pending events by hand need not deliver
        // them, and rows already replaced would otherwise still be found by findChildren.
        for (int i = 0; i < 3; ++i) {
            testing::nextEventLoopPass();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void useAppearance(bool dark) {
        // Saves the light palette only on the first switch to dark; on a second dark call the
        // current palette is already dark and would overwrite it.
        if (dark && !darkApplied) {
            lightPalette = QGuiApplication::palette();
            darkApplied = true;
        }
        // The test's preferences have no appearance service: apply the palette as the application does.
        QApplication::setPalette(dark ? QtAppearance::darkPalette() : lightPalette);
        settings.setAppearance(dark ? AppAppearance::dark : AppAppearance::light);
    }

    bool darkApplied = false;
    // Has a value from the start because useAppearance(false) may come before the first switch to
    // dark.
    QPalette lightPalette = QGuiApplication::palette();
};

TEST_F(PaneLayout, FormatsPaneKeepsEveryControlInsideThePane) {
    // 42 characters seven times, 294 in all, far more than a row can show.
    const QString longName = QStringLiteral("A custom format whose name goes on and on ").repeated(7);
    const QString longTemplate =
        QStringLiteral("[UIColor colorWithRed:{rf:3} green:{gf:3} blue:{bf:3} alpha:{a}] ").repeated(5);
    // 12 + 288 = 300 characters, with no space in the long run where a line could break.
    const QString longKey = QStringLiteral("org.example.") + QString(288, QLatin1Char('k'));
    const ColorFormat objc = *ColorFormat::builtIn(QStringLiteral("objc-uicolor"));
    // Each case puts one kind of awkward content into the library or the settings. The functions
    // capture the strings above by reference and run later, in the loop, within the same function.
    const struct Case {
        const char* name;
        std::function<void()> apply;
    } cases[] = {
        {"objc-duplicate", [&] { library->saveCustomFormat(ColorFormat::customCopy(objc)); }},
        {"long-name",
         [&] {
             library->saveCustomFormat({QStringLiteral("custom-longname"), longName, QStringLiteral("{hex}"),
                                        QStringLiteral("Custom"), false});
         }},
        {"long-template",
         [&] {
             // The reverse of the case before: a short name with a long template, so each text is
             // strained by itself.
             library->saveCustomFormat({QStringLiteral("custom-longtmpl"), QStringLiteral("Long template"),
                                        longTemplate, QStringLiteral("Custom"), false});
         }},
        {"long-rule-key",
         [&] {
             // The rule's picker shows a long custom format's name too.
             library->saveCustomFormat({QStringLiteral("custom-longname"), longName, QStringLiteral("{hex}"),
                                        QStringLiteral("Custom"), false});
             // Edits a copy and writes it back whole, so the rules already there are kept.
             SmartFormatRules rules = settings.smartFormat();
             rules.rules.insert(longKey, QStringLiteral("custom-longname"));
             // 12 + 40 + 1 = 53 characters, a shorter key beside the one of 300; both rules lead
             // to the format with the long name.
             rules.rules.insert(QStringLiteral("org.example.") + QString(40, QLatin1Char('p')) +
                                    QLatin1Char('.'),
                                QStringLiteral("custom-longname"));
             settings.setSmartFormat(rules);
         }},
        {"many-readouts",
         [&] {
             library->saveCustomFormat(ColorFormat::customCopy(objc));
             library->saveCustomFormat({QStringLiteral("custom-longname"), longName, longTemplate,
                                        QStringLiteral("Custom"), false});
             // Collected after the two saves, so the readouts include both custom formats as well
             // as the built-in ones.
             QStringList ids;
             for (const ColorFormat& format : ColorFormat::allFormats(library->customFormats()))
                 ids.append(format.id);
             settings.setReadoutFormatIDs(ids);
             settings.setDefaultFormatID(QStringLiteral("custom-longname"));
         }},
    };
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
            // A clean start for each case.
            for (const ColorFormat& format : std::vector<ColorFormat>(library->customFormats()))
                library->deleteCustomFormat(format.id);
            settings.resetToDefaults();
            // From the second case on the window already shows the formats pane; going by way of
            // another tab makes this a real change of tab.
            controller->show(SettingsTab::general);
            controller->show(SettingsTab::formats);
            // Applied while the pane is in view, so the pane has to take up the new content by
            // itself.
            c.apply();
            settle();
            QScrollArea* scroll = scrollArea();
            ASSERT_TRUE(scroll);
            // The form has no horizontal scroll bar, so whatever lay beyond the viewport could not
            // be reached.
            EXPECT_EQ(scroll->widget()->width(), scroll->viewport()->width())
                << "the form is wider than the pane";
            EXPECT_EQ(controlsOutside(scroll), QStringList());
            // Every one-line text of the rows gives way in the middle.
            for (auto* label : scroll->widget()->findChildren<MiddleElidedLabel*>()) {
                if (!label->isVisibleTo(scroll)) continue;
                // Maps the label's right edge into the viewport: one that starts at 200 and is 150
                // wide ends at 350, which must not exceed the viewport's width.
                EXPECT_LE(label->mapTo(scroll->viewport(), QPoint(label->width(), 0)).x(),
                          scroll->viewport()->width())
                    << label->text().left(40).toStdString();
            }
            // The format that caused it can still be deleted.
            qsizetype deletes = 0;
            for (auto* button : scroll->widget()->findChildren<QToolButton*>(QStringLiteral("deleteFormat")))
                if (button->isVisibleTo(scroll)) ++deletes;
            // One shown button for each custom format: one in the first case, two in the last.
            EXPECT_EQ(deletes, qsizetype(library->customFormats().size()));
            const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
            screenshot(QStringLiteral("settings-formats-%1-%2.png").arg(QString::fromLatin1(c.name), mode));
            // The rules and the custom formats are at the end of the pane.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            // Lets the scrolled pane lay itself out before the picture is taken.
            settle();
            screenshot(
                QStringLiteral("settings-formats-%1-%2-end.png").arg(QString::fromLatin1(c.name), mode));
        }
    }
}

TEST_F(PaneLayout, DockRowsFollowTheListWhenThePaneStartsToScroll) {
    controller->show(SettingsTab::dock);
    auto* dock = paneAs<DockSettings>();
    ASSERT_TRUE(dock);
    // No rows: no blank band under "Recent picks".
    EXPECT_FALSE(dock->listForTesting()->isVisibleTo(dock));
    // Enough palettes to overflow the pane. The red value ends at 10 * 23 = 230, inside the range
    // of 8 bits.
    for (int i = 0; i < 24; ++i) {
        const Palette palette = library->addPalette(QStringLiteral("Palette %1").arg(i));
        library->addSwatch(ColorValue::sRGB8(10 * i, 120, 200), QString(), palette.id);
    }
    settle();
    // "Add Palette…" → "All Palettes": the rows are made before the pane scrolls.
    dock->addMenuForTesting()->actions().first()->trigger();
    // The scroll bar appears only in a later layout pass, hence the wait. Where it takes its room
    // from the viewport, rows made at the earlier width would be left too wide.
    ASSERT_TRUE(testing::waitUntil([&] { return scrollArea()->verticalScrollBar()->isVisible(); }))
        << "the pane should scroll with 24 palettes on the dock";
    settle();
    EXPECT_EQ(staleRows(dock->listForTesting()), QStringList());
    EXPECT_EQ(controlsOutside(scrollArea()), QStringList());
    screenshot(QStringLiteral("settings-dock-scrolling.png"));

    // And back: fewer rows, no scroll bar, rows as wide again.
    dock->removeAll();
    for (int i = 0; i < 2; ++i)
        dock->addMenuForTesting()->actions().last()->trigger();
    // The opposite change: with two rows the bar goes and the viewport can grow, so rows that kept
    // the narrower width would show up as stale.
    ASSERT_TRUE(testing::waitUntil([&] { return !scrollArea()->verticalScrollBar()->isVisible(); }));
    settle();
    EXPECT_EQ(staleRows(dock->listForTesting()), QStringList());
    EXPECT_EQ(controlsOutside(scrollArea()), QStringList());
}

TEST_F(PaneLayout, ReadoutRowsFollowTheListWhenItNarrowsAndWidens) {
    controller->show(SettingsTab::formats);
    auto* formats = paneAs<FormatsSettings>();
    ASSERT_TRUE(formats);
    ReadoutRows* rows = formats->readoutListForTesting()->rowsForTesting();
    settle();
    ASSERT_GT(rows->count(), 1);
    const int wide = rows->width();
    // Narrows, widens back to the start, then narrows less far, so the rows must follow in both
    // directions.
    for (const int width : {wide - 180, wide, wide - 60}) {
        SCOPED_TRACE(width);
        // Fixes the minimum and the maximum alike, so the surrounding layout cannot undo the width
        // before it is measured.
        rows->setFixedWidth(width);
        settle();
        EXPECT_EQ(staleRows(rows), QStringList());
        for (int i = 0; i < rows->count(); ++i) {
            QAbstractButton* remove = formats->readoutListForTesting()->removeButtonForTesting(i);
            ASSERT_TRUE(remove);
            EXPECT_LE(remove->mapTo(rows->viewport(), QPoint(remove->width(), 0)).x(),
                      rows->viewport()->width());
            // Keeps the check before it honest: a button squeezed to almost nothing would also end
            // inside the viewport.
            EXPECT_GT(remove->width(), 10);
        }
    }
    // Releases both limits that setFixedWidth put on the list, so the layout decides its width
    // again.
    rows->setMinimumWidth(0);
    rows->setMaximumWidth(QWIDGETSIZE_MAX);
}

// Every pane in light and in dark, with content in its lists, as artefacts to
// look at; no control of any pane leaves it.
TEST_F(PaneLayout, EveryPaneInLightAndDark) {
    // Gives the dock and the formats pane rows with buttons of their own; empty lists would leave
    // little to measure.
    const Palette palette = library->addPalette(QStringLiteral("Brand colours"));
    library->addSwatch(ColorValue::sRGB8(13, 117, 238), QString(), palette.id);
    settings.setDockPaletteIDs({palette.id});
    library->saveCustomFormat(ColorFormat::customCopy(*ColorFormat::builtIn(QStringLiteral("objc-uicolor"))));
    for (const bool dark : {false, true}) {
        useAppearance(dark);
        for (SettingsTab tab : allSettingsTabs()) {
            SCOPED_TRACE(toRawValue(tab).toStdString() + (dark ? " dark" : " light"));
            controller->show(tab);
            settle();
            // A pane without such a form skips the measurement but is still pictured.
            if (auto* form = pane()->findChild<SettingsForm*>()) {
                EXPECT_EQ(controlsOutside(form->scrollAreaForTesting()), QStringList());
            }
            screenshot(QStringLiteral("settings-pane-%1-%2.png")
                           .arg(toRawValue(tab), dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
}

// The typed-key alert: its field sits between the texts and the buttons.
TEST_F(PaneLayout, AddAppRuleFieldSitsAboveTheButtons) {
    controller->show(SettingsTab::formats);
    bool checked = false;
    // runAddAppRuleAlert does not return until the alert closes, so the checks are queued first
    // and run inside the alert's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // Positions are read only once the box is visible, when its layout has been done.
        testing::waitUntil([&] { return box->isVisible(); });
        auto* field = box->findChild<QLineEdit*>(QStringLiteral("ruleKeyField"));
        auto* buttons = box->findChild<QDialogButtonBox*>();
        if (field && buttons) {
            // Less than the top plus one means at most the top: the field may touch the buttons
            // but not overlap them.
            EXPECT_LT(field->mapTo(box, QPoint(0, field->height())).y(),
                      buttons->mapTo(box, QPoint(0, 0)).y() + 1);
            // The label is found by the object name Qt gives a message box's informative text; the
            // field must start lower than that label does.
            EXPECT_GT(field->mapTo(box, QPoint(0, 0)).y(),
                      box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))
                          ->mapTo(box, QPoint(0, 0))
                          .y());
            EXPECT_TRUE(box->informativeText().contains(QStringLiteral("jetbrains-studio")));
            box->grab().save(testing::artifactPath(QStringLiteral("settings-add-app-rule.png")));
            // Reached only when both the field and the buttons were found; otherwise the
            // expectation at the end fails instead of the test passing with nothing measured.
            checked = true;
        }
        // Runs even when the field or the buttons were not found, because the call below would
        // otherwise never return.
        box->reject();
    });
    // Dismissing the alert yields no key.
    EXPECT_EQ(runAddAppRuleAlert(&window()), std::nullopt);
    EXPECT_TRUE(checked);
}

} // namespace
} // namespace tessik::settingstest
