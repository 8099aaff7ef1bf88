#pragma once

// Icon drawings and the process-wide cache that holds them.
//
// An IconImage is a vector drawing with a nominal size. It is a template
// image: only its shape (alpha) is used, and it is filled with whatever
// colour draws it, so one drawing serves every state and theme.

#include "Views/Icon.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;

namespace tessik {

class IconImage {
public:
    IconImage(QByteArray svg, QSizeF size, bool isTemplate, QString accessibilityDescription);
    ~IconImage();
    IconImage(const IconImage&) = delete;
    IconImage& operator=(const IconImage&) = delete;

    QSizeF sizeForTesting() const { return m_size; }
    bool isTemplateForTesting() const { return m_template; }
    // The raw value of the icon whose drawing was missing; empty otherwise.
    QString accessibilityDescriptionForTesting() const { return m_description; }
    // Whether the drawing came from the icon's own file (not the fallback).
    bool isValid() const;

    // Draws the shape stretched into `target`, filled with `color`.
    void paint(QPainter& painter, const QRectF& target, const QColor& color) const;
    // The shape at `logicalSize` for a device pixel ratio, filled with `color`.
    QPixmap pixmap(const QSizeF& logicalSize, qreal devicePixelRatio, const QColor& color) const;

private:
    QPixmap render(const QSize& pixels, qreal devicePixelRatio, const QColor& color) const;

    // The drawing's text, rendered by Qt's SVG image plug-in: the SVG library
    // then loads with the first icon drawn rather than with the program.
    QByteArray m_svg;
    bool m_valid = false;
    // The last few tinted renderings: a list or the dock redraws the same
    // icon at the same size in the same ink many times.
    mutable QHash<QString, QPixmap> m_renderings;
    QSizeF m_size;
    bool m_template;
    QString m_description;
};

// Images by "<raw value>-<size>", filled on demand and kept for the run; a
// drawing is read at most once per key. Main thread only.
class IconCache {
public:
    // The application's cache over the built-in resources: ":/Icons", then
    // the top level ":/".
    static IconCache& shared();

    // A cache reading drawings from these folders, in order.
    explicit IconCache(QStringList searchFolders);

    // Never null; the same object for the same icon and size. A missing or
    // unreadable drawing gives the dashed question-mark square at its own
    // size, described by the raw value.
    const IconImage& image(Icon icon, double size);

    bool containsForTesting(const QString& key) const { return m_images.contains(key); }
    int countForTesting() const { return int(m_images.size()); }

    // "pick-24.0", "pick-12.6": the size as the shortest decimal text that
    // reads back to the same double, always with a fractional part.
    static QString key(Icon icon, double size);
    static QString sizeText(double size);

    // The fallback drawing (a dashed square around a question mark).
    static QByteArray fallbackSVG();
    static constexpr double fallbackSize = 16;

private:
    QStringList m_folders;
    QHash<QString, std::shared_ptr<IconImage>> m_images;
};

// Draws an icon in a colour, as IconView does, for painters and delegates:
// the shared 24-point image stretched into `target`.
void paintIcon(QPainter& painter, Icon icon, const QRectF& target, const QColor& color);

} // namespace tessik
