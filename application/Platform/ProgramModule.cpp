#include "ProgramModule.h"

#include "Foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace tessik::ProgramModule {
namespace {

QStringList candidates(const QString& fileName) {
    QStringList paths;
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
    paths << QDir(QStringLiteral(TESSIK_MODULE_DIR)).filePath(fileName);
    return paths;
}

} // namespace

QFunctionPointer factory(const char* fileName, const char* symbol, const QString& what) {
    QStringList problems;
    for (const QString& path : candidates(QLatin1String(fileName))) {
        if (!QFileInfo::exists(path)) continue;
        // Never unloaded: what the factory makes lives until the end.
        auto* module = new QLibrary(path);
        if (!module->load()) {
            problems << module->errorString();
        } else if (QFunctionPointer entry = module->resolve(symbol)) {
            return entry;
        } else {
            problems << path + QStringLiteral(" has no ") + QLatin1String(symbol);
        }
        delete module;
    }
    Log::info(what + QStringLiteral(" not available") +
              (problems.isEmpty() ? QString() : QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
    return nullptr;
}

QString locate(const char* fileName, const QString& what) {
    for (const QString& path : candidates(QLatin1String(fileName))) {
        const QFileInfo file(path);
        if (file.isFile() && file.isExecutable()) return file.absoluteFilePath();
    }
    Log::info(what + QStringLiteral(" not available"));
    return {};
}

} // namespace tessik::ProgramModule
