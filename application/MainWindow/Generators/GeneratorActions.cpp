/*
 * Lays out a generator page's top bar and drives its save button. The bar's layout is made apart
 * from the page's column, takes its buttons one by one and joins the column only when it is ended,
 * so a page adds its own buttons before that call and its content after it. The save control keeps
 * no flag for its mode: whether its button has a menu attached decides what a click runs.
 */
#include "GeneratorActions.h"

#include "Views/IconView.h"
#include "Views/MenuAction.h"

#include <QBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace tessik {

PageFrame makePageFrame(QWidget* widget) {
    auto* page = new QVBoxLayout(widget);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(20, 10, 20, 0);
    actions->setSpacing(4);
    actions->addStretch(1);
    return {page, actions};
}

QToolButton* actionButton(const QString& objectName, const QString& title, Icon icon, const QString& help,
                          std::function<void()> action, QWidget* parent) {
    QToolButton* button = pageButton(title, icon, help, parent);
    button->setObjectName(objectName);
    QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

void endActionBar(const PageFrame& frame, SaveControl* save, const QString& exportHelp,
                  std::function<void()> exportAction, QWidget* page) {
    frame.actions->addWidget(save);
    frame.actions->addWidget(actionButton(QStringLiteral("exportButton"), QStringLiteral("Export"),
                                          Icon::export_, exportHelp, std::move(exportAction), page));
    // addLayout() appends, so the bar is on top only if the column is still empty here. It also
    // gives the bar's layout its owner.
    frame.page->addLayout(frame.actions);
}

SaveControl::SaveControl(const QString& saveHelp, std::function<void()> save, std::function<void()> update,
                         QWidget* parent)
    : QWidget(parent), m_saveHelp(saveHelp), m_save(std::move(save)), m_update(std::move(update)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = actionButton(
        QStringLiteral("saveButton"), QString(), Icon::save, QString(),
        [this] {
            // Both the plain button and the update menu's main part land here.
            if (m_button->menu())
                m_update();
            else
                m_save();
        },
        this);
    m_menu = new QMenu(this);
    row->addWidget(m_button);
    setSource(std::nullopt);
}

void SaveControl::setSource(const std::optional<QString>& paletteName) {
    if (!paletteName) {
        // The button doesn't own the menu, so detaching it leaves m_menu alive for the next call
        // with a name.
        m_button->setMenu(nullptr);
        m_button->setPopupMode(QToolButton::DelayedPopup);
        m_button->setText(QStringLiteral("Save as palette"));
        m_button->setToolTip(m_saveHelp);
        return;
    }
    m_button->setText(QStringLiteral("Update palette"));
    m_button->setToolTip(QStringLiteral("Save the changes back into “") + *paletteName + QStringLiteral("”"));
    // Rebuilt on each call with a name, so a rename shows up and entries don't pile up.
    m_menu->clear();
    m_menu->addAction(new MenuAction(
        QStringLiteral("Update “") + *paletteName + QStringLiteral("”"), [this] { m_update(); }, m_menu));
    m_menu->addAction(new MenuAction(
        QStringLiteral("Save as New Palette"), [this] { m_save(); }, m_menu));
    m_button->setMenu(m_menu);
    // Splits the button: the main part still emits clicked, which runs m_update now that a menu is
    // set, and the arrow opens the menu.
    m_button->setPopupMode(QToolButton::MenuButtonPopup);
}

} // namespace tessik
