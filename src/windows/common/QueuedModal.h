// A modal dialog of our own in a test run: the queued answer plays its user instead of exec().
#pragma once

#include <QString>

class QWidget;

namespace queuedmodal {

// True when answers are queued or the run is a test: the window was shown, the next answer's action
// ran on it, and a window the action left open was hidden (reported when there was an answer);
// leftOpen then says so. False: the caller runs the dialog for real.
bool play(QWidget* window, const QString& text, bool& leftOpen);

} // namespace queuedmodal
