#include "windows/common/ClickLabel.h"

#include "platform/Twips.h"

#include <QMouseEvent>

using platform::twips::perPixel;

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {}

bool ClickLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange &&
        (accessibleName().isEmpty() || accessibleName() == lastTip_))
        setAccessibleName(toolTip());
    if (event->type() == QEvent::ToolTipChange)
        lastTip_ = toolTip();
    return QLabel::event(event);
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    const QPointF p = event->position();
    emit mouseDown(event->button(), event->modifiers(), p.x() * perPixel(), p.y() * perPixel());
}

void ClickLabel::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit mouseMove(event->buttons(), event->modifiers(), p.x() * perPixel(), p.y() * perPixel());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(p.toPoint());
    pressed_ = false;
    emit mouseUp(event->button(), event->modifiers(), p.x() * perPixel(), p.y() * perPixel());
    if (click)
        emit clicked();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click gives DblClick instead of a second Click.
    pressed_ = false;
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
