#pragma once

// A small tinted capsule label: semibold small caption text in the tint, on
// the tint at 15 % opacity.

#include <QColor>
#include <QWidget>

namespace tessik {

class Badge : public QWidget {
    Q_OBJECT
public:
    Badge(const QString& text, const QColor& tint, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_tint;
};

} // namespace tessik
