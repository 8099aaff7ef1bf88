#pragma once

// The Formats pane: the default copy format, the readout list, the per-app
// format rules and the custom formats with their editor. Everything is
// stored the moment it changes; the only state of its own is the open editor.

#include "FormatEditor.h"
#include "Formats/ColorFormat.h"
#include "FormatsModel.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace tessik {

class AppState;
class ApplicationDirectory;
class ReadoutList;
class SettingsModel;

class FormatsSettings final : public QWidget {
    Q_OBJECT
public:
    FormatsSettings(AppState& state, SettingsModel& model, QWidget* parent = nullptr);

    static GroupedFormats groupedFormats(const std::vector<ColorFormat>& formats) {
        return tessik::groupedFormats(formats);
    }
    // Fills a pop-up with the grouped formats (headers unselectable), each
    // entry's data its id; a stored id that names no format shows as one
    // extra entry at the top. Selects `current`.
    static void fillFormatPicker(QComboBox* picker, const GroupedFormats& groups, const QString& current,
                                 const std::function<QString(const ColorFormat&)>& label);

    // Asks for a typed rule key; none when cancelled. Tests replace it.
    std::function<std::optional<QString>()> promptForKey;
    ApplicationDirectory* directory; // the desktop's unless a test sets another

    QComboBox* defaultPickerForTesting() const { return m_default; }
    ReadoutList* readoutListForTesting() const { return m_readout; }
    QCheckBox* smartToggleForTesting() const { return m_smartToggle; }
    FormatEditor* editorForTesting() const { return m_editor; }
    QWidget* rulesHostForTesting() const { return m_rules; }
    QPushButton* addAppButtonForTesting() const { return m_addApp; }
    // The rows' labels and second lines, in order.
    QList<std::pair<QString, QString>> ruleLabelsForTesting() const;

    // Opens the editor on a format (a new record, a duplicate or a stored one).
    void edit(const ColorFormat& format);
    void newFormat();
    void duplicate(const ColorFormat& builtIn);
    void deleteFormat(const ColorFormat& format);
    void addRunningApp(const QString& id);
    void addTypedKey();
    void restoreDefaultRules();
    void setRuleFormat(const QString& key, const QString& formatID);
    void removeRule(const QString& key);

    void refresh();

private:
    void refreshDefault();
    void refreshRules();
    void refreshCustom();
    void refreshAddAppMenu();

    AppState& m_state;
    QComboBox* m_default;
    ReadoutList* m_readout;
    QCheckBox* m_smartToggle;
    QWidget* m_rules;
    QVBoxLayout* m_rulesLayout;
    QPushButton* m_addApp;
    QWidget* m_custom;
    QVBoxLayout* m_customLayout;
    QPointer<FormatEditor> m_editor;
};

// The modal "Add App Rule" alert with its text field; the typed text, or
// none when it ended with anything but "Add".
std::optional<QString> runAddAppRuleAlert(QWidget* parent);

} // namespace tessik
