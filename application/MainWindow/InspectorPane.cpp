/*
 * Keeps one child widget in step with the route, the selection and the library. Signals from the
 * model and the library lead to refresh(), which asks InspectorRules what to show, compares that
 * with what is on show, and then does nothing, updates the swatch inspector in place or replaces
 * the child. A rename request takes its own path: it makes sure the content exists, moves the
 * keyboard to the name field and hands it back when the rename ends.
 */
#include "InspectorPane.h"

#include "MainWindow/History/HistoryInspector.h"
#include "MainWindow/Inspector/MultiSelectionInspector.h"
#include "MainWindow/Inspector/SwatchInspector.h"
#include "MainWindow/MainWindowModel.h"
#include "State/AppState.h"
#include "State/Library.h"

#include "Views/EmptyState.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace tessik {
namespace {

// Compares every field of Content, so a library change that leaves all four equal does not rebuild
// the widget in use.
bool sameContent(const InspectorRules::Content& a, const InspectorRules::Content& b) {
    return a.kind == b.kind && a.swatches == b.swatches && a.paletteID == b.paletteID &&
           a.fromHistory == b.fromHistory;
}

QWidget* emptyState(const std::optional<QString>& title, const QString& text, bool small, QWidget* parent) {
    auto* box = new EmptyState(title, text, small, parent);
    box->setObjectName(QStringLiteral("inspector.empty"));
    return box;
}

} // namespace

InspectorPane::InspectorPane(AppState& state, MainWindowModel& model, QWidget* parent, ContentTiming timing)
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
    connect(&model, &MainWindowModel::swatchRenameRequestChanged, this, &InspectorPane::takeSwatchRename);
    // With `later`, the connections above are already live, so whichever comes first, a change or
    // buildContent(), makes the content.
    if (timing == ContentTiming::now) refresh();
}

void InspectorPane::buildContent() {
    if (!m_hasShown) refresh();
}

void InspectorPane::takeSwatchRename() {
    const std::optional<QUuid> id = m_model.swatchRenameRequest();
    if (!id) return;
    // The request is used up before anything can return early, so one that does not match the
    // shown swatch is dropped rather than left waiting.
    m_model.setSwatchRenameRequest(std::nullopt);
    buildContent();
    const auto* inspector = qobject_cast<SwatchInspector*>(m_content);
    // The rename goes ahead only if the inspector shows the very swatch asked for; otherwise the
    // keyboard would land in another swatch's name.
    if (!inspector || inspector->swatch().id != *id) return;
    QPointer<QLineEdit> field = inspector->nameField();
    // Read before the focus moves, since this is the widget the keyboard goes back to.
    QPointer<QWidget> from = QApplication::focusWidget();
    // Where the column does not fit beside the page, the inspector comes
    // over it for the rename, and goes again when Return ends it.
    QPointer<MainWindowModel> model(&m_model);
    const bool calledOver = m_model.callInspector();
    // The column may only now be shown: the field takes the focus once it is.
    QTimer::singleShot(0, field, [field, from, model, calledOver] {
        // By the time this runs the content may have been replaced or the column may still be
        // hidden; the focus then stays where it is.
        if (!field || !field->isVisible()) return;
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
        if (!from || from == field) return;
        // Return keeps the name and Escape backs out of it; either way the
        // keyboard goes back to where F2 was pressed.
        auto once = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
        // Whichever of Return and Escape comes first drops both connections, so a later Return in
        // the same field does not move the keyboard again. `once` is shared because the
        // connections are filled in only after this lambda has been made.
        auto handBack = [field, from, model, calledOver, once] {
            QObject::disconnect(once->first);
            QObject::disconnect(once->second);
            // If the user has already moved on to another control, the focus is not pulled back
            // from it.
            if (!from || !field || !field->hasFocus()) return;
            from->setFocus(Qt::OtherFocusReason);
            if (calledOver && model) model->setInspectorOverPage(false);
        };
        once->first = QObject::connect(field, &QLineEdit::returnPressed, field, handBack);
        if (auto* named = qobject_cast<InlineField*>(field.data()))
            once->second = QObject::connect(named, &InlineField::escaped, field, handBack);
    });
}

void InspectorPane::refresh() {
    using Kind = InspectorRules::Content::Kind;
    const auto content =
        InspectorRules::content(m_model.route(), m_model.selectedSwatchIDs(), m_state.library());
    // `m_shown` starts as a default Content, which equals an empty history page, so `m_hasShown`
    // is needed for the first call to build anything.
    if (m_hasShown && sameContent(content, m_shown)) return;
    m_shown = content;
    m_hasShown = true;
    // The swatch inspector takes a new swatch in place: the field or slider in use stays.
    if (auto* inspector = qobject_cast<SwatchInspector*>(m_content);
        inspector && content.kind == Kind::swatch) {
        inspector->setSwatch(content.swatches.value(0), content.paletteID);
        return;
    }
    // Deleting the old widget also takes it out of the layout. Each case below must set
    // `m_content` again, as it dangles until then and is added to the layout at the end.
    delete m_content;
    switch (content.kind) {
    case Kind::multiSelection:
        m_content = new MultiSelectionInspector(
            m_state, m_model, content.swatches,
            content.fromHistory ? SwatchSource::history() : SwatchSource::palette(content.paletteID), this);
        break;
    case Kind::swatch:
        m_content = new SwatchInspector(m_state, content.swatches.value(0), content.paletteID, this);
        break;
    case Kind::historyEntry:
        m_content = new HistoryInspector(m_state, content.swatches.value(0).color, this);
        break;
    case Kind::noPaletteSelection:
        m_content =
            emptyState(InspectorRules::noColorTitle, InspectorRules::noPaletteSelectionText, false, this);
        break;
    case Kind::noHistorySelection:
        m_content =
            emptyState(InspectorRules::noColorTitle, InspectorRules::noHistorySelectionText, false, this);
        break;
    case Kind::generator:
        m_content = emptyState(std::nullopt, InspectorRules::generatorText, true, this);
        break;
    }
    layout()->addWidget(m_content);
}

} // namespace tessik
