// Tab order: a window's controls visited as they stand, row by row, left to right
#pragma once

#include <QList>

class QWidget;

namespace taborder {

// The controls of the window that Tab can reach, in the order they stand: by rows from the top, and
// left to right within a row (a control joins the row of the first one when each lies across the
// other's middle). The parts of a control (a list's text box, a scroll bar) go with it.
QList<QWidget*> byLayout(QWidget* window);

// Sets the window's Tab order to byLayout(). Run again when controls move. A window that opened with
// the focus in a box before its pictures took the focus names that box, and keeps opening there.
void followLayout(QWidget* window, QWidget* openingFocus = nullptr);

} // namespace taborder
