#include "Views/SegmentedControl.h"

#include <QAbstractButton>

namespace tessik {

void styleAsSegments(const QList<QAbstractButton*>& segments) {
    const QString common = QStringLiteral(
        "QPushButton { padding: 3px 12px; border: 1px solid palette(mid); background: palette(button);"
        " color: palette(button-text); %1 }"
        "QPushButton:checked { background: palette(highlight); color: palette(highlighted-text);"
        " border-color: palette(highlight); }"
        "QPushButton:disabled { color: palette(mid); }");
    for (qsizetype i = 0; i < segments.size(); ++i) {
        QString corners;
        if (i == 0) corners += QStringLiteral("border-top-left-radius: 5px; border-bottom-left-radius: 5px;");
        if (i == segments.size() - 1)
            corners += QStringLiteral("border-top-right-radius: 5px; border-bottom-right-radius: 5px;");
        // Neighbours share one border line.
        if (i > 0) corners += QStringLiteral("border-left: none;");
        segments[i]->setStyleSheet(common.arg(corners));
    }
}

} // namespace tessik
