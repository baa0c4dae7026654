// A label or image that reports clicks and pointer moves, with positions in twips.
#pragma once

#include <QLabel>

// Shows a caption or a picture (setPixmap). Without an accessible name of its own it takes its
// tooltip as one, so an image is read out by what it does ("Go", "New").
class ClickLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickLabel(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();
    void doubleClicked();
    // x and y in twips from the label's top left corner.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, double x, double y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
    QString lastTip_; // the tooltip the accessible name was taken from
};
