#include "SwatchInspector.h"

#include "MainWindow/ColorPreview.h"
#include "MainWindow/Inspector/AnalysisTexts.h"
#include "MainWindow/Inspector/ColorAnalysisSections.h"
#include "MainWindow/Inspector/ColorEditor.h"
#include "MainWindow/Inspector/InspectorStack.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/NoteText.h"
#include "Views/TextEntry.h"
#include "Views/ViewStyle.h"
#include "Views/WrappedLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace tessik {

InlineField::InlineField(const QString& label, const QString& prompt, QWidget* parent) : QLineEdit(parent) {
    setAccessibleName(label);
    setToolTip(label);
    setPlaceholderText(prompt);
    connect(&m_hovered, &UIStateBase::changed, this, &InlineField::restyle);
    restyle();
}

void InlineField::setValue(const QString& text) {
    if (this->text() == text) return;
    // Another swatch, or a name changed elsewhere: Escape goes back to it.
    m_before = text;
    setText(text);
    // setText leaves the cursor at the end, so a long name would show only
    // its last letters; one not being typed in reads from its start.
    if (!hasFocus()) setCursorPosition(0);
}

void InlineField::restyle() {
    const QString frame = showsFrame()
                              ? QStringLiteral("background: palette(base); border: 1px solid palette(mid);")
                              : QStringLiteral("background: transparent; border: 1px solid transparent;");
    setStyleSheet(QStringLiteral("QLineEdit { border-radius: 6px; padding: 3px 4px; %1 }").arg(frame));
}

void InlineField::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    QLineEdit::enterEvent(event);
}

void InlineField::leaveEvent(QEvent* event) {
    m_hovered = false;
    QLineEdit::leaveEvent(event);
}

bool InlineField::event(QEvent* event) {
    // Escape with typing to take back is the field's own, before the
    // window's Escape (which sends an inspector called over the page away).
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && text() != m_before) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void InlineField::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const bool typed = text() != m_before;
    if (typed) {
        setText(m_before);
        emit backedOut(m_before);
        selectAll();
    }
    emit escaped();
    // Nothing to take back: the Escape goes on to the window.
    if (typed)
        event->accept();
    else
        event->ignore();
}

void InlineField::focusInEvent(QFocusEvent* event) {
    // A menu or tooltip coming and going is not a new rename.
    if (event->reason() != Qt::PopupFocusReason) m_before = text();
    QLineEdit::focusInEvent(event);
    restyle();
}

void InlineField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    restyle();
}

NoteSection::NoteSection(InspectorCard& card, const QString& note, const QUuid& id)
    : QObject(&card), m_card(card), m_note(note), m_id(id) {
    m_trailing = new QPushButton(&card);
    m_trailing->setObjectName(QStringLiteral("noteButton"));
    m_trailing->setFlat(true);
    m_trailing->setAutoDefault(false);
    card.setTrailing(m_trailing);

    m_editorBox = new QWidget(&card);
    auto* box = new QVBoxLayout(m_editorBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    // Held to the rule of a note as it is typed: at its bound it takes
    // nothing more and says so under itself.
    m_editor = new NoteEditor(m_editorBox);
    m_editor->setAccessibleName(QStringLiteral("Note"));
    m_editor->setPlaceholderText(QStringLiteral("Where it's used, what it means."));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: rgba(128, 128, 128, 0.08); border-radius: 8px; padding: 10px; }"));
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Grows with its text from 3 to 8 lines, then scrolls.
    const auto fit = [editor = m_editor] {
        const int lines =
            std::clamp(int(editor->document()->documentLayout()->documentSize().height()), 3, 8);
        const int frame = 2 * (10 + editor->frameWidth()) + 2 * int(editor->document()->documentMargin());
        editor->setFixedHeight(lines * editor->fontMetrics().lineSpacing() + frame);
    };
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            m_editor, fit);
    fit();
    box->addWidget(m_editor);
    box->addWidget(m_editor->entry()->placeLine(m_editorBox));
    auto* doneRow = new QHBoxLayout;
    doneRow->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), m_editorBox);
    m_done->setAutoDefault(false);
    doneRow->addWidget(m_done);
    box->addLayout(doneRow);
    card.body()->addWidget(m_editorBox);

    m_label = new WrappedLabel(&card);
    m_label->setObjectName(QStringLiteral("noteText"));
    useSecondaryInk(m_label);
    card.body()->addWidget(m_label);

    m_editor->installEventFilter(this);
    connect(m_trailing, &QPushButton::clicked, this, [this] {
        m_noteAtOpen = m_note;
        fillEditor();
        m_editing = true;
        m_editor->setFocus(Qt::OtherFocusReason);
    });
    connect(m_done, &QPushButton::clicked, this, [this] { m_editing = false; });
    connect(&m_editing, &UIStateBase::changed, this, &NoteSection::refresh);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        if (text == m_note) return;
        m_note = text;
        emit noteEdited(text);
    });
    refresh();
}

void NoteSection::setNote(const QString& note, const QUuid& id) {
    if (id != m_id) {
        m_id = id;
        m_editing = false;
    }
    m_note = note;
    if (*m_editing) fillEditor();
    refresh();
}

bool NoteSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_editor) return false;
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !*m_editing) return false;
    // The editor's Escape comes before the window's (which sends an
    // inspector called over the page away): claimed here, it arrives as a
    // key press instead of going to that shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (m_note != m_noteAtOpen) {
        if (!askToDiscardTyping()) return true;
        m_note = m_noteAtOpen;
        emit noteEdited(m_note);
    }
    m_editing = false;
    m_trailing->setFocus(Qt::OtherFocusReason);
    return true;
}

void NoteSection::fillEditor() {
    // The text being typed comes back from the library as the note: it is
    // left as it is, with its cursor.
    if (m_editor->toPlainText() != m_note) {
        // Only the user's typing is an edit, not what the editor is given.
        const QSignalBlocker quiet(m_editor);
        m_editor->setPlainText(m_note);
    }
}

void NoteSection::refresh() {
    m_trailing->setVisible(!*m_editing);
    m_trailing->setText(m_note.isEmpty() ? QStringLiteral("Add…") : QStringLiteral("Edit"));
    m_editorBox->setVisible(*m_editing);
    // A label lays out all its text for its height: a long note shows its start.
    m_label->setText(NoteText::excerpt(m_note, shownLines, shownCharacters));
    m_label->setVisible(!*m_editing && !m_note.isEmpty());
    // Closed, the editor lets its text go; it is filled again when opened.
    if (!*m_editing && !m_editor->document()->isEmpty()) {
        const QSignalBlocker quiet(m_editor);
        m_editor->clear();
    }
}

SwatchInspector::SwatchInspector(AppState& state, const Swatch& swatch, const QUuid& paletteID,
                                 QWidget* parent)
    : QWidget(parent), m_state(state), m_swatch(swatch), m_edits(state, swatch.id, paletteID) {
    setObjectName(QStringLiteral("swatchInspector"));
    m_stack = fillWithInspectorStack(this);

    HeaderCardParts parts;
    parts.makeTitle = [this, &swatch](QWidget* card) {
        // What the name field says goes in a line under it, pushing the
        // path down rather than covering it.
        auto* title = new QWidget(card);
        auto* column = new QVBoxLayout(title);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        m_name = new InlineField(QStringLiteral("Name"), QStringLiteral("Untitled"), title);
        column->addWidget(m_name);
        QLabel* said = TextEntry::name(m_name)->placeLine(title);
        said->setContentsMargins(5, 0, 0, 0);
        column->addWidget(said);
        m_name->setValue(swatch.name);
        return title;
    };
    parts.makeDetails = [this](QWidget* card) {
        // A long path gives way in the middle: the swatch's own palette and
        // the top one both stay readable, the whole path on hover.
        m_path = new MiddleElidedLabel(card);
        m_path->setObjectName(QStringLiteral("palettePath"));
        m_path->setTextFormat(Qt::PlainText);
        m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return m_path;
    };
    // Lines the path up with the name's text inside its field frame.
    parts.detailsIndent = 7;
    parts.detailsFill = true;
    const HeaderCard header = addHeaderCard(*m_stack, state, swatch.color, parts);
    m_preview = header.preview;
    m_badge = header.badge;

    auto* editCard = new InspectorCard(QStringLiteral("Edit"));
    editCard->setObjectName(QStringLiteral("editCard"));
    m_editor = new ColorEditor(state.defaults(), swatch.color, swatch.original, true, editCard);
    editCard->body()->addWidget(m_editor);
    m_stack->addCard(editCard);

    auto* noteCard = new InspectorCard(QStringLiteral("Note"));
    noteCard->setObjectName(QStringLiteral("noteCard"));
    m_note = new NoteSection(*noteCard, swatch.note, swatch.id);
    m_stack->addCard(noteCard);

    m_analysis = new ColorAnalysisSections(state, *m_stack, swatch.color, swatch.id);

    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_edits.rename(text); });
    connect(m_name, &InlineField::backedOut, this, [this](const QString& text) { m_edits.rename(text); });
    connect(m_editor, &ColorEditor::colorEdited, this,
            [this](const ColorValue& color) { m_edits.editColor(color); });
    connect(m_editor, &ColorEditor::resetRequested, this, [this] { m_edits.reset(); });
    connect(m_note, &NoteSection::noteEdited, this, [this](const QString& note) { m_edits.editNote(note); });
    // The library's value comes back even when the owner does not pass it on.
    connect(&state.library(), &Library::palettesChanged, this, [this] {
        if (auto stored = m_edits.stored()) setSwatch(*stored, m_edits.paletteID());
    });
    refreshPath();
}

void SwatchInspector::setSwatch(const Swatch& swatch, const QUuid& paletteID) {
    m_edits.retarget(swatch.id, paletteID);
    m_swatch = swatch;
    m_preview->setColor(swatch.color);
    m_name->setValue(swatch.name);
    m_badge->setColor(swatch.color);
    m_editor->setColor(swatch.color, swatch.original);
    m_note->setNote(swatch.note, swatch.id);
    m_analysis->setColor(swatch.color, swatch.id);
    refreshPath(); // a palette may have been renamed or the swatch moved
}

void SwatchInspector::refreshPath() {
    QString text;
    if (const auto root = m_state.library().rootPalette(m_edits.paletteID()))
        if (const auto path = root->path(m_edits.paletteID())) text = AnalysisTexts::swatchPath(*path);
    m_path->setText(text);
    m_path->setVisible(!text.isEmpty());
}

} // namespace tessik
