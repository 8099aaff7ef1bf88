#pragma once

// A copy format: a named template that turns a colour into clipboard text.
// The 33 built-ins ship with the library; users add custom ones, which join
// the built-ins by the rules below.

#include "Color/ColorValue.h"
#include "Palettes/NameBound.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace tessik {

struct ColorFormat {
    QString id;
    QString name;
    QString templateText; // the "template" field ("template" is a C++ keyword)
    bool isBuiltIn = false;
    QString group;

    ColorFormat() = default;
    ColorFormat(QString id, QString name, QString templateText, QString group, bool isBuiltIn);

    // The built-in Hex format, the fallback for every unknown id.
    static const ColorFormat& hex();
    // The built-ins in their fixed order.
    static const std::vector<ColorFormat>& builtIn();
    // The built-in with exactly this id (case-sensitive).
    static std::optional<ColorFormat> builtIn(const QString& id);

    // "Web", "CSS", "Swift", "Android", "Other", "Custom": the order of grouped lists.
    static const QStringList& groupOrder();

    // A new custom format: id "custom-" plus eight characters of a fresh UUID,
    // name "My format", template "rgb({r} {g} {b})".
    static ColorFormat newCustom();
    // A custom copy of `source`: its template and its name followed by " copy".
    static ColorFormat customCopy(const ColorFormat& source);
    static QString makeCustomID();

    // Built-ins first, then the custom formats in the library's order; the
    // first exact id wins and an unknown id gives the Hex format.
    static ColorFormat find(const QString& id, const std::vector<ColorFormat>& customFormats);
    // Every format the application shows: built-ins, then the custom formats.
    static std::vector<ColorFormat> allFormats(const std::vector<ColorFormat>& customFormats);

    QString render(const ColorValue& color) const;

    // The largest template a custom format may have, in bytes of UTF-8. Every
    // preview renders every format, so one huge template would slow every
    // menu and list that shows formats; no real template comes near this.
    static constexpr qsizetype maximumTemplateBytes = 64 * 1024;
    static bool templateFits(const QString& templateText);

    // {"id", "name", "template", "isBuiltIn", "group"}, all required.
    QJsonObject toJSON() const;
    // The name is cut (NameBound), counted in `cuts` when given.
    static std::optional<ColorFormat> fromJSON(const QJsonValue& value, NameBound::Cuts* cuts = nullptr);

    bool operator==(const ColorFormat&) const = default;
};

std::size_t qHash(const ColorFormat& format, std::size_t seed = 0) noexcept;

} // namespace tessik
