/*
 * Switches the whole application between a fixed light palette, a fixed dark palette and the
 * desktop's own colours. Applying a scheme first sets the application palette and then has widgets
 * with their own style sheet take it up. The order matters, because those widgets read the palette
 * at the moment they are polished again. Both palette builders are static and keep no state, so a
 * palette can be had without applying it.
 */
#include "Appearance.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace tessik {

// Defined here rather than in the header: as the only virtual that is neither pure nor inline, it
// gives the class's vtable a single home under the common Itanium C++ ABI.
Appearance::~Appearance() = default;

QPalette QtAppearance::lightPalette() {
    // Setting a colour by role alone fills the active, inactive and disabled groups alike. Roles
    // not named here are left to Qt.
    QPalette p;
    const QColor window(239, 239, 239), text(20, 20, 20), base(255, 255, 255), disabled(150, 150, 150);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(120, 120, 120));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(227, 227, 227));
    p.setColor(QPalette::Mid, QColor(160, 160, 160));
    p.setColor(QPalette::Dark, QColor(160, 160, 160));
    p.setColor(QPalette::Shadow, QColor(105, 105, 105));
    p.setColor(QPalette::Highlight, QColor(48, 140, 198));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0, 102, 204));
    p.setColor(QPalette::LinkVisited, QColor(102, 51, 153));
    // Must follow the calls above, which would otherwise overwrite the disabled group with the
    // normal text colour. Only these three text roles are greyed; backgrounds and highlight look
    // the same in every group.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

QPalette QtAppearance::darkPalette() {
    QPalette p;
    // The surfaces are graded by brightness: input fields (30) lie darker than the window (45),
    // and buttons (53) a little lighter. A change to one of them should keep these steps visible.
    const QColor window(45, 45, 45), text(235, 235, 235), base(30, 30, 30), disabled(120, 120, 120);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(38, 38, 38));
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 90, 90));
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, QColor(10, 10, 10));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(90, 160, 255));
    p.setColor(QPalette::LinkVisited, QColor(170, 130, 230));
    // Last for the same reason as in the light palette: the disabled colour has to replace the one
    // set for all groups.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

void QtAppearance::apply(ColorScheme appearance) {
    // The cast gives null both when there is no application object and when it is a plain
    // QCoreApplication, which has no palette to set.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    switch (appearance) {
    case ColorScheme::light:
        QGuiApplication::setPalette(lightPalette());
        break;
    case ColorScheme::dark:
        QGuiApplication::setPalette(darkPalette());
        break;
    case ColorScheme::system:
        // An empty palette sets no colour of its own: Qt fills every role from
        // the desktop's theme and keeps following it when the theme changes.
        // The style's standard palette would be an explicit choice that hides
        // the desktop's colour scheme.
        QGuiApplication::setPalette(QPalette());
        break;
    }
    // A widget with a style sheet keeps the palette it was polished with
    // (a placeholder of the old appearance on the new ground): polish it again.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* widget : QApplication::allWidgets())
            if (!widget->styleSheet().isEmpty()) widget->setStyleSheet(widget->styleSheet());
}

} // namespace tessik
