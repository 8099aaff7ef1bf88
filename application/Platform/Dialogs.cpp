/*
 * Shows alerts and file panels as modal Qt widgets and returns the user's answer once the dialog
 * closes. Callers reach them through Dialogs::shared(), which prefers an installed override to the
 * one widget-based instance. The helpers prepare text for alerts: one gives button titles their
 * Alt keys, the other shortens long names.
 */
#include "Dialogs.h"

#include "Palettes/ValidUnicode.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace tessik {
namespace {

class WidgetDialogs : public Dialogs {
public:
    int runAlert(const Alert& alert) override {
        QMessageBox box(alert.critical  ? QMessageBox::Critical
                        : alert.warning ? QMessageBox::Warning
                                        : QMessageBox::Information,
                        QString(), alert.message);
        box.setInformativeText(alert.informativeText);
        const QStringList titles =
            alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
        QList<QAbstractButton*> buttons;
        const QStringList marked = withMnemonics(titles);
        // Buttons are added and recorded in title order, because the result is a position in this
        // list and not a Qt button code. A defaultButton outside the list sets no default.
        for (int i = 0; i < titles.size(); ++i) {
            auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
            QPushButton* button = box.addButton(marked[i], role);
            if (i == alert.defaultButton) box.setDefaultButton(button);
            buttons.append(button);
        }
        // The app lives in the tray: bring its alert in front of whatever the
        // user is working in, or it could open unseen behind other windows.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        // The zero timer fires inside exec()'s event loop, once the box is shown; raising it
        // before exec() would act on a window not yet on screen. With the box as context, the call
        // is dropped if the box is gone.
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
        box.exec();
        const int index = int(buttons.indexOf(box.clickedButton()));
        // With two titles and no button clicked the answer is 1, so callers put the harmless
        // choice last.
        return index < 0 ? int(titles.size()) - 1 : index; // closing the box counts as the last button
    }

    QList<QUrl> runOpenPanel(const OpenPanel& panel) override {
        QFileDialog dialog(nullptr, panel.title);
        // Qt's own dialog, so the message can stand inside it: a long message
        // in the title bar would be cut off.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (!panel.message.isEmpty()) {
            // If the dialog's layout is not a grid, the panel still opens, only without its
            // message.
            if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
                auto* label = new QLabel(panel.message, &dialog);
                label->setWordWrap(true);
                // rowCount() is the index of a fresh row, so no widget of Qt's own layout is
                // displaced.
                grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
            }
        }
        dialog.setLabelText(QFileDialog::Accept, panel.prompt);
        dialog.setNameFilters(panel.nameFilters);
        dialog.setFileMode(panel.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!panel.directory.isEmpty()) dialog.setDirectory(panel.directory);
        if (dialog.exec() != QDialog::Accepted) return {};
        return dialog.selectedUrls();
    }

    QString runSavePanel(const SavePanel& panel) override {
        QFileDialog dialog(nullptr, QStringLiteral("Save"));
        // Qt's own dialog, for the message inside it (as in the open panel).
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (!panel.message.isEmpty()) {
            if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
                auto* label = new QLabel(panel.message, &dialog);
                label->setWordWrap(true);
                grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
            }
        }
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!panel.directory.isEmpty()) dialog.setDirectory(panel.directory);
        if (!panel.nameFilters.isEmpty()) dialog.setNameFilters(panel.nameFilters);
        dialog.selectFile(panel.nameFieldText);
        if (dialog.exec() != QDialog::Accepted) return {};
        const QStringList files = dialog.selectedFiles();
        return files.isEmpty() ? QString() : files.first();
    }
};

Dialogs* sharedOverride = nullptr;

} // namespace

// Works in two passes: the first collects the letters that titles mark themselves, the second
// gives each unmarked title its first free letter or digit. "Delete", "Don't Save", "Cancel"
// become "&Delete", "D&on't Save", "&Cancel"; "Close" beside "&Copy" becomes "C&lose".
QStringList withMnemonics(const QStringList& titles) {
    QSet<QChar> taken;
    // Letters the titles mark themselves are theirs, whatever comes first.
    for (const QString& title : titles) {
        // Steps by two, past the "&" and the character after it, so the second half of "&&" is not
        // read as a new mark. A lone "&" at the end marks nothing.
        for (qsizetype i = title.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < title.size();
             i = title.indexOf(QLatin1Char('&'), i + 2)) {
            if (title.at(i + 1) != QLatin1Char('&')) taken.insert(title.at(i + 1).toLower());
        }
    }
    QStringList marked;
    for (const QString& title : titles) {
        // Any "&" leaves the title as it is, so one with only an escaped "&&" gets no key.
        if (title.contains(QLatin1Char('&'))) {
            marked << title;
            continue;
        }
        QString result = title;
        for (qsizetype i = 0; i < title.size(); ++i) {
            const QChar c = title.at(i).toLower();
            // Compared in lower case, so "S" and "s" count as the same key.
            if (!c.isLetterOrNumber() || taken.contains(c)) continue;
            taken.insert(c);
            result.insert(i, QLatin1Char('&'));
            break;
        }
        marked << result;
    }
    return marked;
}

QString alertName(const QString& name) {
    // The limit counts the ellipsis: 40 + 20 + 1 = 61 units stay whole, as cutting would save
    // nothing, and 62 are shortened.
    if (name.size() <= alertNameStart + alertNameEnd + 1) return name;
    return ValidUnicode::cut(name, alertNameStart) + QChar(0x2026) +
           ValidUnicode::lastPart(name, alertNameEnd);
}

Dialogs& Dialogs::shared() {
    // Checked on every call, so an override takes effect at once and null brings the widgets back.
    // The override is not owned here and must outlive its use.
    if (sharedOverride) return *sharedOverride;
    static WidgetDialogs widgets;
    return widgets;
}

void Dialogs::setSharedForTesting(Dialogs* override) {
    sharedOverride = override;
}

} // namespace tessik
