/*
 * Turns SVG text into tinted pixmaps and keeps both the drawings and their recent renderings.
 * IconCache::image finds the drawing for an icon and size, reading its file on the first request
 * and falling back to a built-in one. IconImage::paint then works out the pixel scale and calls
 * pixmap(), which answers from its own small store or has render() rasterise the SVG and fill its
 * shape with the colour. The stores have no locking, so calls must stay on one thread.
 */
#include "Views/IconImage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <charconv>

// The icons are compiled into the static library; a reference keeps the
// linker from dropping them.
static void initIconResources() {
    // Q_INIT_RESOURCE can't be used inside a namespace, which is why this function stands at file
    // scope.
    Q_INIT_RESOURCE(Icons);
}

namespace tessik {

namespace {
// The drawing stretched over `pixels`, transparent around it; null when it can't be read.
QImage renderSVG(const QByteArray& svg, const QSize& pixels) {
    QBuffer buffer;
    buffer.setData(svg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    // Set before reading, so the vector drawing is rasterised at this size instead of being
    // enlarged from its nominal one.
    reader.setScaledSize(pixels);
    return reader.read();
}
} // namespace

IconImage::IconImage(QByteArray svg, QSizeF size, bool isTemplate, QString accessibilityDescription)
    : m_svg(std::move(svg)), m_size(size), m_template(isTemplate),
      m_description(std::move(accessibilityDescription)) {
    // One pixel is enough to learn whether the SVG can be read, at little cost.
    m_valid = !renderSVG(m_svg, QSize(1, 1)).isNull();
}

IconImage::~IconImage() = default;

bool IconImage::isValid() const {
    // The fallback renders well too, but it carries a description, and that is what tells it apart
    // here.
    return m_valid && m_description.isEmpty();
}

void IconImage::paint(QPainter& painter, const QRectF& target, const QColor& color) const {
    if (target.isEmpty()) return;
    // A target 16 wide under a zoom of 2 on a device ratio of 2 is rendered 64 pixels wide. A zoom
    // below 1 counts as 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Scale by the painter's own transform as well, so zoomed drawings stay sharp.
    const qreal scale = std::max(1.0, painter.transform().m11()) * dpr;
    painter.drawPixmap(target, pixmap(target.size(), scale, color), QRectF());
}

QPixmap IconImage::pixmap(const QSizeF& logicalSize, qreal devicePixelRatio, const QColor& color) const {
    // A tiny size could round to 0 pixels, which would give no image at all, so each side is at
    // least 1.
    const QSize pixels = (logicalSize * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    // The ratio belongs in the key: 16 at ratio 2 and 32 at ratio 1 are both 32 pixels wide, but
    // their pixmaps differ in logical size.
    const QString key = QStringLiteral("%1x%2@%3#%4")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(devicePixelRatio)
                            .arg(color.rgba64(), 0, 16);
    if (const auto found = m_renderings.constFind(key); found != m_renderings.constEnd()) return *found;
    // A ninth rendering empties the store first. Pixmaps already handed out are shared copies and
    // stay valid.
    if (m_renderings.size() >= 8) m_renderings.clear();
    QPixmap result = render(pixels, devicePixelRatio, color);
    m_renderings.insert(key, result);
    return result;
}

QPixmap IconImage::render(const QSize& pixels, qreal devicePixelRatio, const QColor& color) const {
    // The drawing becomes an alpha mask; the colour fills what it covers.
    QImage mask = renderSVG(m_svg, pixels).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A failed read gives a null image; an empty sheet of the right size takes its place, so
    // callers still get the size they asked for.
    if (mask.size() != pixels) {
        mask = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
    }
    {
        QPainter p(&mask);
        // SourceIn keeps the mask's alpha and multiplies it by the fill's, so smooth edges and
        // translucent inks both survive. The painter's block ends before the mask is turned into a
        // pixmap.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), m_template ? color : QColor(Qt::transparent));
    }
    QPixmap result = QPixmap::fromImage(mask);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

IconCache& IconCache::shared() {
    // Registers the built-in resources once, before the cache can be asked to read from them.
    static const bool initialised = (initIconResources(), true);
    Q_UNUSED(initialised);
    static IconCache cache({QStringLiteral(":/Icons"), QStringLiteral(":/")});
    return cache;
}

IconCache::IconCache(QStringList searchFolders) : m_folders(std::move(searchFolders)) {}

QString IconCache::sizeText(double size) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, size);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    bool plain = !text.isEmpty();
    // to_chars writes 24 as "24", which then gets ".0". A point or an exponent clears the flag, so
    // 12.6 stays "12.6".
    for (QChar ch : text)
        if (!(ch.isDigit() || ch == QLatin1Char('-'))) plain = false;
    if (plain) text += QStringLiteral(".0");
    return text;
}

QString IconCache::key(Icon icon, double size) {
    return toRawValue(icon) + QLatin1Char('-') + sizeText(size);
}

QByteArray IconCache::fallbackSVG() {
    return QByteArrayLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" "
        "fill=\"none\" "
        "stroke=\"#000\" stroke-width=\"1.75\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
        "<rect x=\"3.5\" y=\"3.5\" width=\"17\" height=\"17\" rx=\"3\" stroke-dasharray=\"3 2.4\"/>"
        "<path d=\"M9.6 9.6a2.5 2.5 0 1 1 3.6 2.2c-.8.4-1.2.9-1.2 1.7v.6\"/>"
        "<circle cx=\"12\" cy=\"16.6\" r=\"1.1\" fill=\"#000\" stroke=\"none\"/></svg>");
}

const IconImage& IconCache::image(Icon icon, double size) {
    const QString k = key(icon, size);
    if (const auto found = m_images.constFind(k); found != m_images.constEnd()) return **found;

    const QString fileName = toRawValue(icon) + QStringLiteral(".svg");
    std::shared_ptr<IconImage> image;
    for (const QString& folder : m_folders) {
        QFile file(QDir(folder).filePath(fileName));
        if (!file.open(QIODevice::ReadOnly)) continue;
        auto candidate = std::make_shared<IconImage>(file.readAll(), QSizeF(size, size), true, QString());
        if (candidate->isValid()) image = std::move(candidate);
        break; // the first file found is the drawing, readable or not
    }
    if (!image)
        image = std::make_shared<IconImage>(fallbackSVG(), QSizeF(fallbackSize, fallbackSize), true,
                                            toRawValue(icon));
    // The fallback is stored under the requested key as well, so a missing file is looked for once
    // per key. The map holds pointers and nothing is removed from it, so references handed out
    // survive its growth.
    m_images.insert(k, image);
    return *image;
}

void paintIcon(QPainter& painter, Icon icon, const QRectF& target, const QColor& color) {
    // The 24 only picks the cache entry; the pixels follow the target. All callers thus share one
    // drawing and its renderings.
    IconCache::shared().image(icon, 24).paint(painter, target, color);
}

} // namespace tessik
