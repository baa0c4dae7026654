// For tests only (include it from test code, which links Qt6::Test): answers for the boxes of one
// test function.
#pragma once

#include "windows/common/DialogAnswers.h"

#include <QTest>

// Make one at the top of a test function. It starts from an empty queue and record, and reports
// a box shown without a queued answer as a failure of the current test function (the box then
// backs out and the test goes on to its end). When it goes out of scope, answers that no box took
// fail the test too, unless it already failed; then the queue and record are cleared.
class ScopedDialogAnswers {
public:
    ScopedDialogAnswers() {
        DialogAnswers::reset();
        DialogAnswers::setFailureHandler(
            [](const QString& message) { QTest::qFail(qPrintable(message), __FILE__, __LINE__); });
    }
    ~ScopedDialogAnswers() {
        const int unused = DialogAnswers::unused();
        if (unused > 0 && !QTest::currentTestFailed())
            QTest::qFail(
                qPrintable(QStringLiteral("%1 queued answer(s) were not taken by any box").arg(unused)),
                __FILE__, __LINE__);
        DialogAnswers::reset();
        DialogAnswers::setFailureHandler({});
    }
    Q_DISABLE_COPY_MOVE(ScopedDialogAnswers)

    void setNextAnswer(int vbResult) { DialogAnswers::setNextAnswer(vbResult); }
    void setNextInput(const QString& text) { DialogAnswers::setNextInput(text); }
    void setNextFileName(const QString& path) { DialogAnswers::setNextFileName(path); }
    void setNextModal(const QString& window, std::function<void(QWidget*)> action) {
        DialogAnswers::setNextModal(window, std::move(action));
    }
    QList<DialogAnswers::Shown> shown() const { return DialogAnswers::shown(); }
    int unused() const { return DialogAnswers::unused(); }
};
