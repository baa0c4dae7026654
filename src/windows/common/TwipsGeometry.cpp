/*
 * Keeps a widget's twips geometry alongside its pixel geometry. setGeometryTwips sets both,
 * geometryTwips returns the kept twips while they still round to the present pixels, and moveTwips
 * and resizeTwips change one half of it through those two.
 */
#include "windows/common/TwipsGeometry.h"

#include "platform/Twips.h"

#include <QVariant>
#include <QWidget>

using platform::twips::fromPixels;
using platform::twips::toPixels;

namespace {
const char* const Property = "twipsGeometry";

QRect toPixelRect(const QRectF& t) {
    return QRect(toPixels(t.left()), toPixels(t.top()), toPixels(t.width()), toPixels(t.height()));
}
} // namespace

void setGeometryTwips(QWidget* w, double left, double top, double width, double height) {
    const QRectF twips(left, top, width, height);
    w->setGeometry(toPixelRect(twips));
    w->setProperty(Property, twips);
}

void moveTwips(QWidget* w, double left, double top) {
    const QRectF now = geometryTwips(w);
    setGeometryTwips(w, left, top, now.width(), now.height());
}

void resizeTwips(QWidget* w, double width, double height) {
    const QRectF now = geometryTwips(w);
    setGeometryTwips(w, now.left(), now.top(), width, height);
}

QRectF geometryTwips(const QWidget* w) {
    const QVariant kept = w->property(Property);
    if (kept.isValid()) {
        const QRectF twips = kept.toRectF();
        // If anything has placed the widget in pixels since, the kept twips are stale, and the
        // pixels are converted instead.
        if (toPixelRect(twips) == w->geometry())
            return twips;
    }
    const QRect g = w->geometry();
    return QRectF(fromPixels(g.x()), fromPixels(g.y()), fromPixels(g.width()), fromPixels(g.height()));
}
