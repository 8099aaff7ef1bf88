#pragma once

// The inspector of one palette swatch: preview, inline name, where it lives
// and its profile; the colour editor; the note; the colour's analysis. Every
// change is written back through SwatchEdits. A new value of the swatch (or
// another swatch) updates the views in place, so the field, slider or note
// being used stays as it is.

#include "MainWindow/Inspector/SwatchEdits.h"
#include "Palettes/Palette.h"
#include "Views/TextEntry.h"
#include "Views/UIState.h"
#include "Views/WrappedLabel.h"

#include <QLineEdit>
#include <QUuid>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tessik {

class AppState;
class ColorAnalysisSections;
class ColorEditor;
class ColorPreview;
class InspectorCard;
class InspectorStack;
class ProfileBadge;

// A text field that looks like plain text until hovered or focused; every
// keystroke is written through. Escape backs out as in every rename: the
// text goes back to what it was when the field took the focus (written
// through the same way, as `backedOut`), then `escaped` says the keyboard
// may go back where it came from.
class InlineField final : public QLineEdit {
    Q_OBJECT
public:
    InlineField(const QString& label, const QString& prompt, QWidget* parent = nullptr);
    // From outside: left alone when it already reads so (the cursor stays).
    void setValue(const QString& text);
    UIState<bool>& hoveredForTesting() { return m_hovered; }
    bool showsFrame() const { return *m_hovered || hasFocus(); }

signals:
    void backedOut(const QString& text);
    void escaped();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void restyle();
    UIState<bool> m_hovered{false};
    QString m_before; // the text as the field took the focus
};

// The "Note" card: the note as text, or its editor after "Add…" / "Edit".
// The text shows a long note's first lines; the editor holds the whole
// note, and what is typed in is written through as it is typed.
class NoteSection final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype shownLines = 12;
    static constexpr qsizetype shownCharacters = 600;

    NoteSection(InspectorCard& card, const QString& note, const QUuid& id);
    // Another swatch ends editing; the text typed so far is already stored.
    void setNote(const QString& note, const QUuid& id);
    UIState<bool>& editingForTesting() { return m_editing; }
    QPushButton* trailingButtonForTesting() const { return m_trailing; }
    NoteEditor* editorForTesting() const { return m_editor; }
    QPushButton* doneButtonForTesting() const { return m_done; }
    WrappedLabel* noteLabelForTesting() const { return m_label; }

signals:
    void noteEdited(const QString& note);

protected:
    // Escape in the editor backs out: the note as it was when the editor
    // opened, after asking when typing would be lost.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fillEditor();

    InspectorCard& m_card;
    QString m_note;
    QString m_noteAtOpen;
    QUuid m_id;
    UIState<bool> m_editing{false};
    QPushButton* m_trailing;
    QWidget* m_editorBox;
    NoteEditor* m_editor;
    QPushButton* m_done;
    WrappedLabel* m_label;
};

class SwatchInspector final : public QWidget {
    Q_OBJECT
public:
    SwatchInspector(AppState& state, const Swatch& swatch, const QUuid& paletteID, QWidget* parent = nullptr);
    void setSwatch(const Swatch& swatch, const QUuid& paletteID);

    const Swatch& swatch() const { return m_swatch; }
    SwatchEdits& editsForTesting() { return m_edits; }
    InspectorStack* stackForTesting() const { return m_stack; }
    InlineField* nameField() const { return m_name; }
    QLabel* pathLabelForTesting() const { return m_path; }
    ProfileBadge* profileBadgeForTesting() const { return m_badge; }
    ColorEditor* editorForTesting() const { return m_editor; }
    NoteSection* noteSectionForTesting() const { return m_note; }
    ColorAnalysisSections* analysisForTesting() const { return m_analysis; }

private:
    void refreshPath();

    AppState& m_state;
    Swatch m_swatch;
    SwatchEdits m_edits;
    InspectorStack* m_stack;
    ColorPreview* m_preview;
    InlineField* m_name;
    QLabel* m_path;
    ProfileBadge* m_badge;
    ColorEditor* m_editor;
    NoteSection* m_note;
    ColorAnalysisSections* m_analysis;
};

} // namespace tessik
