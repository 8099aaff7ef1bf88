#include "PageHeader.h"

#include "Views/IconView.h"
#include "Views/MiddleElidedLabel.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace tessik {

PageTitles makePageTitles(const QString& title, QWidget* header) {
    // A long palette name gives way (whole in the tooltip) rather than
    // running under the page's buttons.
    auto* titleLabel = new MiddleElidedLabel(title, header);
    // As in the sidebar, a copy's number ("… 2") stays in sight.
    titleLabel->setElidesAsName();
    titleLabel->setObjectName(QStringLiteral("pageTitle"));
    QFont font = titleLabel->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    // A summary too long for the page ends in an ellipsis rather than mid-word.
    auto* subtitle = new MiddleElidedLabel(header);
    subtitle->setElideMode(Qt::ElideRight);
    subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    return {titleLabel, subtitle};
}

QToolButton* makeMoreButton(QWidget* header) {
    QToolButton* more = pageButton(QStringLiteral("More"), Icon::more, QStringLiteral("More"), header);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setMenu(new QMenu(more));
    return more;
}

} // namespace tessik
