#include "Palettes/NearestSwatch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessik {

QString SwatchMatch::location() const {
    QStringList reversed(path.crbegin(), path.crend());
    return reversed.join(QStringLiteral(" \u203A "));
}

namespace {

struct Candidate {
    double deltaE;
    qsizetype order; // library order, so ties stay stable
    const Swatch* swatch;
    qsizetype pathIndex;
};

// Walks depth first, a node's own swatches before its children, and records
// one path per palette node rather than one per swatch.
void collect(const Palette& palette, QStringList& path, const OKLab& target, const std::optional<QUuid>& excluding,
             std::vector<Candidate>& out, QList<QStringList>& paths) {
    path.append(palette.name);
    if (!palette.swatches.isEmpty()) {
        const qsizetype pathIndex = paths.size();
        paths.append(path);
        for (const Swatch& swatch : palette.swatches) {
            if (excluding && swatch.id == *excluding) continue;
            const OKLab lab = swatch.oklab();
            const double dl = lab.l - target.l;
            const double da = lab.a - target.a;
            const double db = lab.b - target.b;
            double distance = std::sqrt(dl * dl + da * da + db * db);
            // A NaN would break the ordering the sort relies on; such a colour is nowhere near.
            if (std::isnan(distance)) distance = INFINITY;
            out.push_back(Candidate{distance, static_cast<qsizetype>(out.size()), &swatch, pathIndex});
        }
    }
    for (const Palette& child : palette.children)
        collect(child, path, target, excluding, out, paths);
    path.removeLast();
}

} // namespace

QList<SwatchMatch> nearestSwatches(const QList<Palette>& palettes, const ColorValue& to, int limit,
                                   const std::optional<QUuid>& excluding) {
    if (limit <= 0) return {};
    const OKLab target = to.oklab();
    qsizetype total = 0;
    for (const Palette& palette : palettes)
        total += palette.totalCount();
    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<std::size_t>(total));
    QList<QStringList> paths;
    QStringList path;
    for (const Palette& palette : palettes)
        collect(palette, path, target, excluding, candidates, paths);

    // Only the first `limit` are needed: a partial sort on (distance, order)
    // gives the same result as a stable sort of everything.
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(limit), candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count), candidates.end(),
                      [](const Candidate& a, const Candidate& b) {
                          if (a.deltaE != b.deltaE) return a.deltaE < b.deltaE;
                          return a.order < b.order;
                      });
    QList<SwatchMatch> result;
    result.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const Candidate& c = candidates[i];
        result.append(SwatchMatch{*c.swatch, paths[c.pathIndex], c.deltaE});
    }
    return result;
}

} // namespace tessik
