/*
 * Picks a few representative colours out of a pixel buffer by weighted k-means in OKLab. The work
 * runs in one line from extract: sample thins the pixels and marks those near the edges, seed
 * chooses starting centres, cluster settles them, and mergeAndPrune joins close ones, drops crumbs
 * and a plain background and cuts to the wanted count. Vibrant mode gives colourful samples more
 * pull on the centres and ranks the result by chroma as well as share. The random sequence starts
 * from the same constant each time, so the same pixels and options give the same colours.
 */
#include "Palettes/PaletteExtractor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessik::PaletteExtractor {

QString toRawValue(Mode mode) {
    return mode == Mode::vibrant ? QStringLiteral("vibrant") : QStringLiteral("dominant");
}

// Reads exactly the strings toRawValue writes. Case matters: "Vibrant", as displayName gives it,
// reads as nothing.
std::optional<Mode> modeFromRawValue(const QString& raw) {
    if (raw == QLatin1String("dominant")) return Mode::dominant;
    if (raw == QLatin1String("vibrant")) return Mode::vibrant;
    return std::nullopt;
}

QString displayName(Mode mode) {
    return mode == Mode::vibrant ? QStringLiteral("Vibrant") : QStringLiteral("Dominant");
}

const std::array<Mode, 2>& allModes() {
    static const std::array<Mode, 2> modes{Mode::dominant, Mode::vibrant};
    return modes;
}

Options::Options(int count, Mode mode, bool ignoreBackground, double mergeDistance, int maxSamples)
    : count(std::clamp(count, 1, 32)), mode(mode), ignoreBackground(ignoreBackground),
      mergeDistance(mergeDistance), maxSamples(maxSamples) {}

std::size_t qHash(const Extracted& value, std::size_t seed) noexcept {
    return hashCombine(tessik::qHash(value.color, seed), hashDouble(value.share));
}

std::size_t qHash(const Lab& value, std::size_t seed) noexcept {
    return hashCombine(hashCombine(hashCombine(seed, hashDouble(value.l)), hashDouble(value.a)),
                       hashDouble(value.b));
}

namespace {

// sRGB decoding of every byte value, so sampling never calls pow().
const std::array<double, 256>& linearLUT() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            // The linear branch covers bytes 0 to 10 (10 / 255 is about 0.039); from 11 on the
            // power curve applies.
            t[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

Lab toLab(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const auto& lut = linearLUT();
    const OKLab lab = ColorMath::linearSRGBToOKLab({lut[r], lut[g], lut[b]});
    return {lab.l, lab.a, lab.b};
}

double distanceSquared(const Lab& x, const Lab& y) {
    const double dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return dl * dl + da * da + db * db;
}

double chroma(const Lab& lab) {
    return std::sqrt(lab.a * lab.a + lab.b * lab.b);
}

// The two lists run in parallel: border[i] tells whether labs[i] came from the edge band, so they
// must grow together.
struct Samples {
    std::vector<Lab> labs;
    std::vector<bool> border;
};

Samples sample(const Pixels& pixels, int maxSamples) {
    Samples out;
    const std::int64_t width = pixels.width, height = pixels.height;
    const std::int64_t area = width * height;
    if (width <= 0 || height <= 0 || area <= 0) return out;
    // Callers always pass a positive limit; a non-positive one samples as 1 rather than dividing by zero.
    const double limit = std::max(maxSamples, 1);
    // The same step is used both ways, so it is the root of pixels per sample: 1000 x 1000 pixels
    // with a limit of 10000 give a step of 10 and 100 x 100 samples. The limit is a target, not a
    // cap: 1 x 100 pixels with a limit of 10 give a step of 4 and 25 samples.
    const std::int64_t stride = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(area) / limit))));
    // The edge band is a twenty-fifth of each side, at least one pixel: 4 pixels for a width of
    // 100, 1 for a width of 20.
    const std::int64_t bx = width >= 25 ? width / 25 : 1;
    const std::int64_t by = height >= 25 ? height / 25 : 1;

    const std::int64_t columns = (width + stride - 1) / stride, rows = (height + stride - 1) / stride;
    out.labs.reserve(static_cast<std::size_t>(columns * rows));
    out.border.reserve(static_cast<std::size_t>(columns * rows));

    const std::uint8_t* data = pixels.data.data();
    const auto size = static_cast<std::int64_t>(pixels.data.size());
    const std::int64_t bytesPerRow = pixels.bytesPerRow;
    for (std::int64_t y = 0; y < height; y += stride) {
        for (std::int64_t x = 0; x < width; x += stride) {
            const std::int64_t offset = y * bytesPerRow + 4 * x;
            // A buffer shorter than its stated size loses the samples past its end instead of
            // being read beyond it.
            if (offset < 0 || offset + 3 >= size) continue;
            const std::uint8_t* p = data + offset;
            // Pixels less than about half opaque don't count at all, so a fully transparent image
            // yields no samples and extract returns an empty list.
            if (p[3] < 128) continue;
            out.labs.push_back(toLab(p[0], p[1], p[2]));
            out.border.push_back(y < by || y >= height - by || x < bx || x >= width - bx);
        }
    }
    return out;
}

// SplitMix64 with its standard constants; the state restarts at every call.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t state) : state_(state) {}
    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

// "SEVRANTA" as a big-endian 64-bit integer.
constexpr std::uint64_t kSeedState = 0x53455652414E5441ULL;

// k-means++ seeding: the first centre is any sample, each later one is drawn with a chance
// proportional to its weight times its squared distance from the nearest centre so far. Gives at
// least one centre when there are samples and k is not 0, but may give fewer than k.
std::vector<Lab> seed(const std::vector<Lab>& samples, const std::vector<double>& weights, std::size_t k) {
    std::vector<Lab> centres;
    const std::size_t n = samples.size();
    if (n == 0 || k == 0) return centres;
    centres.reserve(k);
    SplitMix64 rng(kSeedState);
    centres.push_back(samples[static_cast<std::size_t>(rng.next() % n)]);
    std::vector<double> d2(n);
    for (std::size_t i = 0; i < n; ++i)
        d2[i] = distanceSquared(samples[i], centres[0]);
    while (centres.size() < k) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += d2[i] * weights[i];
        const std::uint64_t draw = rng.next();
        // A sum of zero means every sample already sits on a centre; an image of one flat colour
        // stops here with a single centre.
        if (!(sum > 0)) break;
        // Walks the running total to the drawn point: with products 1 and 3 and a draw of 0.5, r
        // starts at 2, falls to 1, then to -2, and the second sample is chosen.
        double r = static_cast<double>(draw % 1000000ULL) / 1000000.0 * sum;
        // Stands if rounding leaves r slightly above zero after the last sample.
        std::size_t chosen = n - 1;
        for (std::size_t i = 0; i < n; ++i) {
            r -= d2[i] * weights[i];
            if (r <= 0) {
                chosen = i;
                break;
            }
        }
        const Lab centre = samples[chosen];
        centres.push_back(centre);
        // Only the new centre can shorten a distance, so the older ones need no second look.
        for (std::size_t i = 0; i < n; ++i)
            d2[i] = std::min(d2[i], distanceSquared(samples[i], centre));
    }
    return centres;
}

struct Cluster {
    Lab lab;
    double share = 0;
    double border = 0;
};

constexpr int kMaxPasses = 24;

// Lloyd's iteration: assign each sample to its nearest centre, move each centre to the weighted
// mean of its samples, repeat until nothing moves over or the passes run out. `centres` must not
// be empty, as centres[0] is read unconditionally.
std::vector<Cluster> cluster(const Samples& s, const std::vector<double>& weights, std::vector<Lab> centres) {
    const std::size_t n = s.labs.size();
    std::vector<std::size_t> assignment(n, 0);
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t best = 0;
            double bestD = distanceSquared(s.labs[i], centres[0]);
            for (std::size_t c = 1; c < centres.size(); ++c) {
                const double d = distanceSquared(s.labs[i], centres[c]);
                if (d < bestD) {
                    bestD = d;
                    best = c;
                }
            }
            if (assignment[i] != best) {
                assignment[i] = best;
                changed = true;
            }
        }
        std::vector<Lab> sums(centres.size());
        std::vector<double> weightSums(centres.size(), 0);
        for (std::size_t i = 0; i < n; ++i) {
            Lab& sum = sums[assignment[i]];
            const double w = weights[i];
            sum.l += s.labs[i].l * w;
            sum.a += s.labs[i].a * w;
            sum.b += s.labs[i].b * w;
            weightSums[assignment[i]] += w;
        }
        for (std::size_t c = 0; c < centres.size(); ++c) {
            // A centre left without samples keeps its place, which avoids dividing by zero and
            // lets it win samples in a later pass.
            if (weightSums[c] > 0)
                centres[c] = {sums[c].l / weightSums[c], sums[c].a / weightSums[c],
                              sums[c].b / weightSums[c]};
        }
        // Tested after the centres move, not before: assignments start at 0, so with a single
        // centre nothing changes in the first pass, yet the centre must still go from its seed
        // sample to the mean.
        if (!changed) break;
    }

    std::vector<std::size_t> counts(centres.size(), 0), borderCounts(centres.size(), 0);
    std::size_t allBorder = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ++counts[assignment[i]];
        if (s.border[i]) {
            ++borderCounts[assignment[i]];
            ++allBorder;
        }
    }
    std::vector<Cluster> clusters;
    for (std::size_t c = 0; c < centres.size(); ++c) {
        if (counts[c] == 0) continue;
        // Shares count samples and ignore the weights. `border` is the cluster's part of all edge
        // samples, not the part of the cluster lying on the edge: of 100 samples with 20 on the
        // edge, a cluster of 30 with 15 on the edge has share 0.3 and border 0.75.
        clusters.push_back(
            {centres[c], static_cast<double>(counts[c]) / static_cast<double>(n),
             allBorder > 0 ? static_cast<double>(borderCounts[c]) / static_cast<double>(allBorder) : 0.0});
    }
    return clusters;
}

// The steps build on each other: merging comes before the crumb test so that close small clusters
// are judged by their joint share. `options.count` must be positive, which extract sees to.
std::vector<Cluster> mergeAndPrune(std::vector<Cluster> clusters, const Options& options) {
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const Cluster& x, const Cluster& y) { return x.share > y.share; });

    std::vector<Cluster> merged;
    for (const Cluster& c : clusters) {
        // Takes the first cluster within reach, not the nearest, and measures from its current
        // mean, which shifts with each merge. A distance of 0 merges nothing.
        auto near = std::find_if(merged.begin(), merged.end(), [&](const Cluster& m) {
            return std::sqrt(distanceSquared(m.lab, c.lab)) < options.mergeDistance;
        });
        if (near == merged.end()) {
            merged.push_back(c);
            continue;
        }
        const double total = near->share + c.share;
        if (total > 0) {
            // Mean weighted by share: lightness 0.5 at share 0.3 and 0.54 at 0.1 give 0.51.
            near->lab = {(near->lab.l * near->share + c.lab.l * c.share) / total,
                         (near->lab.a * near->share + c.lab.a * c.share) / total,
                         (near->lab.b * near->share + c.lab.b * c.share) / total};
        }
        near->share = total;
        near->border += c.border;
    }

    const bool vibrant = options.mode == Mode::vibrant;
    if (merged.size() > 1) {
        const double crumb = vibrant ? 0.005 : 0.01;
        // Cannot empty the list: extract asks for at most 34 clusters, so the largest holds at
        // least 1/34 of the samples, well above either threshold.
        std::erase_if(merged, [crumb](const Cluster& c) { return c.share < crumb; });
    }

    // Removes at most one near-white or near-black grey, and never the only cluster. A white
    // margin with share 0.15 and border 0.8 goes; with border 0.3 it stays. The other shares are
    // not scaled up, so they may add up to less than 1.
    if (options.ignoreBackground && merged.size() > 1) {
        auto background = std::find_if(merged.begin(), merged.end(), [](const Cluster& c) {
            const bool grey = chroma(c.lab) < 0.03;
            const bool extreme = c.lab.l > 0.93 || c.lab.l < 0.12;
            const bool large = c.share > 0.4 || (c.border > 0.5 && c.share > 0.1);
            return grey && extreme && large;
        });
        if (background != merged.end()) merged.erase(background);
    }

    if (vibrant) {
        // The added 0.15 keeps greys in the running: a grey with share 0.5 scores 0.075, behind a
        // colour with share 0.3 and chroma 0.2 at 0.105.
        std::stable_sort(merged.begin(), merged.end(), [](const Cluster& x, const Cluster& y) {
            return x.share * (chroma(x.lab) + 0.15) > y.share * (chroma(y.lab) + 0.15);
        });
    }
    // Cut last, so that the two extra clusters extract asks for can replace ones lost to merging
    // or pruning.
    if (merged.size() > static_cast<std::size_t>(options.count))
        merged.resize(static_cast<std::size_t>(options.count));
    return merged;
}

} // namespace

std::vector<Extracted> extract(const Pixels& pixels, const Options& options) {
    const Samples samples = sample(pixels, options.maxSamples);
    if (samples.labs.empty()) return {};

    std::vector<double> weights(samples.labs.size(), 1.0);
    // Grey weighs 1, chroma 0.1 weighs 1.8, and from 0.4 up the weight stays at 4.2.
    if (options.mode == Mode::vibrant) {
        for (std::size_t i = 0; i < weights.size(); ++i)
            weights[i] = 1 + 8 * std::min(chroma(samples.labs[i]), 0.4);
    }

    // The constructor clamps count, but a caller may have assigned the field directly.
    const std::size_t wanted = static_cast<std::size_t>(std::clamp(options.count, 1, 32)) + 2;
    const std::size_t k = std::min(wanted, samples.labs.size());
    std::vector<Lab> centres = seed(samples.labs, weights, k);
    // mergeAndPrune casts the count to an unsigned size, where a negative one would turn huge and
    // disable the cut, so it gets a clamped copy.
    Options effective = options;
    effective.count = std::clamp(options.count, 1, 32);
    const std::vector<Cluster> clusters =
        mergeAndPrune(cluster(samples, weights, std::move(centres)), effective);

    std::vector<Extracted> result;
    result.reserve(clusters.size());
    for (const Cluster& c : clusters)
        result.push_back({ColorValue::oklab({c.lab.l, c.lab.a, c.lab.b}, 1).gamutMappedToSRGB(), c.share});
    return result;
}

} // namespace tessik::PaletteExtractor
