// The clipboard service: secrets are marked for clipboard managers and cleared after the delay, unless
// the clipboard holds something else by then.
#include "windows/common/Clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

QClipboard* clipboard() {
    return QGuiApplication::clipboard();
}

QByteArray hint() {
    const QMimeData* mime = clipboard()->mimeData();
    return mime ? mime->data(Clipboard::SecretHintFormat) : QByteArray();
}

} // namespace

class TestClipboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { clipboard()->clear(); }

    void secretIsMarkedAndCleared() {
        Clipboard service(60ms);
        service.copySecret(QStringLiteral("pa55word"));
        QCOMPARE(clipboard()->text(), QStringLiteral("pa55word"));
        QCOMPARE(hint(), QByteArrayLiteral("secret"));
        QVERIFY(service.clearPending());
        QTRY_COMPARE(clipboard()->text(), QString());
        QVERIFY(!service.clearPending());
        QVERIFY(hint().isEmpty());
    }

    // What the user copied after the secret stays.
    void laterCopyIsKept() {
        Clipboard service(60ms);
        service.copySecret(QStringLiteral("pa55word"));
        clipboard()->setText(QStringLiteral("copied by the user"));
        QTRY_VERIFY(!service.clearPending());
        QTest::qWait(20);
        QCOMPARE(clipboard()->text(), QStringLiteral("copied by the user"));
    }

    // A lock clears the secret at once, unless the user has copied something since.
    void clearSecretNow_data() {
        QTest::addColumn<QString>("copiedAfter");
        QTest::addColumn<QString>("left");
        QTest::newRow("secret still held") << QString() << QString();
        QTest::newRow("the user copied since") << "copied by the user"
                                               << "copied by the user";
    }
    void clearSecretNow() {
        QFETCH(QString, copiedAfter);
        QFETCH(QString, left);
        Clipboard service(1h);
        service.copySecret(QStringLiteral("pa55word"));
        if (!copiedAfter.isEmpty())
            clipboard()->setText(copiedAfter);
        service.clearSecret();
        QCOMPARE(clipboard()->text(), left);
        QVERIFY(!service.clearPending());
        // Nothing of ours is left to clear later either.
        clipboard()->setText(QStringLiteral("pa55word"));
        service.clearSecret();
        QCOMPARE(clipboard()->text(), QStringLiteral("pa55word"));
    }

    // A second secret starts the delay again; the one held then is cleared.
    void secondSecretRestartsTheDelay() {
        Clipboard service(150ms);
        service.copySecret(QStringLiteral("first"));
        QTest::qWait(100);
        service.copySecret(QStringLiteral("second"));
        QTest::qWait(80);
        QCOMPARE(clipboard()->text(), QStringLiteral("second"));
        QTRY_COMPARE(clipboard()->text(), QString());
    }

    void programServiceWaitsThirtySeconds() {
        Clipboard* service = Clipboard::instance();
        QVERIFY(service);
        QCOMPARE(Clipboard::instance(), service);
        QCOMPARE(service->clearDelay(), 30000ms);
        QCOMPARE(service->parent(), QCoreApplication::instance());
    }
};

QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
