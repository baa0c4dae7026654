/*
 * Attaches one cached pixmap to a widget as a child object. The event filter grows the pixmap on
 * resize and draws it on each paint event, before the widget's own painting.
 */
#include "windows/common/KeptDrawing.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {
// find looks up this name among the direct children, so of() never attaches a second drawing to
// the same widget.
const QString ObjectName = QStringLiteral("KeptDrawing");
}

KeptDrawing::KeptDrawing(QWidget* host) : QObject(host), host_(host) {
    setObjectName(ObjectName);
    clear();
    host->installEventFilter(this);
}

KeptDrawing* KeptDrawing::of(QWidget* w) {
    if (KeptDrawing* d = find(w))
        return d;
    return new KeptDrawing(w);
}

KeptDrawing* KeptDrawing::find(const QWidget* w) {
    return w ? w->findChild<KeptDrawing*>(ObjectName, Qt::FindDirectChildrenOnly) : nullptr;
}

void KeptDrawing::clear() {
    // The size is at least 1x1, so a widget that has no size yet still gets a usable pixmap.
    image_ = QPixmap(host_->size().expandedTo(QSize(1, 1)));
    image_.fill(host_->palette().color(host_->backgroundRole()));
    host_->update();
}

void KeptDrawing::growTo(QSize size) {
    // The pixmap grows per dimension only. A 100x50 image on a widget resized to 80x70 becomes
    // 100x70, with the old content at the top left and the new strip in the background colour.
    const QSize wanted = image_.size().expandedTo(size);
    if (wanted == image_.size())
        return;
    QPixmap larger(wanted);
    larger.fill(host_->palette().color(host_->backgroundRole()));
    {
        QPainter painter(&larger);
        painter.drawPixmap(0, 0, image_);
    }
    image_ = larger;
}

bool KeptDrawing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_) {
        if (event->type() == QEvent::Resize) {
            growTo(host_->size());
        } else if (event->type() == QEvent::Paint) {
            // Painting here is allowed: the widget is inside its paint event. The painter ends before
            // the widget's own paintEvent draws on top.
            QPainter painter(host_);
            painter.drawPixmap(0, 0, image_);
        }
    }
    return QObject::eventFilter(watched, event);
}
