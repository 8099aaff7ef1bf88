#pragma once

// A library with a small palette tree and recent picks, the central state
// and a window model, for the swatch actions, menus and selection.
//
//   Brand: b1 b2 b3        Other      Solo: o1
//     Light: l1 l2
//       Deep: d1
//     Dark

#include "MainWindow/MainWindowModel.h"
#include "application/State/AppStateTestSupport.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QMenu>
#include <memory>

namespace tessik::swatchtest {

class SwatchTest : public appstatetest::AppStateTest {
protected:
    std::unique_ptr<MainWindowModel> model;
    Swatch b1, b2, b3, l1, l2, d1, o1;
    Palette brand, light, deep, dark, other, solo;

    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
        model = std::make_unique<MainWindowModel>(defaults);
        const QDateTime at = clock.now();
        const auto swatch = [&](const char* name, int r, int g, int b, const char* note = "") {
            return Swatch(QUuid::createUuid(), ColorValue::sRGB8(r, g, b), name, note, at);
        };
        b1 = swatch("Ink", 10, 20, 30, "dark text");
        b2 = swatch("", 200, 40, 40);
        b3 = swatch("Sky", 40, 150, 240);
        l1 = swatch("Mist", 230, 230, 240);
        l2 = swatch("Sand", 240, 220, 180);
        d1 = swatch("Abyss", 5, 5, 20);
        o1 = swatch("Leaf", 30, 160, 60);
        deep = Palette(QUuid::createUuid(), "Deep", {}, {d1}, {}, at, at);
        light = Palette(QUuid::createUuid(), "Light", {}, {l1, l2}, {deep}, at, at);
        dark = Palette(QUuid::createUuid(), "Dark", {}, {}, {}, at, at);
        brand = Palette(QUuid::createUuid(), "Brand", {}, {b1, b2, b3}, {light, dark}, at, at);
        other = Palette(QUuid::createUuid(), "Other", {}, {}, {}, at, at);
        solo = Palette(QUuid::createUuid(), "Solo", {}, {o1}, {}, at, at);
        library->insert(brand, QStringLiteral("Add"));
        library->insert(other, QStringLiteral("Add"));
        library->insert(solo, QStringLiteral("Add"));
        testing::nextEventLoopPass();
        Sounds::shared().played.clear();
    }
    void TearDown() override {
        model.reset();
        AppStateTest::TearDown();
    }

    Palette current(const Palette& palette) const { return *library->palette(palette.id); }
    QString undoName() {
        testing::nextEventLoopPass(); // the step is registered when the event loop turns
        return library->undoManager().undoActionName();
    }
    void undo() {
        testing::nextEventLoopPass();
        library->undoManager().undo();
    }
    // The recent picks, newest first.
    QList<Swatch> picks(std::initializer_list<ColorValue> colors) {
        for (const ColorValue& color : colors) {
            // The history keeps its entries in order of their (millisecond) times.
            testing::waitUntil([] { return false; }, 2);
            library->recordPick(color);
        }
        testing::nextEventLoopPass();
        return library->history().entries;
    }
};

// A menu as lines: "Title", "-" for a divider, "Title >" for a submenu,
// "(Title)" for a disabled item.
inline QStringList lines(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            out.append(QStringLiteral("-"));
        else if (action->menu())
            out.append(action->text() + QStringLiteral(" >"));
        else if (!action->isEnabled())
            out.append(QLatin1Char('(') + action->text() + QLatin1Char(')'));
        else
            out.append(action->text());
    }
    return out;
}

inline QAction* item(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}

} // namespace tessik::swatchtest
