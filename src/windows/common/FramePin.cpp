#include "windows/common/FramePin.h"

#include "windows/common/ScreenPlacement.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
constexpr int MaxMisses = 3;
}

FramePin::FramePin(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
}

void FramePin::pin(QWidget* window, Place place) {
    FramePin* pin = window->findChild<FramePin*>(QString(), Qt::FindDirectChildrenOnly);
    if (!pin)
        pin = new FramePin(window);
    pin->place_ = std::move(place);
    pin->misses_ = 0;
    pin->once_ = false;
    window->move(pin->place_(placement::frameMargins(window)).topLeft());
}

void FramePin::placeOnce(QWidget* window, Place place) {
    pin(window, std::move(place));
    FramePin* self = window->findChild<FramePin*>(QString(), Qt::FindDirectChildrenOnly);
    self->once_ = true;
    // A window already framed was placed with its frame counted just now.
    if (!placement::frameMargins(window).isNull())
        self->place_ = nullptr;
}

bool FramePin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && place_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        !queued_) {
        // Put back once the move has settled, not from inside it.
        queued_ = true;
        QTimer::singleShot(0, this, &FramePin::putBack);
    }
    return QObject::eventFilter(watched, event);
}

void FramePin::putBack() {
    queued_ = false;
    if (!place_ || !window_->isVisible())
        return;
    const QPoint target = place_(placement::frameMargins(window_)).topLeft();
    if (window_->frameGeometry().topLeft() == target) {
        misses_ = 0;
        // Placed with its frame counted: from now on the window goes where the user takes it.
        if (once_ && !placement::frameMargins(window_).isNull())
            place_ = nullptr;
        return;
    }
    if (++misses_ > MaxMisses)
        return;
    window_->move(target);
}
