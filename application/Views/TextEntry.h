#pragma once

// What a person types or pastes into a name or a note is held, as it comes
// in, to the rule the library holds every text that enters to
// (NameBound::cut, cutNote): valid Unicode, a name on one line, cut between
// characters at the bound. A field at its bound takes nothing more and
// leaves its text and cursor as they were; a paste longer than the room left
// keeps its start. Either way the field says so under itself before anything
// is saved, in words a person counts by (characters, not UTF-16 units).
//
// One line field is held by TextEntry::name (or text), through a validator,
// which sees every way text gets in: typing, pasting, dropping, the middle
// button and input methods. A note is typed into a NoteEditor. What the
// field says shows in a line floating under it while it has the focus, or in
// a line the caller lays out under it (placeLine).

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <functional>

class QDialog;
class QLabel;
class QLineEdit;

namespace tessik {

class TextEntry final : public QObject {
    Q_OBJECT
public:
    // A name: one line, NameBound::maximumLength.
    static TextEntry* name(QLineEdit* field);
    // Other text in one line field (a format's template): valid, its line
    // breaks kept, at most `most` units; `noun` names it in what it says.
    static TextEntry* text(QLineEdit* field, qsizetype most, const QString& noun);
    // The entry that holds the field, if any.
    static TextEntry* of(const QObject* field);
    ~TextEntry() override;

    // What the field says now; empty when it says nothing.
    const QString& saidForTesting() const { return m_said; }
    // A line for the caller to lay out under the field, which then says
    // there what it says, for as long as it holds (not only while the field
    // has the focus). Made once.
    QLabel* placeLine(QWidget* parent);
    // The line the field speaks in now (placed or floating), if made.
    QLabel* lineForTesting() const;

    // What of `inserted` the field takes where the rest of its text leaves
    // `room` units: the rule's start of it. Says why when that is less.
    QString take(const QString& inserted, qsizetype room);
    // Says nothing any more.
    void clear();

    qsizetype most() const { return m_most; }

signals:
    void saidChanged();

private:
    friend class NoteEditor;
    enum class Kind { name, note, text };
    TextEntry(QWidget* field, Kind kind, qsizetype most, const QString& noun);
    static TextEntry* attach(QLineEdit* field, Kind kind, qsizetype most, const QString& noun);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void say(const QString& text);
    void showLine();
    QString fit(const QString& inserted, qsizetype room, bool speak);
    // For a line field: the edit Qt made, held to the rule (the validator);
    // false refuses it.
    bool validate(QString& input, int& pos);

    QPointer<QWidget> m_field;
    Kind m_kind;
    qsizetype m_most;
    QString m_noun;
    QString m_said;
    QString m_before; // a line field's text before the edit being validated
    QString m_fixed;  // what the validator last put in place of an edit
    QPointer<QLabel> m_placed;
    QPointer<QLabel> m_floating;
    friend class EntryValidator;
};

// The field a note is typed into: a plain text editor held to the rule of a
// note (line breaks stay).
class NoteEditor final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoteEditor(QWidget* parent = nullptr);
    TextEntry* entry() const { return m_entry; }
    // The note's length in UTF-16 units, without laying it out.
    qsizetype length() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The room left once the selection, which an insertion replaces, goes.
    qsizetype room() const;
    TextEntry* m_entry;
};

// Asks whether to throw away typing not saved yet; true for "Discard"
// ("Keep Editing" is the default, and what Escape or closing chooses).
bool askToDiscardTyping();

// Escape in the dialog, while `unsaved` says its fields hold typing not
// saved yet, first asks whether to throw that typing away ("Keep Editing"
// is the default, and what Escape or closing the question chooses).
void askBeforeEscapeDiscards(QDialog* dialog, std::function<bool()> unsaved);

} // namespace tessik
