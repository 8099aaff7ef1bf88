#pragma once

// The colour-vision menu ("View as"): chooses the simulated colour vision
// applied to every colour the application shows. Copied values never change.
// The label follows the preference, also when it is changed elsewhere.

#include "Views/AnchoredMenuButton.h"

class QLabel;

namespace tessik {

class AppSettings;
class IconView;

class ViewAsMenu : public AnchoredMenuButton {
    Q_OBJECT
public:
    // Regular: "View as" with the vision icon. Compact: "Viewing as …" with a
    // small chevron, in caption text.
    ViewAsMenu(AppSettings& settings, bool compact = false, QWidget* parent = nullptr);

    // The label's text ("View as", "Viewing as normal", "Viewing as Deuteranopia").
    QString labelText() const;
    // The label's ink: the accent while a simulation is active.
    QColor labelInkForTesting() const;
    // A fresh menu: one item per colour vision, the current one checked.
    QMenu* buildMenu();

private:
    void refresh();

    AppSettings& m_settings;
    bool m_compact;
    QLabel* m_text = nullptr;
    IconView* m_icon = nullptr;
};

} // namespace tessik
