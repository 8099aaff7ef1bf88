/*
 * Builds the pane for the default copy format, the readout, the per-app rules and the custom
 * formats, and keeps it in step with what is stored. A user's action writes to AppSettings or to
 * the Library; their change signals then run the refresh methods, which fill the widgets again
 * from the stored values. The constructor makes the widgets first, then connects those signals and
 * ends with refresh, which needs the widgets in place. Rule and custom rows are thrown away and
 * rebuilt on a refresh, so their handlers carry copies of the key or format.
 */
#include "FormatsSettings.h"

#include "FormatEditor.h"
#include "Platform/ApplicationDirectory.h"
#include "Platform/ConfirmDestructive.h"
#include "Platform/Dialogs.h"
#include "ReadoutList.h"
#include "ResetFooter.h"
#include "Settings/AppSettings.h"
#include "SettingsForm.h"
#include "SettingsModel.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/FocusMark.h"
#include "Views/GiveWayRow.h"
#include "Views/IconView.h"
#include "Views/LegibleControlsStyle.h"
#include "Views/MiddleElidedLabel.h"
#include "Views/TextElision.h"
#include "Views/TextEntry.h"
#include "Views/ViewStyle.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tessik {
namespace {

constexpr int maxRulePickerWidth = 220;
constexpr int maxSampleWidth = 200;

// One line of a row, shortened in the middle so that a long name, template or
// key gives way instead of pushing the row's buttons out of the pane. The
// whole text stays readable in the tooltip.
MiddleElidedLabel* elided(const QString& text, TextStyle style = TextStyle::body) {
    auto* label = new MiddleElidedLabel(text);
    label->setFont(styledFont(style));
    label->setToolTip(TextElision::bounded(text, label->font()));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

QLabel* caption(const QString& text) {
    QLabel* label = SettingsForm::caption(text);
    label->setContentsMargins(4, 0, 4, 4);
    return label;
}

// A column that the pane refills with rows, as one row of the section.
QVBoxLayout* addRowList(FormSection* section, QWidget*& holder) {
    // The holder goes back through the reference so that the pane can later hide the row around
    // it; the returned layout is what clearRows empties and the refresh methods fill.
    holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    section->addRow(holder);
    return layout;
}

// Two buttons under a list, at its leading and trailing edges.
void addButtonRow(FormSection* section, QPushButton* leading, QPushButton* trailing) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(leading);
    layout->addStretch(1);
    layout->addWidget(trailing);
    section->addRow(row);
}

QToolButton* removeButton(const QString& help) {
    auto* button = new QToolButton;
    button->setIcon(makeIcon(Icon::remove));
    button->setIconSize(QSize(14, 14));
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

// The 24-point placeholder of an application the desktop has no icon for.
QPixmap placeholderIcon(const QPalette& palette) {
    // Drawn at twice the size: the pixmap has 48×48 pixels but counts as 24×24, so the coordinates
    // below are in points and the icon stays sharp on a double-density screen.
    const qreal dpr = 2;
    QPixmap pixmap(QSize(24, 24) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, 24, 24), 6, 6);
    painter.fillPath(shape, withOpacity(primaryInk(palette), 0.08));
    makeIcon(Icon::library, secondaryInk(palette)).paint(&painter, QRect(6, 6, 12, 12));
    return pixmap;
}

// Deletes a host's rows after the current event: a row's own button may be
// what asked for the rebuild.
// The row widgets of a list, top to bottom.
QList<QWidget*> rowsOf(const QVBoxLayout* layout) {
    QList<QWidget*> rows;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* row = layout->itemAt(i)->widget()) rows.append(row);
    return rows;
}

// Empties the layout at once but lets the widgets live on until control returns to the event loop,
// so a button's handler can finish after its own row was cleared. takeAt hands over the layout
// item, which is deleted here; that does not delete its widget.
void clearRows(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Until it is deleted the old row is still a child of the holder; hidden, it is not
            // drawn among the new rows meanwhile.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

// Rebuilds the pop-up's entries and selects one by id. Formats keep their id under Qt::UserRole;
// headers carry a mark under Qt::UserRole + 1, which handlers test before they use an entry. For
// one group of two formats with the second one current, the header is row 0, the formats are rows
// 1 and 2, and row 2 is selected. If `current` names neither, the extra entry is row 0 and is
// selected, and the others move down by one. `label` is not kept, so it may capture locals by
// reference.
void FormatsSettings::fillFormatPicker(QComboBox* picker, const GroupedFormats& groups,
                                       const QString& current,
                                       const std::function<QString(const ColorFormat&)>& label) {
    // Refilled on every change, in the pop-up's own list (a new list each time would pile up).
    auto* model = qobject_cast<QStandardItemModel*>(picker->model());
    if (!model) {
        model = new QStandardItemModel(picker);
        picker->setModel(model);
    }
    // Clearing and filling the model moves the current index; listeners of the pop-up must not
    // take that for a choice.
    const QSignalBlocker blocker(picker);
    model->clear();
    bool found = false;
    for (const auto& [group, formats] : groups)
        for (const ColorFormat& format : formats)
            found = found || format.id == current;
    if (!found) {
        auto* missing = new QStandardItem(missingFormatLabel);
        missing->setData(current, Qt::UserRole);
        // Enabled but not selectable: it can stand as the current entry, yet the user cannot
        // choose it from the list.
        missing->setFlags(Qt::ItemIsEnabled);
        model->appendRow(missing);
    }
    for (const auto& [group, formats] : groups) {
        auto* header = new QStandardItem(group);
        QFont font = picker->font();
        font.setBold(true);
        header->setFont(font);
        header->setFlags(Qt::NoItemFlags);
        header->setData(QStringLiteral("header"), Qt::UserRole + 1);
        model->appendRow(header);
        for (const ColorFormat& format : formats) {
            auto* entry = new QStandardItem(QStringLiteral("  ") + label(format));
            entry->setData(format.id, Qt::UserRole);
            model->appendRow(entry);
        }
    }
    picker->view()->setMinimumWidth(picker->view()->sizeHintForColumn(0) + 24);
    for (int row = 0; row < model->rowCount(); ++row) {
        // A header has no id, which reads as an empty string; the test of the mark keeps it from
        // matching an empty `current`.
        if (model->item(row)->data(Qt::UserRole).toString() == current &&
            !model->item(row)->data(Qt::UserRole + 1).isValid()) {
            picker->setCurrentIndex(row);
            break;
        }
    }
}

// Runs a stock message box with a text field worked into its layout, and blocks until it is
// closed. The text is returned as typed, even when empty; addTypedKey does the tidying through
// SmartRules::typedKey.
std::optional<QString> runAddAppRuleAlert(QWidget* parent) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setText(QStringLiteral("Add App Rule"));
    box.setInformativeText(
        QStringLiteral("An app's id: its desktop-file id (org.gnome.TextEditor) or window "
                       "class (jetbrains-studio), or a prefix ending in a dot to match a family "
                       "of apps (org.gnome.)."));
    QPushButton* add = box.addButton(QStringLiteral("Add"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(add);
    auto* field = new QLineEdit(&box);
    field->setObjectName(QStringLiteral("ruleKeyField"));
    TextEntry::name(field);
    field->setPlaceholderText(QStringLiteral("org.example.App"));
    field->setAccessibleName(QStringLiteral("App id"));
    field->setFixedSize(260, 24);
    // The field goes under the texts and above the buttons: the buttons end the alert.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    // The field can go between the texts and the buttons only if the grid, the button box and the
    // informative label are all found in the message box's own layout; otherwise it gets a new row
    // at the end.
    if (grid && buttons && informative && grid->indexOf(buttons) >= 0 && grid->indexOf(informative) >= 0) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rowSpan, &columnSpan);
        int textRow = 0, textColumn = 0;
        // Only the text's column matters here. Both of its spans are written to rowSpan so that
        // columnSpan keeps the width of the buttons, needed when they are put back.
        grid->getItemPosition(grid->indexOf(informative), &textRow, &textColumn, &rowSpan, &rowSpan);
        grid->removeWidget(buttons);
        // The field takes over the buttons' row and the buttons move one down: with the buttons in
        // row 2, the field lands in row 2 under the text and the buttons in row 3.
        grid->addWidget(field, row, textColumn, 1, 1, Qt::AlignLeft);
        grid->addWidget(buttons, row + 1, column, 1, columnSpan);
    } else if (grid) {
        grid->addWidget(field, grid->rowCount(), 1, 1, grid->columnCount() - 1, Qt::AlignLeft);
    }
    // Typing can start at once.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    box.exec();
    if (box.clickedButton() != add) return std::nullopt;
    return field->text();
}

FormatsSettings::FormatsSettings(AppState& state, SettingsModel& model, QWidget* parent)
    : QWidget(parent), directory(&ApplicationDirectory::shared()), m_state(state) {
    // window() is asked for when the prompt runs, because the pane may not sit in its final window
    // yet while it is being built.
    promptForKey = [this] { return runAddAppRuleAlert(window()); };
    AppSettings& settings = state.settings();
    auto* form = SettingsForm::fill(this, model);

    // Default
    FormSection* defaults = form->addSection(QStringLiteral("Default"));
    m_default = new QComboBox;
    // Entries carry samples as long as a whole colour function: the closed
    // pop-up stays a sensible width and its list opens as wide as they are.
    m_default->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_default->setMinimumContentsLength(26);
    // A long name gives way in the middle, as the rows' labels do, so the
    // sample at its end stays; hovering tells the whole entry.
    setTextElideMode(m_default, Qt::ElideMiddle);
    defaults->addRow(QStringLiteral("Copy colors as"), m_default);
    // activated fires for a user's choice only, not when fillFormatPicker sets the index, so
    // showing a stored value does not write it back.
    connect(m_default, &QComboBox::activated, this, [this, &settings](int index) {
        const QString id = m_default->itemData(index, Qt::UserRole).toString();
        if (!m_default->itemData(index, Qt::UserRole + 1).isValid()) settings.setDefaultFormatID(id);
    });

    // Readout
    FormSection* readout = form->addSection(QStringLiteral("Readout"));
    m_readout = new ReadoutList(state);
    readout->addRow(m_readout);
    form->addWidget(caption(QStringLiteral(
        "The formats listed in the dropdown and the inspector, in this order. Drag to reorder.")));

    // Smart format
    FormSection* smart = form->addSection(QStringLiteral("Smart format"));
    // The handler reads the rules at the moment of the click and changes only isEnabled, so rules
    // added since the pane was built are kept.
    m_smartToggle = smart->addToggle(QStringLiteral("Use the format the frontmost app expects"),
                                     settings.smartFormat().isEnabled, [&settings](bool on) {
                                         SmartFormatRules rules = settings.smartFormat();
                                         rules.isEnabled = on;
                                         settings.setSmartFormat(rules);
                                     });
    m_rulesLayout = addRowList(smart, m_rules);
    auto* restore = new QPushButton(QStringLiteral("Restore Defaults…"));
    restore->setAutoDefault(false);
    connect(restore, &QPushButton::clicked, this, &FormatsSettings::restoreDefaultRules);
    m_addApp = new QPushButton(QStringLiteral("Add App…"));
    m_addApp->setAutoDefault(false);
    // setMenu does not take ownership, so the button is made the menu's parent.
    m_addApp->setMenu(new QMenu(m_addApp));
    // The running applications are read when the menu opens.
    connect(m_addApp->menu(), &QMenu::aboutToShow, this, &FormatsSettings::refreshAddAppMenu);
    addButtonRow(smart, restore, m_addApp);
    form->addWidget(
        caption(QStringLiteral("When you pick with a global shortcut, the color is copied in the format "
                               "mapped to the app you were in. Prefix rules end with a dot.")));

    // Custom formats
    FormSection* custom = form->addSection(QStringLiteral("Custom formats"));
    m_customLayout = addRowList(custom, m_custom);
    auto* newButton = new QPushButton(QStringLiteral("New format…"));
    newButton->setAutoDefault(false);
    connect(newButton, &QPushButton::clicked, this, &FormatsSettings::newFormat);
    auto* duplicateButton = new QPushButton(QStringLiteral("Duplicate built-in…"));
    duplicateButton->setAutoDefault(false);
    auto* duplicates = new QMenu(duplicateButton);
    for (const ColorFormat& format : ColorFormat::builtIn())
        connect(duplicates->addAction(format.name), &QAction::triggered, this,
                [this, format] { duplicate(format); });
    duplicateButton->setMenu(duplicates);
    addButtonRow(custom, newButton, duplicateButton);

    connect(&settings, &AppSettings::defaultFormatIDChanged, this, &FormatsSettings::refreshDefault);
    connect(&settings, &AppSettings::smartFormatChanged, this, &FormatsSettings::refreshRules);
    // A changed custom format can alter names, samples and missing entries in the format pop-ups
    // too, so this refreshes more than the custom rows.
    connect(&state.library(), &Library::customFormatsChanged, this, &FormatsSettings::refresh);
    // Rules show format names only, so a new color leaves their rows alone and touches just the
    // two places with rendered samples.
    connect(&state, &AppState::currentColorChanged, this, [this] {
        refreshDefault();
        refreshCustom();
    });
    refresh();
}

void FormatsSettings::refresh() {
    refreshDefault();
    refreshRules();
    refreshCustom();
}

void FormatsSettings::refreshDefault() {
    const ColorValue color = m_state.currentColor();
    const auto all = ColorFormat::allFormats(m_state.library().customFormats());
    fillFormatPicker(m_default, groupedFormats(all), m_state.settings().defaultFormatID(),
                     [&color](const ColorFormat& format) {
                         return format.name + formatSampleSeparator + format.render(color);
                     });
}

void FormatsSettings::refreshRules() {
    const SmartFormatRules rules = m_state.settings().smartFormat();
    {
        // Showing the stored value must not look like a click, which would store the rules again.
        const QSignalBlocker blocker(m_smartToggle);
        m_smartToggle->setChecked(rules.isEnabled);
    }
    clearRows(m_rulesLayout);
    const auto grouped = groupedFormats(ColorFormat::allFormats(m_state.library().customFormats()));
    for (const QString& key : SmartRules::sortedKeys(rules, *directory)) {
        auto* row = new QWidget;
        row->setProperty("ruleKey", key);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* icon = new QLabel;
        const QIcon appIcon = SmartRules::appIcon(key, *directory);
        icon->setPixmap(appIcon.isNull() ? placeholderIcon(palette()) : appIcon.pixmap(QSize(24, 24)));
        icon->setFixedSize(24, 24);
        layout->addWidget(icon);
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        const QString label = SmartRules::appName(key, *directory);
        auto* title = elided(label);
        title->setObjectName(QStringLiteral("ruleLabel"));
        names->addWidget(title);
        // appName falls back to the key itself, and then a second line would say the same thing
        // twice.
        if (label != key) {
            auto* second = elided(key, TextStyle::caption);
            second->setObjectName(QStringLiteral("ruleKey"));
            useSecondaryInk(second);
            names->addWidget(second);
        }
        layout->addLayout(names, 1);
        auto* picker = new QComboBox;
        picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // A long custom format name is shortened in the closed pop-up rather than
        // widening the row; its list still opens as wide as the names.
        picker->setMaximumWidth(maxRulePickerWidth);
        setTextElideMode(picker, Qt::ElideMiddle);
        picker->setAccessibleName(label);
        fillFormatPicker(picker, grouped, rules.rules.value(key),
                         [](const ColorFormat& f) { return f.name; });
        connect(picker, &QComboBox::activated, this, [this, picker, key](int index) {
            if (picker->itemData(index, Qt::UserRole + 1).isValid()) return;
            const QString id = picker->itemData(index, Qt::UserRole).toString();
            // setRuleFormat changes the stored rules and so has these very rows rebuilt, this
            // pop-up included. Queuing it lets the pop-up finish handling the choice first. The id
            // is read out beforehand, as the pop-up may be gone by the time the call runs.
            QMetaObject::invokeMethod(
                this, [this, key, id] { setRuleFormat(key, id); }, Qt::QueuedConnection);
        });
        layout->addWidget(picker);
        QToolButton* remove = removeButton(QStringLiteral("Remove rule"));
        // The rule is removed straight away, while the button is still in its click; that works
        // because clearRows puts off the deletion.
        connect(remove, &QToolButton::clicked, this, [this, key] { removeRule(key); });
        layout->addWidget(remove);
        m_rulesLayout->addWidget(row);
    }
    m_rules->parentWidget()->setVisible(!rules.rules.isEmpty());
    // Tab reaches the rows where they sit: after the toggle above them.
    placeInTabOrder(m_smartToggle, tabStopsIn(rowsOf(m_rulesLayout)));
}

void FormatsSettings::refreshCustom() {
    clearRows(m_customLayout);
    const ColorValue color = m_state.currentColor();
    // The rows are read together: each name gives way where it agrees with
    // the others, as the sidebar's names do, keeping where it differs.
    QStringList names;
    for (const ColorFormat& format : m_state.library().customFormats())
        names.append(format.name);
    // Worked out before any row is built, since where one name gives way depends on all the
    // others. The loop below walks the same formats in the same order, so index picks the result
    // that belongs to each name.
    const QList<TextElision::Apart> aparts =
        TextElision::apart(names, TextElision::mostShownOnScreen(styledFont(TextStyle::body)));
    qsizetype index = 0;
    for (const ColorFormat& format : m_state.library().customFormats()) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("customFormat"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* name = elided(format.name);
        name->setObjectName(QStringLiteral("customName"));
        name->setElidesApart([apart = aparts.value(index++)] { return apart; });
        auto* templ = elided(format.templateText, TextStyle::caption);
        templ->setObjectName(QStringLiteral("customTemplate"));
        useSecondaryInk(templ);
        auto* sample = elided(format.render(color), TextStyle::caption);
        sample->setObjectName(QStringLiteral("customSample"));
        sample->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sample->setMaximumWidth(maxSampleWidth);
        // The template and the sample are what the row is for: when it is
        // short of room the name gives way first, down to a few letters,
        // then the template, then the sample. Spare room goes to the gap
        // before the sample.
        layout->addWidget(new GiveWayRow({name, templ, sample}, 2, {0, 1, 2}, {48, 64, 64}, row), 1);
        auto* edit = new QPushButton(QStringLiteral("Edit"));
        edit->setAutoDefault(false);
        // this->edit is the method; plain edit would name the button declared just above. The
        // format is a copy of the record as it was when the row was built, and
        // customFormatsChanged rebuilds the rows with new copies.
        connect(edit, &QPushButton::clicked, this, [this, format] { this->edit(format); });
        layout->addWidget(edit);
        auto* trash = new QToolButton;
        trash->setObjectName(QStringLiteral("deleteFormat"));
        trash->setIcon(makeIcon(Icon::trash));
        trash->setIconSize(QSize(14, 14));
        trash->setToolTip(QStringLiteral("Delete format"));
        trash->setAccessibleName(QStringLiteral("Delete format"));
        connect(trash, &QToolButton::clicked, this, [this, format] { deleteFormat(format); });
        layout->addWidget(trash);
        m_customLayout->addWidget(row);
    }
    // The whole row goes, so an empty list leaves no blank band in the section.
    m_custom->parentWidget()->setVisible(!m_state.library().customFormats().empty());
    // Tab reaches the rows where they sit: between "Add App…" and "New format…".
    placeInTabOrder(m_addApp, tabStopsIn(rowsOf(m_customLayout)));
}

// Runs on every opening of the menu, so the list holds the applications running now and leaves out
// those that have got an exact rule since. Without the clearing, entries would pile up.
void FormatsSettings::refreshAddAppMenu() {
    QMenu* menu = m_addApp->menu();
    menu->clear();
    menu->addSection(QStringLiteral("Running apps"));
    for (const SmartRules::RunningApp& app :
         SmartRules::runningApps(m_state.settings().smartFormat(), *directory)) {
        QAction* action = menu->addAction(app.icon, app.name.isEmpty() ? app.id : app.name);
        const QString id = app.id;
        // Queued so that the menu's own handling is over before the new rule rebuilds the rows.
        connect(action, &QAction::triggered, this, [this, id] {
            QMetaObject::invokeMethod(
                this, [this, id] { addRunningApp(id); }, Qt::QueuedConnection);
        });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Desktop-File ID, Window Class or Prefix…")), &QAction::triggered,
            this, [this] {
                // addTypedKey runs an alert with an event loop of its own; queuing keeps that loop
                // from starting inside the menu's trigger.
                QMetaObject::invokeMethod(
                    this, [this] { addTypedKey(); }, Qt::QueuedConnection);
            });
}

// Reads from the layout, not from the holder's children, so rows cleared but not deleted yet are
// left out. A rule whose label is its key has no second label and gives an empty second string.
QList<std::pair<QString, QString>> FormatsSettings::ruleLabelsForTesting() const {
    QList<std::pair<QString, QString>> labels;
    for (int i = 0; i < m_rulesLayout->count(); ++i) {
        QWidget* row = m_rulesLayout->itemAt(i)->widget();
        if (!row) continue;
        auto* title = row->findChild<QLabel*>(QStringLiteral("ruleLabel"));
        auto* second = row->findChild<QLabel*>(QStringLiteral("ruleKey"));
        labels.append({title ? title->text() : QString(), second ? second->text() : QString()});
    }
    return labels;
}

// Keeps to one editor at a time: an open one is closed and replaced. The call does not wait for
// the dialog; open returns at once, and a saved format arrives later through the callback.
void FormatsSettings::edit(const ColorFormat& format) {
    if (m_editor) {
        m_editor->close();
        m_editor->deleteLater();
    }
    const auto& customs = m_state.library().customFormats();
    // A format counts as new when no stored custom format has its id, so callers need not say
    // whether they pass a fresh record or a stored one.
    const bool isNew =
        std::none_of(customs.begin(), customs.end(), [&](const ColorFormat& f) { return f.id == format.id; });
    Library* library = &m_state.library();
    m_editor = new FormatEditor(
        m_state, format, isNew, [library](const ColorFormat& saved) { library->saveCustomFormat(saved); },
        window());
    // A closed editor deletes itself, and m_editor, being a QPointer, then turns null, so the test
    // above does not meet a dead one.
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}

// Stores nothing itself: the record reaches the library only through the save callback that edit
// gives the editor. duplicate works the same way.
void FormatsSettings::newFormat() {
    edit(ColorFormat::newCustom());
}

void FormatsSettings::duplicate(const ColorFormat& builtIn) {
    edit(ColorFormat::customCopy(builtIn));
}

void FormatsSettings::deleteFormat(const ColorFormat& format) {
    if (!confirmDestructive(QStringLiteral("Delete “") + alertName(format.name) + QStringLiteral("”?"),
                            QStringLiteral("This custom format will be deleted. This can’t be undone."),
                            QStringLiteral("Delete")))
        return;
    // The row's own entry: a hand-made twin of its id stays.
    m_state.library().deleteCustomFormat(format);
}

// Takes a copy of the rules, changes one entry and stores the whole again, which keeps isEnabled
// and the other rules. An unknown key is added, a known one overwritten; the rows' pop-ups, the
// running applications and typed keys all go through here.
void FormatsSettings::setRuleFormat(const QString& key, const QString& formatID) {
    SmartFormatRules rules = m_state.settings().smartFormat();
    rules.rules[key] = formatID;
    m_state.settings().setSmartFormat(rules);
}

void FormatsSettings::removeRule(const QString& key) {
    SmartFormatRules rules = m_state.settings().smartFormat();
    rules.rules.remove(key);
    m_state.settings().setSmartFormat(rules);
}

// The rule takes the id of the default format as it is now and does not follow later changes of
// the default.
void FormatsSettings::addRunningApp(const QString& id) {
    setRuleFormat(id, m_state.settings().defaultFormatID());
}

// Nothing is stored when no prompt is set, when it was cancelled or when the key comes out empty.
// A key that already has a rule gets the default format in place of the one it had.
void FormatsSettings::addTypedKey() {
    const std::optional<QString> typed = promptForKey ? promptForKey() : std::nullopt;
    if (!typed) return;
    const QString key = SmartRules::typedKey(*typed);
    if (key.isEmpty()) return;
    setRuleFormat(key, m_state.settings().defaultFormatID());
}

void FormatsSettings::restoreDefaultRules() {
    if (!confirmDestructive(
            QStringLiteral("Restore the default app rules?"),
            QStringLiteral("Rules you added or changed will be replaced with the built-in list."),
            QStringLiteral("Restore")))
        return;
    SmartFormatRules rules = m_state.settings().smartFormat();
    // Only the map is replaced; isEnabled keeps the user's choice.
    rules.rules = SmartFormatRules::defaultRules();
    m_state.settings().setSmartFormat(rules);
}

} // namespace tessik
