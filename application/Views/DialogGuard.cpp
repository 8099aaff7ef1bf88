#include "Views/DialogGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace tessik {
namespace {

// Takes the sheet's deferred deletion and keeps a note of it.
class DeletionHold final : public QObject {
public:
    explicit DeletionHold(QObject* sheet) : QObject(sheet) { sheet->installEventFilter(this); }
    bool held = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent() || event->type() != QEvent::DeferredDelete) return false;
        held = true;
        return true;
    }
};

} // namespace

DialogGuard::DialogGuard(QObject* sheet)
    : m_sheet(sheet), m_hold(sheet ? new DeletionHold(sheet) : nullptr) {}

DialogGuard::~DialogGuard() {
    if (!m_sheet || !m_hold) return;
    const bool held = static_cast<DeletionHold*>(m_hold.data())->held;
    delete m_hold.data();
    // Asked again now, from the caller's level: it happens once control is
    // back in the loop that owns the sheet (or in an outer guard's hold).
    if (held) QCoreApplication::postEvent(m_sheet, new QDeferredDeleteEvent());
}

} // namespace tessik
