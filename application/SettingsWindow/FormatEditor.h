#pragma once

// The sheet that creates or edits one custom copy format: its name, its
// template with a menu of tokens, and a live preview for the current colour.
// It works on its own copy and hands the result to `onSave` once; cancelling
// hands back nothing.

#include "Formats/ColorFormat.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tessik {

class AppState;
class SwatchTile;

class FormatEditor final : public QDialog {
    Q_OBJECT
public:
    FormatEditor(AppState& state, const ColorFormat& format, bool isNew,
                 std::function<void(const ColorFormat&)> onSave, QWidget* parent = nullptr);

    const ColorFormat& formatForTesting() const { return m_format; }
    bool isNewForTesting() const { return m_isNew; }
    QLineEdit* nameFieldForTesting() const { return m_name; }
    QLineEdit* templateFieldForTesting() const { return m_template; }
    QPushButton* saveButtonForTesting() const { return m_save; }
    QPushButton* cancelButtonForTesting() const { return m_cancel; }
    QMenu* tokenMenuForTesting() const { return m_tokens; }
    QLabel* previewLabelForTesting() const { return m_preview; }
    QLabel* hexLabelForTesting() const { return m_hex; }
    // The inline line under the fields that says why the template cannot be saved.
    QLabel* problemLabelForTesting() const { return m_problem; }
    QString title() const;

    // Appends "{token}" to the template and focuses the template field.
    void insertToken(const QString& token);
    void save();

private:
    void refresh();

    AppState& m_state;
    ColorFormat m_format;
    bool m_isNew;
    std::function<void(const ColorFormat&)> m_onSave;
    QLabel* m_title;
    QLineEdit* m_name;
    QLineEdit* m_template;
    QMenu* m_tokens;
    SwatchTile* m_tile;
    QLabel* m_preview;
    QLabel* m_hex;
    QLabel* m_problem;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace tessik
