#include "app/Application.h"

#include "windows/common/Clipboard.h"
#include "windows/common/Guarded.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() {
    // Our services that live as long as the program go while the application and its display
    // connection are still there; as its children they would go only after both.
    Clipboard::dropInstance();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // The last resort: handlers catch their own errors (handlers::guarded), but an event handler
    // outside a connect (a focus-out, a paint) may still throw. Only Main's start-up error and
    // Exit end the program, so the error is shown and the event counts as handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handlers::reportCurrentError();
    }
    return true;
}
