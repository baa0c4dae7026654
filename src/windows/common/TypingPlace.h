// Where the user is typing: the text box with the focus, its text and its cursor, so that a window
// that shows its record again (the file changed elsewhere) leaves the cursor where it was.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class TypingPlace {
public:
    // The focused text box (a line, a plain text or an editable list's box), if any.
    static TypingPlace take();
    // The same box, showing the same text: the cursor and selection as they were.
    void restore() const;

private:
    QPointer<QWidget> box_;
    QString text_;
    int position_ = 0;
    int anchor_ = 0;
};
