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

// (distance, library order): the order of the answer.
bool before(const Candidate& a, const Candidate& b) {
    if (a.deltaE != b.deltaE) return a.deltaE < b.deltaE;
    return a.order < b.order;
}

// The best `limit` candidates seen so far, as a heap with the worst on top:
// most swatches are farther than that one and cost one comparison.
class Best {
public:
    explicit Best(std::size_t limit) : m_limit(limit) { m_heap.reserve(limit); }
    void offer(const Candidate& candidate) {
        if (m_heap.size() < m_limit) {
            m_heap.push_back(candidate);
            std::push_heap(m_heap.begin(), m_heap.end(), before);
        } else if (before(candidate, m_heap.front())) {
            std::pop_heap(m_heap.begin(), m_heap.end(), before);
            m_heap.back() = candidate;
            std::push_heap(m_heap.begin(), m_heap.end(), before);
        }
    }
    std::vector<Candidate> sorted() && {
        std::sort_heap(m_heap.begin(), m_heap.end(), before);
        return std::move(m_heap);
    }

private:
    std::size_t m_limit;
    std::vector<Candidate> m_heap;
};

// Walks depth first, a node's own swatches before its children, and records
// one path per palette node rather than one per swatch.
void collect(const Palette& palette, QStringList& path, const OKLab& target,
             const std::optional<QUuid>& excluding, qsizetype& order, Best& best, QList<QStringList>& paths) {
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
            // A NaN would break the ordering the heap relies on; such a colour is nowhere near.
            if (std::isnan(distance)) distance = INFINITY;
            best.offer(Candidate{distance, order++, &swatch, pathIndex});
        }
    }
    for (const Palette& child : palette.children)
        collect(child, path, target, excluding, order, best, paths);
    path.removeLast();
}

} // namespace

QList<SwatchMatch> nearestSwatches(const QList<Palette>& palettes, const ColorValue& to, int limit,
                                   const std::optional<QUuid>& excluding) {
    if (limit <= 0) return {};
    const OKLab target = to.oklab();
    Best best(static_cast<std::size_t>(limit));
    QList<QStringList> paths;
    QStringList path;
    qsizetype order = 0;
    for (const Palette& palette : palettes)
        collect(palette, path, target, excluding, order, best, paths);

    const std::vector<Candidate> nearest = std::move(best).sorted();
    QList<SwatchMatch> result;
    result.reserve(static_cast<qsizetype>(nearest.size()));
    for (const Candidate& c : nearest)
        result.append(SwatchMatch{*c.swatch, paths[c.pathIndex], c.deltaE});
    return result;
}

} // namespace tessik
