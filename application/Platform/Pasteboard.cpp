#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tessik {
namespace {

class SystemPasteboard : public Pasteboard {
public:
    void setText(const QString& text) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear(QClipboard::Clipboard);
        clipboard->setText(text, QClipboard::Clipboard);
    }
    QString text() const override { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }
};

Pasteboard* sharedOverride = nullptr;

} // namespace

Pasteboard& Pasteboard::shared() {
    if (sharedOverride) return *sharedOverride;
    static SystemPasteboard system;
    return system;
}

void Pasteboard::setSharedForTesting(Pasteboard* override) {
    sharedOverride = override;
}

} // namespace tessik
