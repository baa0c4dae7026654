/*
 * Qt-backed waits: one pass over pending events, or a thread sleep skipping non-positive times.
 */
#include "platform/DoEvents.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {

void doEvents() {
    QCoreApplication::processEvents();
}

void Sleep(int ms) {
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace platform
