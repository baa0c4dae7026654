/*
 * A QLabel that turns mouse presses and releases into clicked and doubleClicked, and reports
 * pointer events with positions in twips. It joins the Tab order only once one of its click
 * signals is connected: connectNotify grants the focus at that moment, and acts() asks whether
 * either signal has a receiver, which the keyboard handling, click() and setTabStop rely on. A
 * tooltip change renames it for screen readers, with the key suffix that setKeys adds stripped
 * off.
 */
#include "windows/common/ClickLabel.h"

#include "platform/Twips.h"
#include "windows/common/AccessibleControls.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

using platform::twips::perPixel;

namespace {

// The tooltip without the keys it shows: what the picture is called.
QString nameOfTip(const QString& tip, const QKeySequence& keys) {
    // For example, with keys Ctrl+G, the tip "Go (Ctrl+G)" gives "Go"; a tip without that exact
    // suffix is returned unchanged.
    if (keys.isEmpty())
        return tip;
    const QString shown = QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')');
    return tip.endsWith(shown) ? tip.chopped(shown.size()) : tip;
}

} // namespace

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {
    accessibility::install();
}

bool ClickLabel::acts() const {
    // The signal handles are looked up once and reused on later calls.
    static const QMetaMethod click = QMetaMethod::fromSignal(&ClickLabel::clicked);
    static const QMetaMethod doubleClick = QMetaMethod::fromSignal(&ClickLabel::doubleClicked);
    return isSignalConnected(click) || isSignalConnected(doubleClick);
}

void ClickLabel::connectNotify(const QMetaMethod& signal) {
    QLabel::connectNotify(signal);
    // Reached by Tab only: a click with the mouse leaves the focus where it is, as it always did (a
    // text box keeps its typing unsaved until it is left).
    if (tabStop_ && (signal == QMetaMethod::fromSignal(&ClickLabel::clicked) ||
                     signal == QMetaMethod::fromSignal(&ClickLabel::doubleClicked)))
        setFocusPolicy(Qt::TabFocus);
}

void ClickLabel::setTabStop(bool on) {
    tabStop_ = on;
    // A label that does not act yet gets NoFocus; connectNotify gives it Tab focus later, when a
    // click signal is connected.
    setFocusPolicy(on && acts() ? Qt::TabFocus : Qt::NoFocus);
}

void ClickLabel::setKeys(const QKeySequence& keys) {
    // The name is taken with the old keys, so the old suffix is stripped before the new one is
    // added.
    const QString name = nameOfTip(toolTip(), keys_);
    keys_ = keys;
    setToolTip(keys.isEmpty() ? name
                              : name + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                                    QLatin1Char(')'));
}

bool ClickLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange) {
        const QString name = nameOfTip(toolTip(), keys_);
        // The name is replaced only when it is empty or was taken from the last tooltip, so a name
        // set by hand stays.
        if (accessibleName().isEmpty() || accessibleName() == lastTip_)
            setAccessibleName(name);
        lastTip_ = name;
    }
    return QLabel::event(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    const bool press =
        event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is ignored so that keypad Enter counts; any other modifier passes the
    // key on to the parent.
    if (!press || !acts() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    click();
}

void ClickLabel::click() {
    static const QMetaMethod clickSignal = QMetaMethod::fromSignal(&ClickLabel::clicked);
    // clicked wins when it has a receiver; otherwise doubleClicked is emitted.
    if (isSignalConnected(clickSignal))
        emit clicked();
    else
        emit doubleClicked();
}

void ClickLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // Drawn over the picture only while it has the focus, so its look is otherwise unchanged.
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    const QPointF p = event->position();
    // Positions are pixels times perPixel(); if perPixel() is 15, x = 10 pixels becomes 150 twips.
    emit mouseDown(event->button(), event->modifiers(), p.x() * perPixel(), p.y() * perPixel());
}

void ClickLabel::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    emit mouseMove(event->buttons(), event->modifiers(), p.x() * perPixel(), p.y() * perPixel());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    // A click needs a left press on this label and a release inside it, so dragging out before
    // releasing cancels the click.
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
