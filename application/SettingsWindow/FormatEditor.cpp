/*
 * Builds a dialog around a private copy of a ColorFormat and keeps every visible part in step with
 * it. An edit in either field is written into m_format, then refresh() reads that copy and the
 * state's current colour to redraw the swatch, preview, hex, problem line and Save button. What
 * counts as a valid template, a preview or a storable format is decided by FormatEditorRules.
 * save() hands the cleaned copy to the callback before the dialog closes. The constructor creates
 * all widgets that refresh() touches before first calling it.
 */
#include "FormatEditor.h"

#include "FormatsModel.h"
#include "SettingsForm.h"
#include "State/AppState.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/SwatchTile.h"
#include "Views/TextEntry.h"
#include "Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessik {

FormatEditor::FormatEditor(AppState& state, const ColorFormat& format, bool isNew,
                           std::function<void(const ColorFormat&)> onSave, QWidget* parent)
    : QDialog(parent), m_state(state), m_format(format), m_isNew(isNew), m_onSave(std::move(onSave)) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title());
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_title = new QLabel(title(), this);
    m_title->setFont(styledFont(TextStyle::headline));
    m_title->setContentsMargins(20, 18, 20, 0);
    column->addWidget(m_title);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(20, 12, 20, 12);
    bodyLayout->setSpacing(6);
    auto* fields = new FormSection(body);
    m_name = new QLineEdit(m_format.name);
    TextEntry::name(m_name);
    m_name->setPlaceholderText(QStringLiteral("My format"));
    m_name->setMinimumWidth(260);
    // Alt+letter keys on the labels reach their fields.
    fields->addRow(QStringLiteral("&Name"), m_name)->setBuddy(m_name);
    m_name->setAccessibleName(QStringLiteral("Name"));
    m_template = new QLineEdit(m_format.templateText);
    // As long as a line field holds by default; the template's own bound,
    // in bytes of UTF-8, is told by the problem line.
    TextEntry::text(m_template, 32767, QStringLiteral("template"));
    m_template->setPlaceholderText(QStringLiteral("rgb({r} {g} {b})"));
    m_template->setMinimumWidth(260);
    fields->addRow(QStringLiteral("&Template"), m_template)->setBuddy(m_template);
    m_template->setAccessibleName(QStringLiteral("Template"));
    // The mnemonic sits on the "o" because Alt+T already belongs to the Template label.
    auto* tokenButton = new QPushButton(QStringLiteral("T&oken…"));
    m_tokens = new QMenu(tokenButton);
    for (const auto& [group, tokens] : FormatEditorRules::tokenGroups()) {
        m_tokens->addSection(group);
        for (const QString& token : tokens) {
            // An entry reads as the token in braces, two spaces, then its description; describe()
            // gives an empty string for a token the renderer does not list, which leaves the
            // braces alone.
            QAction* action = m_tokens->addAction(QStringLiteral("{") + token + QStringLiteral("}  ") +
                                                  FormatEditorRules::describe(token));
            // The lambda keeps its own copy of the token, since the action fires long after the
            // loop variable is gone.
            connect(action, &QAction::triggered, this, [this, token] { insertToken(token); });
        }
    }
    tokenButton->setMenu(m_tokens);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter on this focused
    // button would press it in place of Save.
    tokenButton->setAutoDefault(false);
    fields->addRow(QStringLiteral("Insert"), tokenButton);
    bodyLayout->addWidget(fields);
    // What the fields say goes in lines under them, in the layout: a line
    // floating over the dialog would cover the controls below.
    for (QLineEdit* field : {m_name, m_template}) {
        QLabel* said = TextEntry::of(field)->placeLine(body);
        said->setContentsMargins(4, 0, 4, 0);
        bodyLayout->addWidget(said);
    }
    auto* help =
        new QLabel(QStringLiteral("Add :N to a number token for decimals, for example {rf:2}. Anything "
                                  "outside braces is copied as typed."),
                   body);
    help->setWordWrap(true);
    help->setFont(styledFont(TextStyle::caption));
    useSecondaryInk(help);
    help->setContentsMargins(4, 0, 4, 6);
    bodyLayout->addWidget(help);
    m_problem = new QLabel(body);
    m_problem->setObjectName(QStringLiteral("templateProblem"));
    m_problem->setWordWrap(true);
    m_problem->setFont(styledFont(TextStyle::caption));
    m_problem->setContentsMargins(4, 0, 4, 6);
    {
        QPalette red = m_problem->palette();
        red.setColor(QPalette::WindowText, QColor(0xd7, 0x2c, 0x2c));
        m_problem->setPalette(red);
    }
    // A hidden label takes no room in the layout; refresh() shows it only when there is a problem
    // to tell.
    m_problem->hide();
    bodyLayout->addWidget(m_problem);

    auto* previewHeader = new QLabel(QStringLiteral("Preview"), body);
    previewHeader->setFont(styledFont(TextStyle::headline));
    previewHeader->setContentsMargins(4, 6, 0, 2);
    bodyLayout->addWidget(previewHeader);
    auto* previewSection = new FormSection(body);
    auto* previewRow = new QWidget;
    auto* previewLayout = new QHBoxLayout(previewRow);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(10);
    m_tile = new SwatchTile(state, state.currentColor(), 22, 5, false, previewRow);
    // A long preview gives way before the hex: shortened at its end, whole in the tooltip.
    auto* preview = new MiddleElidedLabel(previewRow);
    preview->setElideMode(Qt::ElideRight);
    // Ignored drops the label's size hint, so a long rendering cannot push against the fixed
    // dialog width; the stretch of 1 below then gives it whatever the tile and hex leave over.
    preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_preview = preview;
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_hex = new QLabel(previewRow);
    useSecondaryInk(m_hex);
    previewLayout->addWidget(m_tile);
    previewLayout->addWidget(m_preview, 1);
    previewLayout->addWidget(m_hex);
    previewSection->addRow(previewRow);
    bodyLayout->addWidget(previewSection);
    column->addWidget(body);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 16);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(isNew ? QStringLiteral("&Add") : QStringLiteral("&Save"), this);
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject); // Escape rejects too
    connect(m_save, &QPushButton::clicked, this, &FormatEditor::save);
    // textChanged, unlike textEdited, also fires for setText() from code, so the copy follows
    // changes however they are made. The connections come after the fields were filled, so the
    // opening text is not written back.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_format.name = text;
        refresh();
    });
    connect(m_template, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_format.templateText = text;
        refresh();
    });
    // The colour can change while the dialog is open, and the preview has to follow it.
    connect(&state, &AppState::currentColorChanged, this, &FormatEditor::refresh);
    // The first pass sets the preview, hex, problem line and Save state, which have no proper
    // content until now.
    refresh();
    // Escape asks before throwing typing away, as every editor does.
    const ColorFormat opened = m_format;
    // The starting values are captured by value and compared by content, so typing a letter and
    // deleting it again counts as no change.
    askBeforeEscapeDiscards(this, [this, opened] {
        return m_format.name != opened.name || m_format.templateText != opened.templateText;
    });
    // The name the dialog proposes is selected: typing replaces it.
    m_name->setFocus(Qt::OtherFocusReason);
    m_name->selectAll();
}

// Used for both the window title and the headline label; it reads m_isNew, which the initialiser
// list sets before the constructor body calls it.
QString FormatEditor::title() const {
    return m_isNew ? QStringLiteral("New Format") : QStringLiteral("Edit Format");
}

// Setting the text emits textChanged, which updates m_format and the preview, so nothing is
// refreshed here by hand. With "rgb(" in the field, the token "r" gives "rgb({r}". Focus returns
// to the field so typing can go on after the brace.
void FormatEditor::insertToken(const QString& token) {
    // Appended at the end whatever the caret, as the menu says.
    m_template->setText(m_template->text() + QStringLiteral("{") + token + QStringLiteral("}"));
    m_template->setFocus(Qt::OtherFocusReason);
}

void FormatEditor::save() {
    // The method is public and can be reached without the button, so the disabled state of Save is
    // not enough of a guard.
    if (!FormatEditorRules::isValid(m_format)) return;
    // Calling an empty std::function throws, hence the test. The callback runs while the dialog is
    // still open.
    if (m_onSave) m_onSave(FormatEditorRules::saved(m_format));
    // Clearing the callback is what keeps a later call to save() from handing over the format a
    // second time.
    m_onSave = nullptr;
    accept();
}

// Recomputes everything from m_format and the current colour, so it can be called at any time and
// in any number. It never writes to the two fields; doing so would emit textChanged and call it
// again.
void FormatEditor::refresh() {
    const ColorValue color = m_state.currentColor();
    m_tile->setColor(color);
    m_preview->setText(FormatEditorRules::preview(m_format.templateText, color));
    m_preview->setToolTip(m_preview->text());
    // Both inks are derived from the dialog's palette and not from the label's, which may still
    // hold the dimmed ink of the previous pass.
    QPalette palette = m_preview->palette();
    // An empty template shows the dash in the tertiary ink.
    palette.setColor(QPalette::WindowText, m_format.templateText.isEmpty()
                                               ? withOpacity(primaryInk(this->palette()), 0.3)
                                               : primaryInk(this->palette()));
    m_preview->setPalette(palette);
    m_hex->setText(QStringLiteral("#") + color.hex());
    // The line speaks only of the template. A name that cleans to nothing disables Save below
    // without a message here.
    const QString problem = FormatEditorRules::templateProblem(m_format.templateText);
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_save->setEnabled(FormatEditorRules::isValid(m_format));
}

} // namespace tessik
