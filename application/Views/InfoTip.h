#pragma once

// A small plain "i" button: its tooltip is the text, and a click opens (or
// closes) a popup with the text wrapped in a 260-point column below it.

#include "Views/UIState.h"

#include <QAbstractButton>
#include <QPointer>

class QFrame;

namespace tessik {

class IconView;

class InfoTip : public QAbstractButton {
    Q_OBJECT
public:
    explicit InfoTip(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // True while the popup is open; the popup closing by itself (a click
    // outside, Escape) sets it back to false.
    UIState<bool>& shownForTesting() { return m_shown; }
    // The open popup, or null.
    QFrame* popupForTesting() const { return m_popup; }

    QSize sizeHint() const override;

    static constexpr int columnWidth = 260;

protected:
    // Only the focus ring: the icon draws the button.
    void paintEvent(QPaintEvent* event) override;

private:
    void toggle();

    QString m_text;
    IconView* m_icon;
    QPointer<QFrame> m_popup;
    UIState<bool> m_shown{false};
};

} // namespace tessik
