#include "Platform/GraphicsWarmup.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>

namespace tessik {
namespace {

// The font database: the configuration, the font list, and the default
// family with its fallbacks resolved.
void loadFonts(const QString& applicationFont) {
    QFontDatabase::families();
    QFont font;
    font.fromString(applicationFont);
    QFontMetrics(font).height();
}

// Image readers ask every format plugin whether it reads a picture before
// the built-in readers do: an empty buffer makes the reader load them all.
void loadImagePlugins() {
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    QImageReader(&empty).canRead();
}

std::unique_ptr<QThread> start(QThread* thread, const QString& name) {
    thread->setObjectName(name);
    // At the launch's priority: the main thread may wait on what it holds.
    thread->start();
    return std::unique_ptr<QThread>(thread);
}

} // namespace

GraphicsWarmup::GraphicsWarmup() {
    if (!QGuiApplication::instance()) return;
    // The font travels as text: a copy would share its engine cache with the main thread's.
    m_fonts =
        start(QThread::create(loadFonts, QGuiApplication::font().toString()), QStringLiteral("font warm-up"));
    m_images = start(QThread::create(loadImagePlugins), QStringLiteral("image warm-up"));
}

GraphicsWarmup::~GraphicsWarmup() {
    if (m_fonts) m_fonts->wait();
    if (m_images) m_images->wait();
}

} // namespace tessik
