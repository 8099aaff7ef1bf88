/*
 * Answers application lookups from a map and a list the test fills, touching no real desktop.
 */
#pragma once

#include "Platform/ApplicationDirectory.h"

namespace tessik {

class FakeApplicationDirectory final : public ApplicationDirectory {
public:
    QMap<QString, InstalledApplication> apps;
    QList<ListedApplication> runningApps;

    std::optional<InstalledApplication> installed(const QString& id) const override {
        // An id absent from the map gives nullopt, and constFind leaves the map unchanged.
        const auto it = apps.constFind(id);
        if (it == apps.constEnd()) return std::nullopt;
        return *it;
    }
    QIcon icon(const InstalledApplication&) const override { return {}; }
    QList<ListedApplication> running() const override { return runningApps; }
};

} // namespace tessik
