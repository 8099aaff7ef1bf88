#pragma once

// A word-wrapped label of plain text that works out its height for a width
// once. A layout asks a wrapped label for its height again and again (the
// inspector's column some twenty times as it is shown), and the label lays
// its whole text out at each question: for a paragraph of colour emoji,
// whose glyphs are pictures decoded at every layout, that took most of a
// second. The answers are kept until the text, the font or the margins change.

#include <QHash>
#include <QLabel>

namespace tessik {

class WrappedLabel final : public QLabel {
public:
    explicit WrappedLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void forget() const;
    mutable QHash<int, int> m_heights;
    mutable QSize m_hint;
    mutable QSize m_minimum;
};

} // namespace tessik
