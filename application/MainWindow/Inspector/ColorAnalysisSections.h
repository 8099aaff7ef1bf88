#pragma once

// The read-only analysis of one colour, three cards in a fixed order:
// "Formats", "Nearest in library" (only while the library has palettes) and
// "Contrast". A new colour updates the cards in place.

#include "Color/ColorValue.h"
#include "Views/UIState.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tessik {

class AllFormatsSheet;
class AppState;
class ContrastPairRow;
class FormatRow;
class InspectorCard;
class InspectorStack;
class NearestRow;

class ColorAnalysisSections final : public QObject {
    Q_OBJECT
public:
    static constexpr int nearestLimit = 4;

    // Adds its cards to the stack. `swatchID` is the inspected library
    // swatch, which the nearest list leaves out.
    ColorAnalysisSections(AppState& state, InspectorStack& stack, const ColorValue& color,
                          const std::optional<QUuid>& swatchID);
    void setColor(const ColorValue& color, const std::optional<QUuid>& swatchID);

    InspectorCard* nearestCardForTesting() const { return m_nearest; }
    QList<FormatRow*> formatRowsForTesting() const { return m_formatRows; }
    QList<NearestRow*> nearestRowsForTesting() const { return m_nearestRows; }
    QList<ContrastPairRow*> contrastRowsForTesting() const { return m_contrastRows; }
    QPushButton* allFormatsButtonForTesting() const { return m_allFormatsButton; }
    UIState<bool>& showAllFormatsForTesting() { return m_showAllFormats; }
    AllFormatsSheet* allFormatsSheetForTesting() const;

private:
    void refreshFormats();
    void refreshNearest();
    void refreshContrast();
    void presentSheet();

    AppState& m_state;
    ColorValue m_color;
    std::optional<QUuid> m_swatchID;
    InspectorCard* m_formats;
    InspectorCard* m_nearest;
    InspectorCard* m_contrast;
    QVBoxLayout* m_formatList;
    QVBoxLayout* m_nearestList;
    QPushButton* m_allFormatsButton;
    QList<FormatRow*> m_formatRows;
    QList<QString> m_formatIDs;
    ColorValue m_formatsColor;
    QList<NearestRow*> m_nearestRows;
    QList<ContrastPairRow*> m_contrastRows;
    UIState<bool> m_showAllFormats{false};
    QPointer<AllFormatsSheet> m_sheet;
};

} // namespace tessik
