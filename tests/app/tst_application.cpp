#include "app/Application.h"
#include "app/DisplayPlatform.h"
#include "data/DbError.h"
#include "windows/common/Guarded.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

class TestApplication : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An error in a handler (a click, a timer) is shown in a message box, in the engine's words for a
    // database error, and the program goes on handling events. Handlers catch their own errors.
    void handlerErrorsAreShownAndTheProgramGoesOn() {
        ScopedDialogAnswers answers;
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked, &button, handlers::guarded([] {
            throw data::DbError(data::DbError::Kind::WrongPassword, data::ErrorText::NotValidPassword);
        }));
        answers.setNextAnswer(vbOK);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().last().text, data::ErrorText::NotValidPassword);

        int ticks = 0;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, &timer, handlers::guarded([&ticks] {
            if (++ticks == 1)
                throw std::runtime_error("out of memory while hashing the password");
        }));
        answers.setNextAnswer(vbOK);
        timer.start();
        QTRY_VERIFY(ticks >= 3); // the timer kept running after the error
        QCOMPARE(answers.shown().size(), 2);
        QCOMPARE(answers.shown().last().text, QStringLiteral("out of memory while hashing the password"));
    }

    // The last resort: an event handler outside any connect (an event() override) that throws is
    // caught by the application, shown, and the event counts as handled.
    void notifyIsTheLastResort() {
        struct Throwing : QObject {
            bool event(QEvent* e) override {
                if (e->type() == QEvent::User)
                    throw std::runtime_error("event handler failed");
                return QObject::event(e);
            }
        } receiver;
        ScopedDialogAnswers answers;
        answers.setNextAnswer(vbOK);
        QEvent event(QEvent::User);
        QVERIFY(QCoreApplication::sendEvent(&receiver, &event));
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().last().text, QStringLiteral("event handler failed"));
    }

    // The program asks for X (XWayland on a Wayland session) unless the user chose a platform.
    void platformChoice_data() {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("not set") << QByteArray() << false << QByteArray("xcb;wayland");
        QTest::newRow("empty") << QByteArray("") << true << QByteArray("xcb;wayland");
        QTest::newRow("user asked for wayland") << QByteArray("wayland") << true << QByteArray("wayland");
        QTest::newRow("user asked for xcb") << QByteArray("xcb") << true << QByteArray("xcb");
        QTest::newRow("user asked for offscreen")
            << QByteArray("offscreen") << true << QByteArray("offscreen");
    }
    void platformChoice() {
        QFETCH(QByteArray, given);
        QFETCH(bool, set);
        QFETCH(QByteArray, expected);
        const QByteArray before = qgetenv("QT_QPA_PLATFORM");
        const bool wasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        if (set)
            qputenv("QT_QPA_PLATFORM", given);
        else
            qunsetenv("QT_QPA_PLATFORM");
        Module1::preferX11Platform();
        const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
        if (wasSet)
            qputenv("QT_QPA_PLATFORM", before);
        else
            qunsetenv("QT_QPA_PLATFORM");
        QCOMPARE(chosen, expected);
    }
};

int main(int argc, char** argv) {
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
