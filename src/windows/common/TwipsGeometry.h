// Placing and sizing widgets in twips. Each value is converted on its own, to the nearest pixel.
#pragma once

#include <QRectF>

class QWidget;

// The twips given last are kept on the widget (property "twipsGeometry"), so reading them back gives
// the same numbers as long as the pixel geometry has not changed since; otherwise the pixels are
// converted back. Layout arithmetic that adds up positions therefore does not drift.
// For a window (top level) these are the inside (client) position and size.
void setGeometryTwips(QWidget* w, double left, double top, double width, double height);
void moveTwips(QWidget* w, double left, double top);
void resizeTwips(QWidget* w, double width, double height);

QRectF geometryTwips(const QWidget* w);
inline double leftTwips(const QWidget* w) {
    return geometryTwips(w).left();
}
inline double topTwips(const QWidget* w) {
    return geometryTwips(w).top();
}
inline double widthTwips(const QWidget* w) {
    return geometryTwips(w).width();
}
inline double heightTwips(const QWidget* w) {
    return geometryTwips(w).height();
}
