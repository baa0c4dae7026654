// Waiting in tests on something another process does (a browser, a server): events keep running.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// Lets events run until done() holds or the seconds pass; false when they passed.
template <typename Done> bool waitFor(Done done, int seconds = 20) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}
