/*
 * Builds the whole widget once, in the constructor: a stack fills the widget, the header card goes
 * in and the analysis sections follow. No method sets the labels again, so showing another colour
 * takes a new inspector.
 */
#include "HistoryInspector.h"

#include "Color/NamedColors.h"
#include "MainWindow/ColorPreview.h"
#include "MainWindow/Inspector/ColorAnalysisSections.h"
#include "MainWindow/Inspector/InspectorStack.h"
#include "State/ScaleRules.h"

#include <QLabel>

namespace tessik {

QString HistoryInspector::hexText(const ColorValue& color) {
    return QStringLiteral("#") + color.hex();
}

QString HistoryInspector::nameText(const ColorValue& color) {
    return ScaleRules::capitalized(NamedColors::nearest(color).name);
}

HistoryInspector::HistoryInspector(AppState& state, const ColorValue& color, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("historyInspector"));
    m_stack = fillWithInspectorStack(this);

    HeaderCardParts parts;
    // This builder and makeDetails capture color by reference, so they can only run while the
    // constructor's argument is alive, and must not be kept for later.
    parts.makeTitle = [this, &color](QWidget* card) {
        m_hex = new QLabel(hexText(color), card);
        m_hex->setObjectName(QStringLiteral("hex"));
        return m_hex;
    };
    parts.makeDetails = [this, &color](QWidget* card) {
        m_name = new QLabel(nameText(color), card);
        m_name->setObjectName(QStringLiteral("nearestName"));
        return m_name;
    };
    parts.titleSpacing = 2;
    const HeaderCard header = addHeaderCard(*m_stack, state, color, parts);
    m_preview = header.preview;
    m_badge = header.badge;

    m_analysis = new ColorAnalysisSections(state, *m_stack, color, std::nullopt);
}

} // namespace tessik
