#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace tessik {

// A newer release than the running one, as the update source describes it.
struct AvailableUpdate {
    QString version;  // display version, e.g. "1.4.0"
    QUrl downloadURL; // the release's download page, opened in the browser
    QString notes;    // short release notes, may be empty
    friend bool operator==(const AvailableUpdate&, const AvailableUpdate&) = default;
};

// Where the update controller learns about new releases. Nothing a backend
// fetches is ever run: the most it leads to is a web page the user opens.
class UpdateBackend {
public:
    // Exactly one of three ends: a newer release, an error text, or neither
    // (up to date).
    struct Outcome {
        std::optional<AvailableUpdate> update;
        std::optional<QString> error;
    };
    using Completion = std::function<void(const Outcome&)>;

    virtual ~UpdateBackend();

    // Looks for a release newer than currentVersion. The completion runs
    // once, on the main thread, after check() has returned.
    virtual void check(const QString& currentVersion, Completion completion) = 0;
};

} // namespace tessik
