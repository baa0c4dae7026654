// Answers the login dialog whenever it asks for the master password ("Please Enter Your Password"):
// each queued text is typed and confirmed in turn; a queued close closes the dialog instead. A prompt
// with nothing queued fails the test and closes the dialog, so no start waits for ever.
#pragma once

#include "windows/common/Forms.h"
#include "windows/login/Form2.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

class LoginAnswers {
public:
    LoginAnswers() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    ~LoginAnswers() {
        if (!queue_.isEmpty() && !QTest::currentTestFailed())
            QTest::qFail(
                qPrintable(QStringLiteral("%1 login answer(s) were not asked for").arg(queue_.size())),
                __FILE__, __LINE__);
    }
    Q_DISABLE_COPY_MOVE(LoginAnswers)

    void type(const QString& password) { queue_.append(password); }
    void close() { queue_.append(std::nullopt); }
    int asked() const { return asked_; }

private:
    void poll() {
        Form2* login = forms::find<Form2>();
        if (busy_ || !login || !login->isVisible() || login->Label1->text() != Form2::LoginPrompt)
            return;
        busy_ = true;
        ++asked_;
        if (queue_.isEmpty()) {
            QTest::qFail("the login dialog asked with no answer queued", __FILE__, __LINE__);
            login->close();
        } else if (const std::optional<QString> next = queue_.takeFirst(); !next) {
            login->close();
        } else {
            login->TextPwd->setText(*next);
            login->CmdOK->click();
        }
        busy_ = false;
    }

    QTimer timer_;
    QList<std::optional<QString>> queue_;
    int asked_ = 0;
    bool busy_ = false;
};
