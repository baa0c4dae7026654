// Keeps a window's outer frame where the program put it: the user cannot move it, and a window manager
// that adds its frame after the window was shown gets the window placed again with the frame counted.
#pragma once

#include <QObject>
#include <QRect>
#include <functional>

class QWidget;

class FramePin : public QObject {
    Q_OBJECT

public:
    // Where the frame belongs, given the frame margins the window has now.
    using Place = std::function<QRect(const QMargins& frame)>;

    // Pins the window (replacing an earlier pin) and moves its frame there now.
    static void pin(QWidget* window, Place place);
    // Places the window the same way, but only until the window manager's frame is counted; the user
    // may move it afterwards.
    static void placeOnce(QWidget* window, Place place);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FramePin(QWidget* window);
    void putBack();

    QWidget* window_;
    Place place_;
    bool queued_ = false;
    bool once_ = false;
    int misses_ = 0; // corrections in a row that did not hold (a manager that keeps its own place)
};
