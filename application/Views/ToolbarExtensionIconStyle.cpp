/*
 * Answers requests for the two toolbar overflow arrows with an icon engine that holds just what a
 * later request needs: the wrapped style, which arrow, and the layout direction. Requests for
 * other icons pass straight on to QProxyStyle. Drawing and measuring go through real(), which
 * fetches the icon once and keeps it, so the first such call pays the cost. Copying the engine or
 * asking for its key fetches nothing.
 */
#include "Views/ToolbarExtensionIconStyle.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

#include <optional>

namespace tessik {
namespace {

// Stands for the wrapped style's icon and fetches it when first needed.
class DeferredStandardIcon final : public QIconEngine {
public:
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
        : m_style(style), m_which(which), m_direction(direction) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return real().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return real().availableSizes(mode, state);
    }
    QIconEngine* clone() const override {
        auto* copy = new DeferredStandardIcon(m_style, m_which, m_direction);
        // An icon already fetched is shared with the copy; otherwise the copy fetches its own when
        // first used.
        copy->m_real = m_real;
        return copy;
    }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }

private:
    // If the style is destroyed before the first use, the QPointer is null and an empty icon is
    // stored instead, so the dereference holds.
    const QIcon& real() {
        if (!m_real && m_style) {
            // The overflow arrows point the other way in a right-to-left layout.
            QStyleOption option;
            option.direction = m_direction;
            m_real = m_style->standardIcon(m_which, &option);
        }
        if (!m_real) m_real = QIcon();
        return *m_real;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    Qt::LayoutDirection m_direction;
    std::optional<QIcon> m_real;
};

} // namespace

ToolbarExtensionIconStyle::ToolbarExtensionIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon ToolbarExtensionIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                              const QWidget* widget) const {
    if (standardIcon != SP_ToolBarHorizontalExtensionButton &&
        standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // Settled now and stored by value, because the option and widget need not outlive this call
    // while the icon may be fetched much later.
    const Qt::LayoutDirection direction = option   ? option->direction
                                          : widget ? widget->layoutDirection()
                                                   : QGuiApplication::layoutDirection();
    return QIcon(new DeferredStandardIcon(baseStyle(), standardIcon, direction));
}

} // namespace tessik
