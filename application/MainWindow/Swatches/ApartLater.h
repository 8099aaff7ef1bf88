#pragma once

// Where each of a page's names parts from the others (TextElision::apart)
// takes n log n comparisons of whole names: for a palette of 200,000
// colours, about a second. A page that long is shown at once, its names
// elided plainly, while the comparison runs off the main thread; the
// result then comes back and the page repaints. Short lists are compared
// at once, as before.

#include "Foundation/CancelToken.h"
#include "Views/TextElision.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

namespace tessik {

class AppState;

namespace ApartLater {

// Lists of at most this many names are compared at once.
inline constexpr qsizetype atOnceMost = 4000;

using Texts = std::function<QStringList()>;
using Done = std::function<void(QList<TextElision::Apart>)>;

// Compares the texts `texts` gives (made where the comparison runs), at most
// `most` graphemes of each, and hands the result to `done` on the main thread
// unless `cancel` is set by then or `receiver` is gone. At once (before it
// returns) when `count` is small or the state runs nothing off the main thread.
void start(AppState& state, QObject* receiver, const CancelToken& cancel, qsizetype count, Texts texts,
           qsizetype most, Done done);

} // namespace ApartLater
} // namespace tessik
