#pragma once

// One colour in every copy format, grouped in a fixed order ("Web", "CSS",
// "Swift", "Android", "Other", "Custom") and searchable by format name or by
// rendered value. Each row copies its value on a click.

#include "Color/ColorValue.h"
#include "Formats/ColorFormat.h"
#include "Views/UIState.h"

#include <QDialog>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tessik {

class AppState;

class AllFormatsSheet : public QDialog {
    Q_OBJECT
public:
    using Groups = std::vector<std::pair<QString, std::vector<ColorFormat>>>;

    AllFormatsSheet(AppState& state, const ColorValue& color, QWidget* parent = nullptr);

    // The groups shown for a query: built-ins then custom formats, kept when
    // the trimmed, lower-cased query is in the lower-cased name or else in
    // the lower-cased rendered value; empty groups and formats of other
    // groups are left out.
    static Groups groups(const QString& query, const ColorValue& color,
                         const std::vector<ColorFormat>& customFormats);
    // The line shown when nothing matches; the query exactly as typed.
    static QString noMatchText(const QString& query);

    QLineEdit* searchFieldForTesting() const { return m_search; }
    QPushButton* doneButtonForTesting() const { return m_done; }
    // The scroll area's column: section titles and rows, or the no-match line.
    QWidget* listColumnForTesting() const { return m_list; }

private:
    void rebuild();

    AppState& m_state;
    ColorValue m_color;
    UIState<QString> m_query{QString()};
    QLineEdit* m_search;
    QPushButton* m_done;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
};

} // namespace tessik
