/*
 * Builds, once in the constructor, a card of colour tiles with a count and a card of bulk action
 * buttons, both fixed to the swatches and source passed in. A click or menu choice calls the local
 * `actions` lambda, which makes a SwatchActions over those members. Copying runs within the click,
 * while add, move, new palette and delete are queued and run from the event loop. The source also
 * decides whether there is a move menu and how the delete button reads.
 */
#include "MultiSelectionInspector.h"

#include "MainWindow/Inspector/InspectorStack.h"
#include "MainWindow/Swatches/PaletteTargetMenu.h"
#include "MainWindow/Swatches/SwatchActions.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"

#include "Views/FlowLayout.h"
#include "Views/SwatchTile.h"
#include "Views/ViewStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessik {

QString MultiSelectionInspector::countText(qsizetype count) {
    return QString::number(count) + QStringLiteral(" colors selected");
}

QString MultiSelectionInspector::deleteText(const SwatchSource& source) {
    return source.isHistory() ? QStringLiteral("Remove from recent picks…")
                              : QStringLiteral("Delete from palette…");
}

// The list is moved into m_swatches before the body runs, so the body must read the member, not
// the parameter.
MultiSelectionInspector::MultiSelectionInspector(AppState& state, MainWindowModel& model,
                                                 QList<Swatch> swatches, SwatchSource source, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(model), m_swatches(std::move(swatches)), m_source(source) {
    setObjectName(QStringLiteral("multiSelectionInspector"));
    m_stack = fillWithInspectorStack(this);

    // Made without a parent: addCard puts it in the stack's layout, which gives it a parent and so
    // an owner.
    auto* colors = new InspectorCard(std::nullopt);
    colors->setObjectName(QStringLiteral("colorsCard"));
    auto* tiles = new QWidget(colors);
    auto* flow = new FlowLayout(tiles, tileSpacing);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const Swatch& swatch : m_swatches) {
        auto* tile = new SwatchTile(state, swatch.color, tileSize, 6, false, tiles);
        flow->addWidget(tile);
        m_tiles.append(tile);
    }
    colors->body()->addWidget(tiles);
    m_count = new QLabel(countText(m_swatches.size()), colors);
    m_count->setObjectName(QStringLiteral("count"));
    useSecondaryInk(m_count);
    colors->body()->addWidget(m_count);
    m_stack->addCard(colors);

    auto* actionsCard = new InspectorCard(QStringLiteral("Actions"));
    actionsCard->setObjectName(QStringLiteral("actionsCard"));
    QVBoxLayout* body = actionsCard->body();
    // Each button builds the actions from the swatches it was given. Actions
    // that change the selection or the route replace this inspector, so they
    // run after the button or menu that asked for them has returned.
    const auto actions = [this] { return SwatchActions(m_state, m_model, m_swatches, m_source); };
    // The inspector is the context object of the queued call: if it is destroyed while a call is
    // pending, Qt drops the call, so the `this` held by `actions` is not used after its end.
    const auto later = [this](std::function<void()> run) {
        QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
    };
    const Library& library = state.library();

    m_copy = new QPushButton(QStringLiteral("Copy all as ") +
                                 library.format(state.settings().defaultFormatID()).name,
                             actionsCard);
    m_copy->setObjectName(QStringLiteral("copyAll"));
    connect(m_copy, &QPushButton::clicked, this, [this, actions] {
        actions().copy(m_state.library().format(m_state.settings().defaultFormatID()));
    });
    body->addWidget(m_copy);

    // The id arrives by reference and the work runs after the callback has returned, so the queued
    // lambda holds its own copy.
    m_add = new PaletteTargetPullDown(
        QStringLiteral("Add to palette…"), library, m_source,
        [actions, later](const QUuid& id) { later([actions, id] { actions().add(id); }); }, actionsCard);
    m_add->setObjectName(QStringLiteral("addToPalette"));
    body->addWidget(m_add);
    // For a history source no move menu is built and m_move keeps its null initializer, so its
    // users must check it.
    if (!m_source.isHistory()) {
        m_move = new PaletteTargetPullDown(
            QStringLiteral("Move to palette…"), library, m_source,
            [actions, later](const QUuid& id) { later([actions, id] { actions().move(id); }); }, actionsCard);
        m_move->setObjectName(QStringLiteral("moveToPalette"));
        body->addWidget(m_move);
    }

    m_newPalette = new QPushButton(QStringLiteral("New palette from selection"), actionsCard);
    m_newPalette->setObjectName(QStringLiteral("newPalette"));
    connect(m_newPalette, &QPushButton::clicked, this, [this, actions, later] {
        // Taken at the click, so the queued lambda reaches the library through its own pointer
        // instead of through the inspector.
        Library* library = &m_state.library();
        later([library, actions] {
            library->transaction(QStringLiteral("New Palette"), [&] { actions().newPalette(); });
        });
    });
    body->addWidget(m_newPalette);

    m_delete = new QPushButton(deleteText(m_source), actionsCard);
    m_delete->setObjectName(QStringLiteral("delete"));
    // Changes only the text role on a copy of the button's palette, leaving its other colours as
    // they were.
    QPalette red = m_delete->palette();
    red.setColor(QPalette::ButtonText, QColor(0xd7, 0x2c, 0x2c));
    m_delete->setPalette(red);
    connect(m_delete, &QPushButton::clicked, this,
            [actions, later] { later([actions] { actions().delete_(); }); });
    body->addWidget(m_delete);
    m_stack->addCard(actionsCard);
}

} // namespace tessik
