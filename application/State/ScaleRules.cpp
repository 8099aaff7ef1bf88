/*
 * Turns a base colour and a step count into a labelled scale and then into an unsaved Palette.
 * scalePalette joins the parts: colours from scaleColors, labels from labels and a title from
 * scaleName, with colours and labels paired by index. No function keeps state that changes between
 * calls. Where NameBound::entered leaves nothing of a typed name, the name is derived from the
 * colour instead.
 */
#include "ScaleRules.h"

#include "Color/NamedColors.h"
#include "Palettes/DesignSystemGenerator.h"
#include "Palettes/EnteredText.h"
#include "Palettes/NameBound.h"

#include <QDateTime>
#include <QUuid>
#include <cmath>

namespace tessik {

const QStringList& ScaleSteps::names() {
    static const QStringList list{QStringLiteral("50"),  QStringLiteral("100"), QStringLiteral("200"),
                                  QStringLiteral("300"), QStringLiteral("400"), QStringLiteral("500"),
                                  QStringLiteral("600"), QStringLiteral("700"), QStringLiteral("800"),
                                  QStringLiteral("900"), QStringLiteral("950")};
    return list;
}

namespace ScaleRules {

QStringList labels(int count) {
    if (count == 11) return ScaleSteps::names();
    if (count == 10) return ScaleSteps::names().mid(0, 10);
    if (count == 12) return ScaleSteps::names() + QStringList{QStringLiteral("1000")};
    QStringList result;
    if (count <= 0) return result;
    // At least 1, so a single step does not divide 0 by 0; it gets the label 100.
    const double d = std::max(count - 1, 1);
    qint64 previous = 0;
    for (int i = 0; i < count; ++i) {
        qint64 value = qint64(std::round((i * 800.0 / d + 100.0) / 50.0)) * 50;
        // Keeps the labels strictly rising. With 20 steps, index 3 rounds to 250 and index 4
        // (268.4) also to 250, so it becomes 300. Only 17 multiples of 50 lie between 100 and 900,
        // so longer scales run past 900.
        if (i > 0 && previous >= value) value = previous + 50;
        previous = value;
        result.append(QString::number(value));
    }
    return result;
}

int nearestStep(const ColorValue& base, const std::vector<ColorValue>& colors) {
    const double l = base.oklch().l;
    int best = 0;
    // Starting at 1 with best at 0 means an empty vector is never read, yet still yields 0.
    for (int i = 1; i < int(colors.size()); ++i)
        if (std::abs(colors[i].oklch().l - l) < std::abs(colors[best].oklch().l - l)) best = i;
    return best;
}

std::vector<ColorValue> scaleColors(const ColorValue& base, int steps, ScaleRange range) {
    return base.scale(steps, range);
}

QString capitalized(const QString& text) {
    // Lowering everything first turns "LIGHT sky" into "Light Sky". Only white space starts a
    // word, so "blue-green" becomes "Blue-green".
    QString result = text.toLower();
    bool startOfWord = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            startOfWord = true;
        } else {
            if (startOfWord) c = c.toUpper();
            startOfWord = false;
        }
    }
    return result;
}

QString scaleName(const QString& typedName, const ColorValue& base) {
    const QString name = NameBound::entered(typedName);
    if (!name.isEmpty()) return name;
    return capitalized(NamedColors::nearest(base).name);
}

QString systemName(const QString& typedName, const std::vector<ColorValue>& seeds) {
    const QString name = NameBound::entered(typedName);
    if (!name.isEmpty()) return name;
    if (seeds.empty()) return QStringLiteral("System");
    return DesignSystemGenerator::hueName(seeds.front().oklch().h) + QStringLiteral(" system");
}

Palette scalePalette(const ColorValue& base, int steps, ScaleRange range, const QString& typedName) {
    const std::vector<ColorValue> colors = scaleColors(base, steps, range);
    const QStringList names = labels(steps);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Swatch> swatches;
    // A colour beyond the last label gets an empty name instead of an index past the end of the
    // list.
    for (std::size_t i = 0; i < colors.size(); ++i)
        swatches.append(Swatch(QUuid::createUuid(), colors[i],
                               i < std::size_t(names.size()) ? names[int(i)] : QString(), QString(), now));
    return Palette(QUuid::createUuid(), scaleName(typedName, base), QString(), swatches, {}, now, now);
}

} // namespace ScaleRules
} // namespace tessik
