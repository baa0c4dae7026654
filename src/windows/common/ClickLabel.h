// A label or image that reports clicks and pointer moves, with positions in twips.
#pragma once

#include <QKeySequence>
#include <QLabel>

// Shows a caption or a picture (setPixmap). Without an accessible name of its own it takes its
// tooltip as one, so an image is read out by what it does ("Go", "New").
// One that acts (its click or double click is connected) is also a button to the keyboard and to
// screen readers: it takes the focus with Tab, shows a focus mark, and Space or Enter clicks it. One
// that does not act only decorates and is hidden from screen readers.
class ClickLabel : public QLabel {
    Q_OBJECT
    // Off where the window takes the keys for its pictures itself (a flyout's items, chosen with the
    // arrows): one that acts is then pressed by the window's keys, not reached with Tab.
    Q_PROPERTY(bool tabStop READ tabStop WRITE setTabStop)

public:
    explicit ClickLabel(QWidget* parent = nullptr);

    // Someone listens to its click or double click.
    bool acts() const;
    // What Space or Enter does: its click, or its double click when only that is listened to.
    void click();
    // The key that clicks it from its window, said to screen readers and shown in its tooltip.
    void setKeys(const QKeySequence& keys);
    QKeySequence keys() const { return keys_; }
    bool tabStop() const { return tabStop_; }
    void setTabStop(bool on);

Q_SIGNALS:
    void clicked();
    void doubleClicked();
    // x and y in twips from the label's top left corner.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, double x, double y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);

protected:
    bool event(QEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
    QString lastTip_; // the tooltip the accessible name was taken from
    QKeySequence keys_;
    bool tabStop_ = true;
};
