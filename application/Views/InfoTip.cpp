#include "Views/InfoTip.h"

#include "Views/FocusMark.h"
#include "Views/IconView.h"
#include "Views/ViewStyle.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tessik {

namespace {
// The popup tells its button when it goes away, however it was closed.
class TipPopup final : public QFrame {
public:
    TipPopup(QWidget* owner, std::function<void()> onHide)
        : QFrame(owner, Qt::Popup), onHide(std::move(onHide)) {}

protected:
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        if (onHide) onHide();
    }

private:
    std::function<void()> onHide;
};
} // namespace

InfoTip::InfoTip(const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_text(text), m_icon(new IconView(Icon::info, 14, this)) {
    setToolTip(text);
    setAccessibleName(QStringLiteral("More information"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    useSecondaryInk(m_icon);
    // The icon's bottom sits 2 points below the text baseline of a row.
    m_icon->move(0, 0);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, &InfoTip::toggle);
}

void InfoTip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFocusMark(painter, this, rect(), width() / 2.0);
}

QSize InfoTip::sizeHint() const {
    return {14, 14};
}

void InfoTip::toggle() {
    if (m_popup) {
        m_popup->close();
        return;
    }
    auto* popup = new TipPopup(this, [this] { m_shown.set(false); });
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // A click on this button while the popup is open only closes the popup;
    // it must not reach the button again and reopen it.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(14, 14, 14, 14);
    auto* label = new QLabel(m_text, popup);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(styledFont(TextStyle::callout));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFixedWidth(columnWidth);
    layout->addWidget(label);
    popup->adjustSize();
    const QPoint below = mapToGlobal(QPoint(width() / 2 - popup->width() / 2, height() + 4));
    popup->move(below);
    m_popup = popup;
    popup->show();
    m_shown.set(true);
}

} // namespace tessik
