#include "Views/InfoTip.h"

#include "Views/IconView.h"
#include "Views/ViewStyle.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace tessik {

InfoTip::InfoTip(const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_text(text), m_icon(new IconView(Icon::info, 14, this)) {
    setToolTip(text);
    setAccessibleName(QStringLiteral("More information"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QPalette palette = m_icon->palette();
    palette.setColor(QPalette::WindowText, secondaryInk(this->palette()));
    m_icon->setPalette(palette);
    // The icon's bottom sits 2 points below the text baseline of a row.
    m_icon->move(0, 0);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, &InfoTip::toggle);
}

QSize InfoTip::sizeHint() const { return {14, 14}; }

void InfoTip::toggle() {
    // A click while the popup is open first closes it (Qt passes that click to
    // the popup, which closes itself); so a second click never reopens it.
    if (m_popup) {
        m_popup->close();
        return;
    }
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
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
}

} // namespace tessik
