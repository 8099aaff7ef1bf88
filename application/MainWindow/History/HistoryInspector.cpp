#include "HistoryInspector.h"

#include "Color/NamedColors.h"
#include "MainWindow/ColorPreview.h"
#include "MainWindow/Inspector/ColorAnalysisSections.h"
#include "MainWindow/Inspector/InspectorStack.h"
#include "State/ScaleRules.h"

#include "Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessik {

QString HistoryInspector::hexText(const ColorValue& color) {
    return QStringLiteral("#") + color.hex();
}

QString HistoryInspector::nameText(const ColorValue& color) {
    return ScaleRules::capitalized(NamedColors::nearest(color).name);
}

HistoryInspector::HistoryInspector(AppState& state, const ColorValue& color, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("historyInspector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new InspectorStack(this);
    layout->addWidget(m_stack);

    auto* header = new InspectorCard(std::nullopt);
    header->setObjectName(QStringLiteral("headerCard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_preview = new ColorPreview(state, color, header);
    row->addWidget(m_preview, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_hex = new QLabel(hexText(color), header);
    m_hex->setObjectName(QStringLiteral("hex"));
    QFont font = m_hex->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    m_hex->setFont(font);
    texts->addWidget(m_hex);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    m_name = new QLabel(nameText(color), header);
    m_name->setObjectName(QStringLiteral("nearestName"));
    useSecondaryInk(m_name);
    nameRow->addWidget(m_name);
    m_badge = new ProfileBadge(color, header);
    nameRow->addWidget(m_badge);
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    row->addLayout(texts, 1);
    header->body()->addLayout(row);
    m_stack->addCard(header);

    m_analysis = new ColorAnalysisSections(state, *m_stack, color, std::nullopt);
}

} // namespace tessik
