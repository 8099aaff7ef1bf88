#include "InspectorPane.h"

#include "MainWindow/MainWindowModel.h"
#include "State/AppState.h"
#include "State/Library.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessik {
namespace {

bool sameContent(const InspectorRules::Content& a, const InspectorRules::Content& b) {
    return a.kind == b.kind && a.swatches == b.swatches && a.paletteID == b.paletteID && a.fromHistory == b.fromHistory;
}

// EMPTY STATE: Views' EmptyState (title, text, small) replaces this once the shared views are in.
QWidget* emptyState(const QString& title, const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("inspector.empty"));
    auto* layout = new QVBoxLayout(box);
    layout->addStretch();
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, box);
        heading->setAlignment(Qt::AlignCenter);
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        layout->addWidget(heading);
    }
    auto* body = new QLabel(text, box);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(body);
    layout->addStretch();
    return box;
}

// Stands for an inspector that is still to come.
QWidget* placeholder(const QString& objectName, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

InspectorPane::InspectorPane(AppState& state, MainWindowModel& model, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model) {
    setObjectName(QStringLiteral("inspectorPane"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    connect(&model, &MainWindowModel::routeChanged, this, &InspectorPane::refresh);
    connect(&model, &MainWindowModel::selectedSwatchIDsChanged, this, &InspectorPane::refresh);
    connect(&state.library(), &Library::palettesChanged, this, &InspectorPane::refresh);
    connect(&state.library(), &Library::historyChanged, this, &InspectorPane::refresh);
    refresh();
}

void InspectorPane::refresh() {
    using Kind = InspectorRules::Content::Kind;
    const auto content = InspectorRules::content(m_model.route(), m_model.selectedSwatchIDs(), m_state.library());
    if (m_hasShown && sameContent(content, m_shown)) return;
    m_shown = content;
    m_hasShown = true;
    delete m_content;
    switch (content.kind) {
    case Kind::multiSelection:
        m_content = placeholder(QStringLiteral("inspector.multiSelection"),
                                QString::number(content.swatches.size()) + QStringLiteral(" colors selected"), this);
        break;
    case Kind::swatch:
        m_content = placeholder(QStringLiteral("inspector.swatch"),
                                content.swatches.value(0).name.isEmpty() ? QStringLiteral("Color")
                                                                         : content.swatches.value(0).name,
                                this);
        break;
    case Kind::historyEntry:
        m_content = placeholder(QStringLiteral("inspector.historyEntry"), QStringLiteral("Recent pick"), this);
        break;
    case Kind::noPaletteSelection:
        m_content = emptyState(InspectorRules::noColorTitle, InspectorRules::noPaletteSelectionText, this);
        break;
    case Kind::noHistorySelection:
        m_content = emptyState(InspectorRules::noColorTitle, InspectorRules::noHistorySelectionText, this);
        break;
    case Kind::generator:
        m_content = emptyState(QString(), InspectorRules::generatorText, this);
        break;
    }
    layout()->addWidget(m_content);
}

} // namespace tessik
