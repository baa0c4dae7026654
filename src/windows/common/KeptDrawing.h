// A widget's kept drawing: drawn into once (a ramp, an icon), then repainted from this cache.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>

class QWidget;

// Lives as a child of its widget and paints the image under whatever the widget paints itself
// (labels' texts and pictures stay on top). The image starts as large as the widget, filled with
// its background colour; it grows with the widget, keeping what is drawn, and never shrinks.
class KeptDrawing : public QObject {
    Q_OBJECT

public:
    // The drawing of w, made on first use.
    static KeptDrawing* of(QWidget* w);
    // The drawing of w if it has one, else nullptr.
    static KeptDrawing* find(const QWidget* w);

    // Draw into it with a QPainter, then call update() on the widget.
    QPixmap& image() { return image_; }
    // Starts over with a plain image of the widget's size in its background colour.
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeptDrawing(QWidget* host);
    void growTo(QSize size);

    QPointer<QWidget> host_;
    QPixmap image_;
};
