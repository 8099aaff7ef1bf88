#pragma once

// One line of text shortened in the middle when it does not fit, so both the
// start and the end of a path or a "Parent › Child" location stay readable.
// A summary line whose start matters most can be shortened at its end
// instead, and a name as names are (`TextElision::elideName`), keeping the
// number that tells a copy apart. Text around the shortened part (the quotes
// of a heading) can be kept whole.

#include "Views/TextElision.h"

#include <QLabel>
#include <functional>

namespace tessik {

class MiddleElidedLabel final : public QLabel {
public:
    // Plain text always: it is drawn as such, and a long name is not
    // scanned for markup.
    explicit MiddleElidedLabel(QWidget* parent = nullptr);
    explicit MiddleElidedLabel(const QString& text, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    void setElideMode(Qt::TextElideMode mode);
    // Shortened as a name: the numbered word at its end stays.
    void setElidesAsName();
    // Shortened as a name shown among others: where it parts from them
    // stays. Asked for only when the name does not fit.
    void setElidesApart(std::function<TextElision::Apart()> apart);
    // Shown whole before and after the text, which alone gives way.
    void setKeptAround(const QString& before, const QString& after);
    // The text as drawn at the label's current width.
    QString shownText() const;
    // Everything the label says, unshortened.
    QString wholeText() const { return m_before + text() + m_after; }
    bool isShortened() const { return shownText() != wholeText(); }
    // Draws again only when what it would show has changed: a list asks all
    // its rows after any change, and most show what they showed.
    void refreshShown();
    // Whether the text has more graphemes than any screen could show.
    bool isLongerThanAnyScreen() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Shortened and without a tooltip of its own, it tells the whole text on hover.
    bool event(QEvent* event) override;

private:
    int lineHeight() const;
    // What the label's own size hints depend on besides the text, as a key
    // to keep them by.
    QString sizeDetails(char which) const;

    Qt::TextElideMode m_mode = Qt::ElideMiddle;
    bool m_asName = false;
    std::function<TextElision::Apart()> m_apart;
    QString m_before, m_after;
    // Worked out once for the label's font (a font change forgets them): the
    // narrowest glyph, and whether the text is longer than any screen.
    double narrowest() const;
    mutable double m_narrowest = -1;
    mutable QString m_fontKey;
    mutable QString m_longFor;
    mutable bool m_long = false;
    // The text last worked out, for the text, room and place of parting it
    // was worked out for: a repaint or a question whose answer cannot have
    // changed measures nothing.
    struct Shown {
        bool valid = false;
        QString text;
        double room = 0;
        bool fits = false;
        bool elided = false;
        TextElision::Apart apart;
        QString shown;
    };
    mutable Shown m_shown;
    QString m_painted;
};

} // namespace tessik
