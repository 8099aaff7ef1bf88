#pragma once

// The pieces that head the library's pages alike: the page's title over its
// summary line, and the "More" button whose menu the page fills.

class QLabel;
class QString;
class QToolButton;
class QWidget;

namespace tessik {

// "pageTitle" a size up from the body text in semibold, "pageSubtitle" in
// the muted ink; both made with `header` as their parent.
struct PageTitles {
    QLabel* title;
    QLabel* subtitle;
};
PageTitles makePageTitles(const QString& title, QWidget* header);

// A "More" page button that opens its (empty) menu on the first press; the
// page reaches the menu through the button's menu().
QToolButton* makeMoreButton(QWidget* header);

} // namespace tessik
