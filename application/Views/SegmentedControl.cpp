#include "Views/SegmentedControl.h"

#include "Views/ViewStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

namespace tessik {

namespace {

QString styleFor(const QAbstractButton* segment, qsizetype index, qsizetype count, int padding) {
    // Every colour is written out from the ground's palette: a style sheet's
    // palette() roles read the application's palette whatever the window's
    // is, and none of them gives an edge that stands out on a dark window.
    const QWidget* ground = segment->parentWidget();
    const QPalette palette = ground ? ground->palette() : QApplication::palette();
    const auto ink = [&](QPalette::ColorRole role) { return palette.color(role).name(QColor::HexArgb); };
    QString corners;
    if (index == 0) corners += QStringLiteral("border-top-left-radius: 5px; border-bottom-left-radius: 5px;");
    if (index == count - 1)
        corners += QStringLiteral("border-top-right-radius: 5px; border-bottom-right-radius: 5px;");
    // Neighbours share one border line.
    if (index > 0) corners += QStringLiteral("border-left: none;");
    // Type selectors match subclasses: push and tool buttons look the same.
    return QStringLiteral(
               "QAbstractButton { padding: 3px %1px; border: 1px solid %2; background: %3; color: %4; %5 }"
               "QAbstractButton:checked { background: %6; color: %7; border-color: %6; }"
               "QAbstractButton:disabled { color: %8; }")
        .arg(QString::number(padding), controlEdgeInk(palette).name(), ink(QPalette::Button),
             ink(QPalette::ButtonText), corners, ink(QPalette::Highlight), ink(QPalette::HighlightedText),
             palette.color(QPalette::Disabled, QPalette::ButtonText).name(QColor::HexArgb));
}

// Draws the segment again when its ground's palette changes (light to dark,
// or a move to another window): the colours are written into its style sheet.
class SegmentRestyler final : public QObject {
public:
    SegmentRestyler(QAbstractButton* segment, qsizetype index, qsizetype count, int padding)
        : QObject(segment), m_segment(segment), m_index(index), m_count(count), m_padding(padding) {
        segment->installEventFilter(this);
        restyle();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The ground may take the new palette after the segment hears of
        // it: the colours are read once every widget has its palette.
        if (watched == m_segment &&
            (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange))
            QMetaObject::invokeMethod(this, &SegmentRestyler::restyle, Qt::QueuedConnection);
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
        for (auto* old : segments[i]->findChildren<SegmentRestyler*>(Qt::FindDirectChildrenOnly))
            delete old;
        new SegmentRestyler(segments[i], i, segments.size(), padding);
    }
}

} // namespace tessik
