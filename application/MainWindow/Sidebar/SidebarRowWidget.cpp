#include "Sidebar.h"

#include "Views/IconView.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/SidebarRow.h"
#include "Views/TextEntry.h"
#include "Views/UIState.h"
#include "Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QUrl>

// The widget a palette row shows over its list row: chevron, name (or the
// name field while it is renamed), link icon and count.

namespace tessik {
namespace {

constexpr int indentPerLevel = 16;
// Palette rows start where the shared row look puts a route row's icon.
constexpr int rowLeading = SidebarRowStyle::fillInset + 6;

} // namespace

Sidebar::ShownRow Sidebar::paletteRow(const SidebarTree::VisibleRow& palette) {
    ShownRow shown;
    shown.row = palette;
    shown.renaming = m_tree.renamingID() == palette.id;
    shown.expanded = m_tree.isExpanded(palette.id);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("paletteRow"));
    shown.widget = row;
    row->setAccessibleName(accessibleLabel(palette.name, palette.count, palette.sourcePath.has_value()));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowLeading + palette.depth * indentPerLevel, 0, rowLeading, 0);
    layout->setSpacing(8);
    // The row is as wide as the list, never wider: in a narrow sidebar the
    // name (or its field) gives way to the last pixel before the count does.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    // The shared chevron; rows without sub-palettes keep its frame, empty.
    UIState<bool>* open = nullptr;
    if (palette.hasChildren) {
        open = new UIState<bool>(shown.expanded, row);
        const QUuid id = palette.id;
        connect(open, &UIStateBase::changed, this,
                [this, open, id] { m_tree.setExpanded(id, open->value()); });
    }
    shown.open = open;
    auto* disclosure = new SidebarDisclosure(open, row);
    disclosure->setObjectName(QStringLiteral("disclosure"));
    layout->addWidget(disclosure);

    if (shown.renaming) {
        auto* field = new QLineEdit(m_tree.renameText(), row);
        field->setObjectName(QStringLiteral("renameField"));
        TextEntry::name(field);
        field->setPlaceholderText(QStringLiteral("Name"));
        field->setAccessibleName(QStringLiteral("Palette name"));
        field->setFrame(false);
        field->setMinimumWidth(1);
        QFont title = field->font();
        title.setPixelSize(SidebarRowStyle::titlePixelSize);
        field->setFont(title);
        field->installEventFilter(this);
        const QUuid id = palette.id;
        connect(field, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_tree.setRenameText(text); });
        // Return and losing the focus both store the name.
        // A field whose row was replaced (the list deletes it later) must not
        // end a rename that has moved on.
        QPointer<QLineEdit> self(field);
        connect(field, &QLineEdit::editingFinished, this, [this, id, self] {
            if (!self || self != m_renameField) return;
            // Return (the field still has the focus) hands the keyboard back
            // to the list, on the row just named, so F2 or the arrows go on
            // from there; a click elsewhere keeps the focus where it went.
            const bool keyboard = self->hasFocus();
            QTimer::singleShot(0, this, [this, id, keyboard] {
                m_tree.commitRename(id);
                if (keyboard) m_list->setFocus(Qt::OtherFocusReason);
            });
        });
        layout->addWidget(field, 1);
        m_renameField = field;
        QPointer<QLineEdit> guard(field);
        QTimer::singleShot(0, field, [guard] {
            if (!guard) return;
            guard->setFocus(Qt::OtherFocusReason);
            guard->selectAll();
        });
    } else {
        // A long name gives way before the count, keeping in sight what
        // tells it from the other rows ("Palette 12 with…", "… 2"); the row
        // tells it whole on hover.
        auto* name = new MiddleElidedLabel(palette.name, row);
        name->setElidesApart([this, id = palette.id] { return nameApart(id); });
        name->setObjectName(QStringLiteral("paletteName"));
        name->setMinimumWidth(1);
        name->setTextFormat(Qt::PlainText);
        QFont title = name->font();
        title.setPixelSize(SidebarRowStyle::titlePixelSize);
        name->setFont(title);
        layout->addWidget(name, 1);
        shown.name = name;
    }
    if (palette.sourcePath) {
        auto* link = new IconView(Icon::tokens, 11, row);
        link->setObjectName(QStringLiteral("linkIcon"));
        QPalette tertiary = link->palette();
        tertiary.setColor(QPalette::WindowText, withOpacity(primaryInk(tertiary), 0.3));
        link->setPalette(tertiary);
        link->setToolTip(QStringLiteral("Linked to ") + QUrl::fromLocalFile(*palette.sourcePath).fileName());
        layout->addWidget(link);
    }
    auto* count = new QLabel(QString::number(palette.count), row);
    count->setObjectName(QStringLiteral("paletteCount"));
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.85);
    small.setStyleHint(QFont::Monospace);
    count->setFont(small);
    count->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(count);
    shown.count = count;
    for (QWidget* child : row->findChildren<QLabel*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The labels let the pointer through to the list (hover, drag), so the
    // row asks for the name's tooltip on their behalf.
    row->installEventFilter(this);
    return shown;
}

} // namespace tessik
