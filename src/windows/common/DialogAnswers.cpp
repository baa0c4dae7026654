/*
 * Holds the test answers for modal boxes in file-level state. setNext* append answers to a FIFO
 * queue. Each box calls take with what it shows, which records it and hands out the front answer
 * after checking its kind, and then calls recordResult with what was answered. Checks that fail go
 * through fail, which calls the installed handler or stops the program with qFatal. testMode
 * decides whether a box with no answer counts as a failure.
 */
#include "windows/common/DialogAnswers.h"

#include <QGuiApplication>
#include <QtGlobal>
#include <deque>

namespace {
// One answer per box, used in the order the boxes appear.
std::deque<DialogAnswers::Answer> queue;
QList<DialogAnswers::Shown> record;
// Empty means the platform decides; see testMode.
std::optional<bool> forcedTestMode;
// Empty means fail() calls qFatal.
DialogAnswers::FailureHandler failureHandler;

QString kindName(DialogAnswers::Kind kind) {
    switch (kind) {
    case DialogAnswers::Kind::MsgBox:
        return QStringLiteral("MsgBox");
    case DialogAnswers::Kind::InputBox:
        return QStringLiteral("InputBox");
    case DialogAnswers::Kind::Modal:
        return QStringLiteral("modal window");
    case DialogAnswers::Kind::FileName:
        return QStringLiteral("file dialog");
    }
    // Reached only for a value outside the enum.
    return {};
}
} // namespace

void DialogAnswers::setNextAnswer(int vbResult) {
    Answer a;
    a.kind = Kind::MsgBox;
    a.result = vbResult;
    queue.push_back(a);
}

void DialogAnswers::setNextInput(const QString& text) {
    Answer a;
    a.kind = Kind::InputBox;
    a.input = text;
    queue.push_back(a);
}

void DialogAnswers::setNextFileName(const QString& path) {
    Answer a;
    a.kind = Kind::FileName;
    a.input = path;
    queue.push_back(a);
}

void DialogAnswers::setNextModal(const QString& window, std::function<void(QWidget*)> action) {
    Answer a;
    a.kind = Kind::Modal;
    a.window = window;
    a.action = std::move(action);
    queue.push_back(std::move(a));
}

QList<DialogAnswers::Shown> DialogAnswers::shown() {
    return record;
}

int DialogAnswers::unused() {
    return int(queue.size());
}

void DialogAnswers::reset() {
    queue.clear();
    record.clear();
}

bool DialogAnswers::testMode() {
    if (forcedTestMode)
        return *forcedTestMode;
    // A program with only a QCoreApplication, or no application at all, has no GUI platform to
    // check, so it is never in test mode unless forced.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void DialogAnswers::setTestMode(std::optional<bool> on) {
    forcedTestMode = on;
}

void DialogAnswers::setFailureHandler(FailureHandler handler) {
    failureHandler = std::move(handler);
}

QString DialogAnswers::describe(const Shown& shown) {
    switch (shown.kind) {
    case Kind::MsgBox:
        return QStringLiteral("MsgBox \"%1\" (buttons %2, icon %3, title \"%4\")")
            .arg(shown.text)
            .arg(shown.buttons)
            .arg(shown.icon)
            .arg(shown.title);
    case Kind::InputBox:
        return QStringLiteral("InputBox \"%1\" (title \"%2\", default \"%3\")")
            .arg(shown.text, shown.title, shown.defaultText);
    case Kind::Modal:
        return QStringLiteral("modal window %1 (\"%2\")").arg(shown.window, shown.title);
    case Kind::FileName:
        return QStringLiteral("file dialog \"%1\" (%2)").arg(shown.title, shown.text);
    }
    return {};
}

std::optional<DialogAnswers::Answer> DialogAnswers::take(const Shown& shown) {
    // The record is for tests; a long run of the program keeps only the latest boxes.
    if (record.size() >= 200)
        record.removeFirst();
    record.append(shown);
    if (queue.empty()) {
        // A custom failure handler may return; the box then gets no answer and backs out like a
        // cancel.
        if (testMode())
            fail(QStringLiteral("No queued answer for ") + describe(shown));
        // Outside test mode an empty queue is normal, and the caller shows a real box.
        return std::nullopt;
    }
    // The answer is removed before it is checked, so a mismatched answer is used up and the next
    // box gets the one after it.
    Answer a = std::move(queue.front());
    queue.pop_front();
    if (a.kind != shown.kind) {
        fail(QStringLiteral("The next queued answer is for a %1, but the program showed %2")
                 .arg(kindName(a.kind), describe(shown)));
        return std::nullopt;
    }
    // A modal answer with an empty window name fits any modal window.
    if (a.kind == Kind::Modal && !a.window.isEmpty() && a.window != shown.window) {
        fail(QStringLiteral("The next queued answer is for modal window %1, but the program showed %2")
                 .arg(a.window, describe(shown)));
        return std::nullopt;
    }
    return a;
}

void DialogAnswers::recordResult(int result, const QString& input) {
    if (record.isEmpty())
        return;
    // The last record is the box whose take ran most recently.
    record.last().result = result;
    record.last().input = input;
}

void DialogAnswers::fail(const QString& message) {
    // Callers must be ready for this to return, because only qFatal ends the run.
    if (failureHandler)
        failureHandler(message);
    else
        qFatal("%s", qPrintable(message));
}
