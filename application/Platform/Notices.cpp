/*
 * Shows background notices as non-modal message boxes, keeping at most one open per key. show()
 * closes the box still open under the key, builds its replacement and returns without waiting for
 * the user. Boxes delete themselves when closed, and the table's guarded pointers then turn null,
 * so a key whose box is gone behaves like a new one.
 */
#include "Platform/Notices.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace tessik {
namespace {

class WidgetNotices : public Notices {
public:
    void show(const QString& key, const Alert& notice) override {
        if (QPointer<QMessageBox> open = windows.value(key)) open->close();
        auto* box = new QMessageBox(notice.critical  ? QMessageBox::Critical
                                    : notice.warning ? QMessageBox::Warning
                                                     : QMessageBox::Information,
                                    QStringLiteral("Tessik"), notice.message);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->setInformativeText(notice.informativeText);
        // An alert without buttons gets a single OK. With two titles, the first takes the accept
        // role and is the default, the second the reject role.
        const QStringList titles =
            notice.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : notice.buttons;
        for (int i = 0; i < titles.size(); ++i) {
            QPushButton* button =
                box->addButton(titles[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
            if (i == 0) box->setDefaultButton(button);
        }
        // The app lives in the tray and the notice comes unasked: in front of
        // what the user works in, without taking the keyboard from it.
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        // Shown only after the flag and attribute are set, since changing a window flag hides a
        // visible widget.
        box->show();
        box->raise();
        windows.insert(key, box);
    }

private:
    QHash<QString, QPointer<QMessageBox>> windows;
};

Notices* sharedOverride = nullptr;

} // namespace

Notices& Notices::shared() {
    if (sharedOverride) return *sharedOverride;
    static WidgetNotices widgets;
    return widgets;
}

void Notices::setSharedForTesting(Notices* override) {
    sharedOverride = override;
}

} // namespace tessik
