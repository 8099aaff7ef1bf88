#pragma once

// The inspector of one recent pick: preview, hex, nearest CSS name and
// profile, then the colour's analysis. Read only; a pick is not edited.

#include "Color/ColorValue.h"

#include <QWidget>

class QLabel;

namespace tessik {

class AppState;
class ColorAnalysisSections;
class ColorPreview;
class InspectorStack;
class ProfileBadge;

class HistoryInspector final : public QWidget {
    Q_OBJECT
public:
    HistoryInspector(AppState& state, const ColorValue& color, QWidget* parent = nullptr);

    // "#" and the hex as stored (lower case).
    static QString hexText(const ColorValue& color);
    // The nearest CSS name with every word capitalised.
    static QString nameText(const ColorValue& color);

    QLabel* hexLabelForTesting() const { return m_hex; }
    ProfileBadge* badgeForTesting() const { return m_badge; }
    ColorAnalysisSections* analysisForTesting() const { return m_analysis; }

private:
    InspectorStack* m_stack;
    ColorPreview* m_preview;
    QLabel* m_hex;
    QLabel* m_name;
    ProfileBadge* m_badge;
    ColorAnalysisSections* m_analysis;
};

} // namespace tessik
