#include "Palettes/History.h"

#include "Color/ColorSpaces.h"
#include "Palettes/JSONCoding.h"

#include <QJsonArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace tessik {

namespace {

// The linear components whose byte is one value, a little widened so no
// rounding of the transfer curve can leave a component of that byte outside.
struct LinearSpan {
    double low, high;
    // NaN is never ruled out here: the bytes decide.
    bool mayHold(double linear) const { return !(linear < low) && !(linear > high); }
};

LinearSpan spanOf(int byte) {
    constexpr double widen = 1e-6;
    const double infinity = std::numeric_limits<double>::infinity();
    // Below 0 clips to byte 0, above 1 to byte 255.
    const double low = byte <= 0 ? -infinity : Transfer::srgbToLinear((byte - 0.5) / 255.0) - widen;
    const double high = byte >= 255 ? infinity : Transfer::srgbToLinear((byte + 0.5) / 255.0) + widen;
    return {low, high};
}

// Month and year in the locale's own order and wording ("January 2025",
// "2025年1月", "2025. január"): ICU's pattern for the skeleton "MMMMyyyy".
class MonthYearFormatter {
public:
    explicit MonthYearFormatter(const QLocale& locale) {
        const icu::Locale icuLocale =
            locale.language() == QLocale::C
                ? icu::Locale("en_US_POSIX")
                : icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), m_status);
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, m_status));
        if (U_FAILURE(m_status)) return;
        const icu::UnicodeString pattern =
            generator->getBestPattern(icu::UnicodeString(u"MMMMyyyy"), m_status);
        if (U_FAILURE(m_status)) return;
        m_format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, m_status);
        if (U_FAILURE(m_status)) {
            m_format.reset();
            return;
        }
        m_format->setTimeZone(*icu::TimeZone::getGMT());
    }

    // Falls back to month name and year when ICU has no data for the locale.
    QString title(const QDate& day, const QLocale& locale) const {
        if (m_format) {
            // Midday on the 15th in UTC is in the same month in every reading.
            const QDateTime middle(QDate(day.year(), day.month(), 15), QTime(12, 0), Qt::UTC);
            icu::UnicodeString text;
            m_format->format(static_cast<UDate>(middle.toMSecsSinceEpoch()), text);
            return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
        }
        return locale.standaloneMonthName(day.month(), QLocale::LongFormat) + QLatin1Char(' ') +
               QString::number(day.year());
    }

private:
    UErrorCode m_status = U_ZERO_ERROR;
    std::unique_ptr<icu::SimpleDateFormat> m_format;
};

// ICU's set-up takes milliseconds and the views group on every change: one
// formatter per locale and thread (an ICU formatter is not shared between threads).
const MonthYearFormatter& monthYearFormatter(const QLocale& locale) {
    thread_local std::map<QString, std::unique_ptr<MonthYearFormatter>> formatters;
    std::unique_ptr<MonthYearFormatter>& formatter = formatters[locale.bcp47Name()];
    if (!formatter) formatter = std::make_unique<MonthYearFormatter>(locale);
    return *formatter;
}

} // namespace

void History::add(const ColorValue& color) {
    // The hex text is made of these bytes: comparing them spares a string per entry.
    const std::array<int, 3> bytes = color.rgb8();
    // Working out an entry's bytes costs three powers: only entries whose
    // linear components lie near the new colour's bytes are worth it.
    const std::array<LinearSpan, 3> near = {spanOf(bytes[0]), spanOf(bytes[1]), spanOf(bytes[2])};
    entries.removeIf([&](const Swatch& entry) {
        const ColorValue& c = entry.color;
        return std::abs(c.alpha - color.alpha) < 0.001 && near[0].mayHold(c.lr) && near[1].mayHold(c.lg) &&
               near[2].mayHold(c.lb) && c.rgb8() == bytes;
    });
    entries.prepend(
        Swatch(QUuid::createUuid(), color, QString(), QString(), QDateTime::currentDateTimeUtc()));
    const qsizetype keep = limit < 0 ? defaultLimit : limit;
    if (entries.size() > keep) entries.resize(keep);
}

void History::remove(const QUuid& id) {
    entries.removeIf([&](const Swatch& entry) { return entry.id == id; });
}

QList<History::DateGroup> History::grouped(const QDateTime& now, const QTimeZone& timeZone,
                                           const QLocale& locale) const {
    const HistoryDays days(now, timeZone, locale);
    // The history is kept newest first; a stored one may not be.
    const bool newestFirst =
        std::is_sorted(entries.cbegin(), entries.cend(),
                       [](const Swatch& a, const Swatch& b) { return a.createdAt > b.createdAt; });
    QList<Swatch> sorted = entries;
    if (!newestFirst)
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Swatch& a, const Swatch& b) { return a.createdAt > b.createdAt; });

    QList<DateGroup> groups;
    HistoryDays::Span span;
    for (const Swatch& entry : std::as_const(sorted)) {
        if (groups.isEmpty() || !span.contains(entry.createdAt)) {
            span = days.span(entry.createdAt);
            if (groups.isEmpty() || groups.last().title != span.title)
                groups.append(DateGroup{span.title, {}});
        }
        groups.last().entries.append(entry);
    }
    return groups;
}

HistoryDays::HistoryDays(const QDateTime& now, const QTimeZone& timeZone, const QLocale& locale)
    : m_timeZone(timeZone), m_locale(locale) {
    // Boundaries come from adding calendar days, so a day that is 23 or 25
    // hours long around a daylight-saving change still counts as one day.
    m_today = now.toTimeZone(timeZone).date();
    m_starts = {m_today.startOfDay(timeZone), m_today.addDays(-1).startOfDay(timeZone),
                m_today.addDays(-7).startOfDay(timeZone), m_today.addDays(-30).startOfDay(timeZone)};
}

bool HistoryDays::sameDays(const QDateTime& now, const QTimeZone& timeZone, const QLocale& locale) const {
    return timeZone == m_timeZone && locale == m_locale && now.toTimeZone(timeZone).date() == m_today;
}

HistoryDays::Span HistoryDays::span(const QDateTime& created) const {
    static const QString titles[] = {QStringLiteral("Today"), QStringLiteral("Yesterday"),
                                     QStringLiteral("Previous 7 Days"), QStringLiteral("Previous 30 Days")};
    for (int i = 0; i < 4; ++i)
        if (created >= m_starts[i])
            return Span{titles[i], m_starts[i], i == 0 ? QDateTime() : m_starts[i - 1], i == 0};
    // Older picks are titled by their month: one time-zone conversion per
    // month, as every pick of the span shares it.
    const QDate day = created.toTimeZone(m_timeZone).date();
    const QDate first(day.year(), day.month(), 1);
    const QDateTime start = first.startOfDay(m_timeZone);
    const QDateTime end = std::min(first.addMonths(1).startOfDay(m_timeZone), m_starts[3]);
    const QString title = day.year() == m_today.year()
                              ? m_locale.standaloneMonthName(day.month(), QLocale::LongFormat)
                              : monthYearFormatter(m_locale).title(day, m_locale);
    return Span{title, start, end, false};
}

bool HistoryDays::Span::contains(const QDateTime& created) const {
    // A pick without a valid date gets its title worked out on its own.
    return start.isValid() && created >= start && (openEnded || created < end);
}

std::optional<History> History::fromJSON(const QJsonValue& value, NameBound::Cuts* cuts) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue list = o.value(QLatin1String("entries"));
    if (!list.isArray()) return std::nullopt;
    const auto limit = JSONCoding::readSaturatedInt(o.value(QLatin1String("limit")));
    if (!limit) return std::nullopt;
    History history({}, *limit);
    const QJsonArray array = list.toArray();
    history.entries.reserve(array.size());
    NameBound::Cuts cut;
    for (const QJsonValue& element : array) {
        auto entry = Swatch::fromJSON(element, &cut);
        if (!entry) return std::nullopt;
        history.entries.append(std::move(*entry));
    }
    if (cuts) *cuts += cut;
    return history;
}

QJsonObject History::toJSON() const {
    QJsonArray array;
    for (const Swatch& entry : entries)
        array.append(entry.toJSON());
    return QJsonObject{{QStringLiteral("entries"), array}, {QStringLiteral("limit"), limit}};
}

} // namespace tessik
