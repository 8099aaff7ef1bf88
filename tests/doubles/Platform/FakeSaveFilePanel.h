/*
 * Records each save request and answers at once with the scripted path, which is nullopt until a
 * test sets it.
 */
#pragma once

#include "Platform/SaveFilePanel.h"

namespace tessik {

class FakeSaveFilePanel : public SaveFilePanel {
public:
    QList<SaveFileRequest> requests;
    std::optional<QString> nextPath;
    std::optional<QString> run(const SaveFileRequest& request) override {
        requests.append(request);
        return nextPath;
    }
};

} // namespace tessik
