/*
 * Shows the simulated colour vision held in the settings and lets a person choose another. Picking
 * a menu item just writes the setting; the settings' change signal then leads to refresh(), which
 * rewrites text, ink, tooltip and size from it. The button keeps no copy of the mode, so the label
 * and each new menu read the same source.
 */
#include "Views/ViewAsMenu.h"

#include "Settings/AppSettings.h"
#include "Views/IconView.h"
#include "Views/MenuAction.h"
#include "Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

namespace tessik {

// The base receives the menu builder before m_settings is bound, so the builder must not run until
// construction is over.
ViewAsMenu::ViewAsMenu(AppSettings& settings, bool compact, QWidget* parent)
    : AnchoredMenuButton([this] { return buildMenu(); }, nullptr, parent), m_settings(settings),
      m_compact(compact) {
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    // The compact form keeps room either side for a focus ring where it is a Tab stop.
    row->setContentsMargins(compact ? 3 : 4, compact ? 0 : 3, compact ? 3 : 4, compact ? 0 : 3);
    m_text = new QLabel(label);
    m_text->setTextFormat(Qt::PlainText);
    if (compact) {
        row->setSpacing(2);
        m_text->setFont(styledFont(TextStyle::caption));
        m_icon = new IconView(Icon::chevronDown, 9, label);
        row->addWidget(m_text, 0, Qt::AlignVCenter);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    } else {
        row->setSpacing(6);
        m_icon = new IconView(Icon::vision, 16, label);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
        row->addWidget(m_text, 0, Qt::AlignVCenter);
    }
    setLabel(label);
    connect(&settings, &AppSettings::visionSimulationChanged, this, &ViewAsMenu::refresh);
    // Comes last because refresh() uses m_text, m_icon and the label set just above.
    refresh();
}

QString ViewAsMenu::labelText() const {
    const ColorVision mode = m_settings.visionSimulation();
    if (!m_compact) return QStringLiteral("View as");
    return mode == ColorVision::normal ? QStringLiteral("Viewing as normal")
                                       : QStringLiteral("Viewing as ") + displayName(mode);
}

// Makes the same choice as the roles in refresh(); the two have to change together.
QColor ViewAsMenu::labelInkForTesting() const {
    if (m_settings.visionSimulation() != ColorVision::normal) return accentInk(palette());
    return m_compact ? secondaryInk(palette()) : primaryInk(palette());
}

QMenu* ViewAsMenu::buildMenu() {
    // Owned by the button, and the items by the menu, so the captured `this` outlives them.
    auto* menu = new QMenu(this);
    const ColorVision current = m_settings.visionSimulation();
    for (ColorVision vision : allColorVisions()) {
        auto* item = new MenuAction(
            displayName(vision), [this, vision] { m_settings.setVisionSimulation(vision); }, menu);
        if (vision == current) item->setIcon(makeIcon(Icon::check));
        menu->addAction(item);
    }
    return menu;
}

void ViewAsMenu::refresh() {
    const ColorVision mode = m_settings.visionSimulation();
    m_text->setText(labelText());
    // Roles rather than colours, so the label follows the palette.
    const QPalette::ColorRole role = mode != ColorVision::normal ? QPalette::Highlight
                                     : m_compact                 ? QPalette::PlaceholderText
                                                                 : QPalette::WindowText;
    m_text->setForegroundRole(role);
    m_icon->setForegroundRole(role);
    m_text->update();
    m_icon->update();
    setToolTip(mode != ColorVision::normal
                   ? QStringLiteral("Viewing as ") + displayName(mode) +
                         QStringLiteral(". Copied values are unchanged.")
                   : QStringLiteral("Simulate how people with a color vision deficiency see these colors"));
    setAccessibleName(labelText());
    label()->adjustSize();
    updateGeometry();
    // Inside a parent's layout, updateGeometry() is enough to have the new size taken up. Without
    // one nobody would act on it, so the button resizes itself.
    if (!parentWidget() || !parentWidget()->layout()) adjustSize();
}

} // namespace tessik
