/*
 * Checks that handlers::guarded wraps a slot, whether a lambda or a member function, so an
 * exception thrown inside it is caught and shown in a message box instead of leaving the handler.
 * The wrapped connection keeps working afterwards, and signal arguments still reach the handler.
 * ScopedDialogAnswers queues the answers to the boxes with setNextAnswer and records each box it
 * shows through shown().
 */
#include "data/DbError.h"
#include "windows/common/Guarded.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

// A plain QApplication: an error that leaves a guarded handler would unwind through Qt's event
// dispatch into the test and fail it.
class TestGuarded : public QObject {
    Q_OBJECT

    int calls = 0;
    // Counts the call before throwing, so the test can see that the handler ran even though it
    // never returns normally.
    void throwing() {
        ++calls;
        throw std::runtime_error("member handler failed");
    }

private Q_SLOTS:
    // In each row, kind picks the handler: 0 throws a DbError, 1 throws a std::runtime_error, and
    // 2 uses the member function. The column "shown" holds the text the last box must carry.
    void errorsStopInTheHandler_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("database error") << 0 << data::ErrorText::NotValidPassword;
        QTest::newRow("standard error") << 1 << QStringLiteral("disk full");
        QTest::newRow("member function") << 2 << QStringLiteral("member handler failed");
    }
    void errorsStopInTheHandler() {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        ScopedDialogAnswers answers;
        QPushButton button;
        // The member outlives each data row, so it is reset here to make the count below refer to
        // this row alone.
        calls = 0;
        if (kind == 2) {
            QObject::connect(&button, &QPushButton::clicked, this,
                             handlers::guarded(this, &TestGuarded::throwing));
        } else {
            QObject::connect(&button, &QPushButton::clicked, this, handlers::guarded([this, kind] {
                ++calls;
                if (kind == 0)
                    throw data::DbError(data::DbError::Kind::WrongPassword,
                                        data::ErrorText::NotValidPassword);
                throw std::runtime_error("disk full");
            }));
        }
        // Each click throws once and shows one box, so one OK answer is queued per click.
        answers.setNextAnswer(vbOK);
        answers.setNextAnswer(vbOK);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton); // still connected and handled after an error
        // Both clicks reached the handler, and each produced exactly one box. The last box shows
        // the error's text: the second DbError argument, or the std::runtime_error message.
        QCOMPARE(calls, 2);
        QCOMPARE(answers.shown().size(), 2);
        QCOMPARE(answers.shown().last().text, shown);
    }

    // A signal's arguments reach a handler that takes them.
    void argumentsReachTheHandler() {
        QLineEdit box;
        QString got;
        // textChanged carries a QString, and the wrapper passes it on to a lambda that takes const
        // QString&.
        QObject::connect(&box, &QLineEdit::textChanged, this,
                         handlers::guarded([&got](const QString& text) { got = text; }));
        box.setText(QStringLiteral("typed"));
        QCOMPARE(got, QStringLiteral("typed"));
    }
};

int main(int argc, char** argv) {
    // The buttons and line edits made by the tests are widgets, so a QApplication must exist
    // before qExec runs them.
    QApplication app(argc, argv);
    TestGuarded test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guarded.moc"
