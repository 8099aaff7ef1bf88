#include "Views/SegmentedControl.h"

#include "Views/ViewStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

namespace tessik {

namespace {

QString styleFor(const QAbstractButton* segment, qsizetype index, qsizetype count, int padding) {
    // The edge is computed from the palette: the style sheet's own palette
    // roles have none that stands out from a dark window.
    // The ground's palette: the segment's own carries the sheet's colours.
    const QWidget* ground = segment->parentWidget();
    const QString edge = controlEdgeInk(ground ? ground->palette() : QApplication::palette()).name();
    QString corners;
    if (index == 0) corners += QStringLiteral("border-top-left-radius: 5px; border-bottom-left-radius: 5px;");
    if (index == count - 1)
        corners += QStringLiteral("border-top-right-radius: 5px; border-bottom-right-radius: 5px;");
    // Neighbours share one border line.
    if (index > 0) corners += QStringLiteral("border-left: none;");
    // Type selectors match subclasses: push and tool buttons look the same.
    return QStringLiteral(
               "QAbstractButton { padding: 3px %3px; border: 1px solid %1; background: palette(button);"
               " color: palette(button-text); %2 }"
               "QAbstractButton:checked { background: palette(highlight); color: palette(highlighted-text);"
               " border-color: palette(highlight); }"
               "QAbstractButton:disabled { color: palette(mid); }")
        .arg(edge, corners).arg(padding);
}

// Draws the segment again when the application's palette changes (light to
// dark): the edge colour is written into its style sheet.
class SegmentRestyler final : public QObject {
public:
    SegmentRestyler(QAbstractButton* segment, qsizetype index, qsizetype count, int padding)
        : QObject(segment), m_segment(segment), m_index(index), m_count(count), m_padding(padding) {
        segment->installEventFilter(this);
        restyle();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_segment && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange))
            restyle();
        return false;
    }

private:
    void restyle() {
        const QString sheet = styleFor(m_segment, m_index, m_count, m_padding);
        if (m_segment->styleSheet() != sheet) m_segment->setStyleSheet(sheet);
    }

    QAbstractButton* m_segment;
    qsizetype m_index;
    qsizetype m_count;
    int m_padding;
};

} // namespace

void styleAsSegments(const QList<QAbstractButton*>& segments, int padding) {
    for (qsizetype i = 0; i < segments.size(); ++i) {
        for (auto* old : segments[i]->findChildren<SegmentRestyler*>(Qt::FindDirectChildrenOnly)) delete old;
        new SegmentRestyler(segments[i], i, segments.size(), padding);
    }
}

} // namespace tessik
