#pragma once

// A URL of our scheme taken apart: the host is the command, the path words are
// its argument, the query items its options. Read from the raw text, because
// QUrl lower-cases the host and cannot tell "copy" from "copy=".

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tessik {

struct URLCommand {
    QString command;                // the host, exactly as written; empty without one
    QStringList pathWords;          // percent-decoded, empty segments dropped
    QMap<QString, QString> options; // items without "=" skipped; the last occurrence wins

    std::optional<QString> firstPathWord() const {
        if (pathWords.isEmpty()) return std::nullopt;
        return pathWords.first();
    }
    std::optional<QString> option(const QString& name) const {
        auto it = options.constFind(name);
        if (it == options.constEnd()) return std::nullopt;
        return *it;
    }

    static URLCommand parse(const QString& url);
};

} // namespace tessik
