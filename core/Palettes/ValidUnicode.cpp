#include "Palettes/ValidUnicode.h"

#include <QJsonArray>
#include <QTextBoundaryFinder>

namespace tessik::ValidUnicode {

QString text(QString text) {
    if (text.isValidUtf16()) return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (text[i].isSurrogate()) text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString cut(const QString& text, qsizetype units) {
    if (text.size() <= units) return text;
    if (units <= 0) return QString();
    // Whether a cluster starts at the cut depends on what comes before it and
    // on the one character after it, never on the rest of a long text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text).left(units + 2));
    finder.setPosition(units);
    qsizetype end = finder.isAtBoundary() ? units : finder.toPreviousBoundary();
    if (end <= 0) {
        end = units;
        if (text[end - 1].isHighSurrogate() && text[end].isLowSurrogate()) --end;
    }
    return text.left(end);
}

QJsonObject json(const QJsonObject& object) {
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(text(it.key()), json(it.value()));
    return out;
}

QJsonValue json(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return text(value.toString());
    case QJsonValue::Object:
        return json(value.toObject());
    case QJsonValue::Array: {
        QJsonArray out;
        for (const QJsonValue element : value.toArray())
            out.append(json(element));
        return out;
    }
    default:
        return value;
    }
}

} // namespace tessik::ValidUnicode
