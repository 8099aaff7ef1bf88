#pragma once

// A small plain "i" button: its tooltip is the text, and a click opens (or
// closes) a popup with the text wrapped in a 260-point column below it.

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
    bool isShown() const { return m_popup != nullptr; }
    // The open popup, or null.
    QFrame* popup() const { return m_popup; }

    QSize sizeHint() const override;

    static constexpr int columnWidth = 260;

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    void toggle();

    QString m_text;
    IconView* m_icon;
    QPointer<QFrame> m_popup;
};

} // namespace tessik
