/*
 * Records each path it is asked to show, in call order.
 */
#pragma once

#include "Platform/FileManager.h"

namespace tessik {

class FakeFileManager : public FileManager {
public:
    QStringList shown;
    void showItem(const QString& path) override { shown.append(path); }
};

} // namespace tessik
