/*
 * Keeps every notice with its key in call order; repeated keys stay separate.
 */
#pragma once

#include "Platform/Notices.h"

namespace tessik {

class FakeNotices : public Notices {
public:
    QList<std::pair<QString, Alert>> shown;

    void show(const QString& key, const Alert& notice) override { shown.append({key, notice}); }
};

} // namespace tessik
