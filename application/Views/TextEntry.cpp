#include "Views/TextEntry.h"

#include "Platform/ConfirmDestructive.h"

#include "Palettes/NameBound.h"
#include "Platform/Dialogs.h"
#include "Views/LegibleInk.h"
#include "Views/ViewStyle.h"

#include <QDialog>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QValidator>
#include <algorithm>

namespace tessik {

namespace {

const char* const entryProperty = "tessikTextEntry";

// User-perceived characters, as a person counts them.
qsizetype characters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

// Qt cuts what goes into a line field at its maximum length by units,
// which can split a surrogate pair; the field's own maximum lies past the
// bound, so the rule cuts first and sees the characters after its cut. A
// name's line breaks shrink as it makes them spaces (a CR LF pair is one),
// so a name field lets twice its bound through.
qsizetype qtMaximum(qsizetype most, bool name) {
    return (name ? 2 * most : most) + 4;
}

} // namespace

class EntryValidator final : public QValidator {
public:
    EntryValidator(TextEntry* entry) : QValidator(entry), m_entry(entry) {}
    State validate(QString& input, int& pos) const override {
        return m_entry->validate(input, pos) ? Acceptable : Invalid;
    }

private:
    TextEntry* m_entry;
};

TextEntry::TextEntry(QWidget* field, Kind kind, qsizetype most, const QString& noun)
    : QObject(field), m_field(field), m_kind(kind), m_most(most), m_noun(noun) {
    setObjectName(QStringLiteral("textEntry"));
    field->setProperty(entryProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    field->installEventFilter(this);
    m_ownDescription = field->accessibleDescription();
}

TextEntry::~TextEntry() {
    // The floating line belongs to the window, which outlives the field.
    delete m_floating;
}

TextEntry* TextEntry::name(QLineEdit* field) {
    return attach(field, Kind::name, NameBound::maximumLength, QStringLiteral("name"));
}

TextEntry* TextEntry::line(QLineEdit* field, qsizetype most, const QString& noun) {
    return attach(field, Kind::name, most, noun);
}

TextEntry* TextEntry::text(QLineEdit* field, qsizetype most, const QString& noun) {
    return attach(field, Kind::text, most, noun);
}

TextEntry* TextEntry::attach(QLineEdit* field, Kind kind, qsizetype most, const QString& noun) {
    auto* entry = new TextEntry(field, kind, most, noun);
    entry->m_before = field->text();
    field->setMaxLength(int(qtMaximum(most, kind == Kind::name)));
    connect(field, &QLineEdit::textChanged, entry, [entry](const QString& text) {
        entry->m_before = text;
        entry->m_fixed = QString();
    });
    field->setValidator(new EntryValidator(entry));
    return entry;
}

TextEntry* TextEntry::of(const QObject* field) {
    return field ? qobject_cast<TextEntry*>(field->property(entryProperty).value<QObject*>()) : nullptr;
}

QLabel* TextEntry::placeLine(QWidget* parent) {
    if (!m_placed) {
        m_placed = new QLabel(parent);
        m_placed->setObjectName(QStringLiteral("textEntryLine"));
        m_placed->setWordWrap(true);
        m_placed->setTextFormat(Qt::PlainText);
        m_placed->setFont(styledFont(TextStyle::caption));
        // Its ink follows the palette (inkPlacedLine); what it says is told
        // with the field too, as the field's description.
        m_placed->installEventFilter(this);
        inkPlacedLine();
        m_placed->hide();
        delete m_floating;
    }
    showLine();
    return m_placed;
}

QLabel* TextEntry::lineForTesting() const {
    return m_placed ? m_placed.data() : m_floating.data();
}

QString TextEntry::take(const QString& inserted, qsizetype room) {
    return fit(inserted, room, true);
}

QString TextEntry::fit(const QString& inserted, qsizetype room, bool speak) {
    if (inserted.isEmpty()) {
        if (speak) clear();
        return inserted;
    }
    const auto rule = [this](const QString& text, qsizetype most, bool* wasCut) {
        return m_kind == Kind::name ? NameBound::cut(text, most, wasCut)
                                    : NameBound::cutNote(text, most, wasCut);
    };
    bool wasCut = false;
    QString kept = rule(inserted, room, &wasCut);
    if (!wasCut) {
        if (speak) clear();
        return kept;
    }
    if (!kept.isEmpty()) {
        // The rule keeps part of one character when not even the first fits
        // whole (a library name of one huge cluster); a field takes none of it.
        const QString more = rule(inserted, kept.size() + 2, nullptr);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, more);
        finder.setPosition(kept.size());
        if (!finder.isAtBoundary()) kept.clear();
    }
    if (!speak) return kept;
    if (kept.isEmpty()) {
        say(QStringLiteral("The %1 is full: nothing more fits.").arg(m_noun));
    } else {
        const qsizetype count = characters(kept);
        say(count == 1 ? QStringLiteral("Only the first character fits in the %1; the rest was left out.")
                             .arg(m_noun)
                       : QStringLiteral("Only the first %1 characters fit in the %2; the rest was left out.")
                             .arg(QLocale(QLocale::English).toString(count), m_noun));
    }
    return kept;
}

void TextEntry::clear() {
    say(QString());
}

void TextEntry::say(const QString& text) {
    if (text == m_said) return;
    m_said = text;
    describe();
    showLine();
    emit saidChanged();
}

void TextEntry::setOwnDescription(const QString& description) {
    m_ownDescription = description;
    describe();
}

void TextEntry::describe() {
    QWidget* field = m_field;
    if (!field) return;
    const QString own = m_ownDescription;
    const QString described = m_said.isEmpty() ? own
                              : own.isEmpty()  ? m_said
                                               : own + QLatin1Char(' ') + m_said;
    // Qt tells assistive technology of the change itself.
    if (field->accessibleDescription() != described) field->setAccessibleDescription(described);
}

void TextEntry::inkPlacedLine() {
    QLabel* line = m_placed;
    if (!line) return;
    const QPalette ground = line->parentWidget() ? line->parentWidget()->palette() : QPalette();
    const QColor ink = legibleSecondaryInk(ground);
    if (line->palette().color(QPalette::WindowText) == ink) return;
    QPalette own = line->palette();
    own.setColor(QPalette::WindowText, ink);
    line->setPalette(own);
}

void TextEntry::showLine() {
    if (m_placed) {
        m_placed->setText(m_said);
        m_placed->setVisible(!m_said.isEmpty());
        return;
    }
    QWidget* field = m_field;
    const bool shown = field && !m_said.isEmpty() && field->isVisible() && field->hasFocus();
    if (!shown) {
        if (m_floating) m_floating->hide();
        return;
    }
    // Floats under the field, over whatever is there, in the field's own
    // window: rows, bars and forms have no room of their own for a line.
    QWidget* window = field->window();
    if (!m_floating || m_floating->parentWidget() != window) {
        delete m_floating;
        m_floating = new QLabel(window);
        m_floating->setObjectName(QStringLiteral("textEntryLine"));
        m_floating->setWordWrap(true);
        m_floating->setTextFormat(Qt::PlainText);
        m_floating->setFont(styledFont(TextStyle::caption));
        m_floating->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_floating->setAutoFillBackground(true);
        m_floating->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_floating->setMargin(4);
        m_floating->setBackgroundRole(QPalette::ToolTipBase);
        m_floating->setForegroundRole(QPalette::ToolTipText);
    }
    m_floating->setText(m_said);
    const int room = std::max(window->width() - 8, 80);
    const int width = std::min(std::max(field->width(), 260), room);
    const int height = m_floating->heightForWidth(width);
    m_floating->setFixedSize(width, height > 0 ? height : m_floating->sizeHint().height());
    QPoint at = field->mapTo(window, QPoint(0, field->height() + 2));
    if (at.y() + m_floating->height() > window->height())
        at = field->mapTo(window, QPoint(0, -m_floating->height() - 2));
    at.setX(std::clamp(at.x(), 4, std::max(4, window->width() - width - 4)));
    m_floating->move(at);
    m_floating->raise();
    m_floating->show();
}

bool TextEntry::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_placed &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
         event->type() == QEvent::ParentChange))
        inkPlacedLine();
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::FocusOut:
            // What a floating line said was of the edit just made; a line
            // laid out under the field keeps it while the dialog is open.
            if (!m_placed) say(QString());
            break;
        case QEvent::FocusIn:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (!m_placed) showLine();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TextEntry::validate(QString& input, int& pos) {
    const QString& before = m_before;
    if (input == before) return true;
    // The text put in place of an edit comes back to be validated before the
    // field tells its change: it is what was kept.
    if (!m_fixed.isNull() && input == m_fixed) {
        m_fixed = QString();
        return true;
    }
    // The edit: the text between what stayed at the start and at the end.
    const qsizetype shorter = std::min(input.size(), before.size());
    qsizetype start = 0;
    while (start < shorter && input[start] == before[start])
        ++start;
    qsizetype end = 0;
    while (end < shorter - start && input[input.size() - 1 - end] == before[before.size() - 1 - end])
        ++end;
    const QString inserted = input.sliced(start, input.size() - start - end);
    // Only the user's own edits are spoken of: text set from outside is
    // held to the rule without a word.
    auto* field = qobject_cast<QLineEdit*>(m_field.data());
    const bool typing = field && field->hasFocus();
    const QString kept = fit(inserted, m_most - start - end, typing);
    if (kept == inserted) return true;
    // Nothing fits: the edit is refused, and Qt puts the text and the cursor
    // back as they were.
    if (kept.isEmpty() && typing) return false;
    input = input.first(start) + kept + input.last(end);
    pos = int(start + kept.size());
    m_fixed = input;
    return true;
}

NoteEditor::NoteEditor(QWidget* parent)
    : QPlainTextEdit(parent), m_entry(new TextEntry(this, TextEntry::Kind::note, NameBound::maximumNoteLength,
                                                    QStringLiteral("note"))) {}

qsizetype NoteEditor::length() const {
    return document()->characterCount() - 1;
}

qsizetype NoteEditor::room() const {
    const QTextCursor cursor = textCursor();
    return m_entry->most() - (length() - (cursor.selectionEnd() - cursor.selectionStart()));
}

void NoteEditor::keyPressEvent(QKeyEvent* event) {
    QString typed;
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!isReadOnly() && !event->matches(QKeySequence::Paste)) {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !command)
            typed = QStringLiteral("\n");
        else if (event->key() == Qt::Key_Tab && !tabChangesFocus() && event->modifiers() == Qt::NoModifier)
            typed = QStringLiteral("\t");
        else if (const QString text = event->text();
                 !command && !text.isEmpty() && (text[0].isPrint() || text[0].isSurrogate()))
            typed = text;
    }
    if (!typed.isEmpty()) {
        const QString kept = m_entry->take(typed, room());
        if (kept.isEmpty()) {
            event->accept();
            return;
        }
        if (kept != typed) {
            insertPlainText(kept);
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void NoteEditor::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        const QString kept = m_entry->take(commit, room());
        if (kept != commit) {
            QInputMethodEvent held(event->preeditString(), event->attributes());
            held.setCommitString(kept, event->replacementStart(), event->replacementLength());
            QPlainTextEdit::inputMethodEvent(&held);
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void NoteEditor::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText() || isReadOnly()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // The editor makes a CR LF pair one line break: the room is counted so.
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QString kept = m_entry->take(text, room());
    if (kept == source->text()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    if (kept.isEmpty()) return;
    QMimeData held;
    held.setText(kept);
    QPlainTextEdit::insertFromMimeData(&held);
}

namespace {

class EscapeQuestion final : public QObject {
public:
    EscapeQuestion(QDialog* dialog, std::function<bool()> unsaved)
        : QObject(dialog), m_unsaved(std::move(unsaved)) {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // An Escape no field used comes to the dialog, which would reject.
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        if (!m_unsaved || !m_unsaved()) return false;
        Q_UNUSED(watched);
        return !askToDiscardTyping();
    }

private:
    std::function<bool()> m_unsaved;
};

} // namespace

bool askToDiscardTyping() {
    return confirmDestructive(QStringLiteral("Discard what you typed?"),
                              QStringLiteral("The text you typed has not been saved."),
                              QStringLiteral("Discard"), QStringLiteral("Keep Editing"), true);
}

void askBeforeEscapeDiscards(QDialog* dialog, std::function<bool()> unsaved) {
    new EscapeQuestion(dialog, std::move(unsaved));
}

} // namespace tessik
