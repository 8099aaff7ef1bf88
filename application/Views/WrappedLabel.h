#pragma once

// A word-wrapped text of several lines that the mouse selects (a note), at
// the same cost in any script. A QLabel lays its whole text out at every
// question of its size (the inspector's column asks some twenty times as it
// is shown) and again to draw it, and the glyph of a colour emoji is a
// picture the font engine decodes every time its text is laid out: a note
// of colour emoji held the program for most of a second at each showing.
// Here each picture (a colour emoji's cluster) is laid out once per font and
// kept, and the text holds it as an object of that size: laying the text out
// for a width, drawing it and selecting in it decode no picture again.
//
// Selecting by mouse (a double click takes a word), Ctrl+C and the context
// menu's Copy and Select All work as in a selectable label; what is copied
// is the text itself, pictures included.

#include <QHash>
#include <QString>
#include <QTextCursor>
#include <QWidget>

#include <memory>

class QTextDocument;

namespace tessik {

class WrappedLabel final : public QWidget {
public:
    explicit WrappedLabel(QWidget* parent = nullptr);
    ~WrappedLabel() override;

    void setText(const QString& text);
    const QString& textForTesting() const { return m_text; }
    // The part of the text selected, as the text has it.
    QString selectedText() const;
    void selectAll();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    // The document laid out `width` wide (lines as long as they come for -1).
    void layOut(qreal width) const;
    int positionAt(const QPointF& point) const;
    void copy() const;

    QString m_text;
    std::unique_ptr<QTextDocument> m_document;
    QTextCursor m_selection;
    mutable QHash<int, int> m_heights;
    mutable QSize m_hint;
    mutable QSize m_minimum;
};

} // namespace tessik
