#pragma once

// Scroll-bar compensation. With scroll bars that are always shown, a bar
// takes room beside the content; transient (overlay) bars take none.
// ScrollerStyle tracks that width for the whole application;
// ScrollBarCompensation follows one scroll area and tells its owner whether
// the content scrolls and how much trailing margin that asks for.
//
// Qt already keeps a scroll area's viewport clear of an always-shown bar,
// so the margin is for what lies outside the area but must line up with its
// content (a pane footer under a scrolling pane).

#include "Views/UIState.h"

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QStyle;

namespace tessik {

class ScrollerStyle final : public QObject {
    Q_OBJECT
public:
    // Made on first use, kept for the run; follows style changes.
    static ScrollerStyle& shared();

    // The width of an always-shown scroll bar, 0 while bars are transient.
    double legacyWidth() const { return m_legacyWidth; }
    // Equal values change nothing and notify nobody.
    void setLegacyWidth(double width);

    // What a style gives: 0 for transient bars, else the bar's extent.
    static double legacyWidth(const QStyle* style);

signals:
    void legacyWidthChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScrollerStyle();
    double m_legacyWidth = 0;
};

// Content counts as scrolling only when taller than its container by more
// than half a point.
bool contentScrolls(double contentHeight, double containerHeight);
// The trailing margin: the legacy width while the content scrolls, else 0.
double compensationMargin(bool scrolls, double legacyWidth);

class ScrollBarCompensation final : public QObject {
    Q_OBJECT
public:
    // Keeps `scrolls` (owned by the caller, who may also set it) up to date
    // with the area's content; lives as long as the area.
    ScrollBarCompensation(QAbstractScrollArea* area, UIState<bool>& scrolls);

    double margin() const;

signals:
    void marginChangedForTesting(double margin);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void measure();
    void announce();

    QPointer<QAbstractScrollArea> m_area;
    UIState<bool>& m_scrolls;
    double m_lastMargin = -1;
};

// Applies the compensation to a scroll area: `scrolls` follows its content.
ScrollBarCompensation* compensateScrollBar(QAbstractScrollArea* area, UIState<bool>& scrolls);

} // namespace tessik
