// The one-time code in the records window: shown for a record whose notes hold an otpauth line, turning
// with the clock, copied as a secret and cleared; nothing extra for other records.
#include "RecordsTest.h"
#include "transfer/ImportFormats.h"
#include "transfer/Importer.h"
#include "windows/common/Clipboard.h"
#include "windows/common/PasswordButton.h"
#include "windows/records/OneTimeCodeBox.h"

#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <memory>

namespace {

// The published RFC 6238 key for SHA-1, base32.
const QString key = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");

// Mail has its otpauth line below other text, so the line need not come first. Bank has no line,
// Vault uses eight digits and 60-second steps, and Broken has a secret that is not base32.
QList<Note> notesWithSecrets() {
    return {
        {QStringLiteral("Mail"),
         QStringLiteral("Accounts"),
         {},
         QStringLiteral("https://mail.example"),
         QStringLiteral("me"),
         QStringLiteral("pw"),
         QStringLiteral("Backup codes in the drawer.\notpauth://totp/Mail:me?secret=%1&issuer=Mail")
             .arg(key)},
        {QStringLiteral("Bank"),
         QStringLiteral("Accounts"),
         {},
         QStringLiteral("https://bank.example"),
         QStringLiteral("me"),
         QStringLiteral("secret"),
         QStringLiteral("no code here")},
        // A note record: its password box is disabled, the code is still there to copy.
        {QStringLiteral("Vault"),
         QStringLiteral("Notes"),
         {},
         {},
         {},
         {},
         QStringLiteral("otpauth://totp/Vault?secret=%1&digits=8&period=60").arg(key)},
        {QStringLiteral("Broken"),
         QStringLiteral("Accounts"),
         {},
         {},
         QStringLiteral("x"),
         QStringLiteral("y"),
         QStringLiteral("otpauth://totp/Broken?secret=NOT-BASE32!")},
    };
}

// A window whose code box reads the given clock.
Form1* openWithClock(const std::shared_ptr<qint64>& now) {
    // The clock closure shares ownership of now, so a test moves time by writing *now after the
    // window is open. A null window is passed back for the caller's QVERIFY to report.
    Form1* form = user::openRecordsWindow();
    if (form)
        form->OtpBox->setClock([now] { return *now; });
    return form;
}

} // namespace

// Each test creates its own ProgramFolder and dialog answers and loads its records before opening
// the window. Cleanup calls forms::dropAll after each test.
class TestOneTimeCode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { quietPlatformWarnings(); }
    void cleanup() { forms::dropAll(); }

    void shownForRecordsWithASecret_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("code"); // as shown; empty for no code box
        QTest::addColumn<QString>("seconds");
        // Mail's line sets no period, and these rows imply 30-second steps: 59 is the last second
        // of a step, leaving 1s, while 60 starts the next step with the full 30s.
        QTest::newRow("last second of a step") << "Mail" << qint64(59) << "287 082"
                                               << "1s";
        QTest::newRow("first second of the next") << "Mail" << qint64(60) << "359 152"
                                                  << "30s";
        // 119 is 59 seconds into a 60-second step, leaving 1s, and the eight digits show as two
        // groups of four.
        QTest::newRow("eight digits, 60 s steps") << "Vault" << qint64(119) << "9428 7082"
                                                  << "1s";
        QTest::newRow("no secret") << "Bank" << qint64(59) << QString() << QString();
        // A secret that cannot be read must hide the box just as a missing secret does.
        QTest::newRow("unreadable secret") << "Broken" << qint64(59) << QString() << QString();
    }

    void shownForRecordsWithASecret() {
        QFETCH(QString, record);
        QFETCH(qint64, time);
        QFETCH(QString, code);
        QFETCH(QString, seconds);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(notesWithSecrets());
        auto now = std::make_shared<qint64>(time);
        Form1* form = openWithClock(now);
        QVERIFY(form);
        // The generate button is found by its type so that its position can be checked along with
        // the other controls.
        const auto* generate = form->findChild<PasswordButton*>();
        QVERIFY(generate);
        // Positions are taken before any record is chosen, so the checks at the end catch any
        // relayout caused by showing or hiding the box.
        const QRect pwdBox = form->TextPwd->geometry();
        const QRect generateBox = generate->geometry();
        const QRect notesBox = form->TextNotes->geometry();

        // Chosen after another record, so that showing and hiding both happen.
        user::choose(form->ComboDescription,
                     record == QLatin1String("Mail") ? QStringLiteral("Bank") : QStringLiteral("Mail"));
        user::choose(form->ComboDescription, record);
        OneTimeCodeBox* box = form->OtpBox;
        if (code.isEmpty()) {
            QVERIFY(!box->isVisible());
            // With the box hidden, the password box keeps no right margin.
            QCOMPARE(form->TextPwd->textMargins(), QMargins());
        } else {
            QVERIFY(box->isVisible());
            QCOMPARE(box->LabelOtp->text(), code);
            QCOMPARE(box->LabelOtpSecs->text(), seconds);
            QCOMPARE(box->LabelOtp->accessibleName(), QStringLiteral("One-time code ") + code);
            QCOMPARE(box->LabelOtpSecs->accessibleName(),
                     QString(seconds).chopped(1) + QStringLiteral(" seconds left"));
            // Inside the password box's right end, which keeps its text clear of it.
            QVERIFY2(pwdBox.contains(box->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(box->x())
                                                                      .arg(box->y())
                                                                      .arg(box->width())
                                                                      .arg(box->height())));
            // A right text margin equal to the box's width keeps the typed password from running
            // under the code.
            QCOMPARE(form->TextPwd->textMargins().right(), box->width());
            // The label must be at least its size hint wide, so no digit is clipped.
            QVERIFY(box->LabelOtp->width() >= box->LabelOtp->sizeHint().width());
            QVERIFY(box->ImageCopyOtp->isEnabled());
        }
        // The other controls stay where they were laid out.
        QCOMPARE(form->TextPwd->geometry(), pwdBox);
        QCOMPARE(generate->geometry(), generateBox);
        QCOMPARE(form->TextNotes->geometry(), notesBox);
    }

    // The window ticks each second: a new step shows its code and the countdown starts again.
    void followsTheClock() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(notesWithSecrets());
        auto now = std::make_shared<qint64>(59);
        Form1* form = openWithClock(now);
        QVERIFY(form);
        user::choose(form->ComboDescription, QStringLiteral("Mail"));
        OneTimeCodeBox* box = form->OtpBox;
        QCOMPARE(box->LabelOtp->text(), QStringLiteral("287 082"));
        *now = 60;
        QTRY_COMPARE_WITH_TIMEOUT(box->LabelOtpSecs->text(), QStringLiteral("30s"), 3000);
        QCOMPARE(box->LabelOtp->text(), QStringLiteral("359 152"));
        *now = 71;
        QTRY_COMPARE_WITH_TIMEOUT(box->LabelOtpSecs->text(), QStringLiteral("19s"), 3000);
        QCOMPARE(box->LabelOtp->text(), QStringLiteral("359 152"));
        *now = 90;
        QTRY_COMPARE_WITH_TIMEOUT(box->LabelOtp->text(), QStringLiteral("969 429"), 3000);
    }

    // Copied as the password is: marked secret, and cleared after the delay, also once the window has
    // closed.
    void copiedAsASecretAndCleared() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(notesWithSecrets());
        Clipboard* service = Clipboard::instance();
        const auto delay = service->clearDelay();
        // The clear delay is cut to 100 ms so the final wait stays short, and the guard puts the
        // old delay back even when a check fails.
        service->setClearDelay(std::chrono::milliseconds(100));
        const auto restore = qScopeGuard([&] { service->setClearDelay(delay); });
        QClipboard* clipboard = QGuiApplication::clipboard();
        auto now = std::make_shared<qint64>(119);
        Form1* form = openWithClock(now);
        QVERIFY(form);
        user::choose(form->ComboDescription, QStringLiteral("Vault"));
        // Vault is a note record, so its password box is disabled, yet its code can still be
        // copied.
        QVERIFY(!form->TextPwd->isEnabled());

        user::click(form->OtpBox->ImageCopyOtp);
        // The clipboard holds the digits without the space the label shows.
        QCOMPARE(clipboard->text(), QStringLiteral("94287082"));
        QCOMPARE(clipboard->mimeData()->data(Clipboard::SecretHintFormat), QByteArrayLiteral("secret"));
        // Closing the window must not cancel the pending clear; QTRY_COMPARE polls until the
        // clipboard is empty.
        user::pressCloseBox(form);
        QTRY_COMPARE(clipboard->text(), QString());
    }

    // A KeePass entry with eight digits, 60-second steps and SHA-256, imported: the window shows the
    // code oathtool gives for the same secret and moment.
    void importedSettingsMatchOathtool_data() {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("seconds");
        // 1700000040 is a whole multiple of 60, which gives 60s. 1111111139 is 59 seconds into its
        // step, which gives 1s. 2000000000 is 20 seconds in, which gives 40s.
        QTest::newRow("start of a step") << qint64(1700000040) << "60s";
        QTest::newRow("end of a step") << qint64(1111111139) << "1s";
        QTest::newRow("middle") << qint64(2000000000) << "40s";
    }

    void importedSettingsMatchOathtool() {
        QFETCH(qint64, time);
        QFETCH(QString, seconds);
        const QString base32 = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA");
        QProcess oathtool;
        // oathtool computes the reference code for the same key, algorithm, digit count, step and
        // moment, and the check below fails with an install hint if it cannot run.
        oathtool.start(QStringLiteral("oathtool"),
                       {QStringLiteral("--totp=sha256"), QStringLiteral("--digits=8"),
                        QStringLiteral("--time-step-size=60s"), QStringLiteral("--now=@%1").arg(time),
                        QStringLiteral("--base32"), base32});
        QVERIFY2(oathtool.waitForFinished(10000) && oathtool.exitCode() == 0,
                 "oathtool did not run: install it with scripts/install-deps.sh test");
        // The output is trimmed of its newline and must be exactly eight digits before it is
        // compared.
        const QString expected = QString::fromLatin1(oathtool.readAllStandardOutput()).trimmed();
        QCOMPARE(expected.size(), 8);

        ProgramFolder folder;
        ScopedDialogAnswers answers;
        transfer::ImportFile file;
        QString error;
        // One KeePass entry whose TimeOtp strings give the base32 secret, eight digits, a
        // 60-second period and HMAC-SHA-256. If the read fails, error is printed.
        QVERIFY2(transfer::readImportFile(
                     QStringLiteral("<KeePassFile><Root><Group><Name>Db</Name><Entry>"
                                    "<String><Key>Title</Key><Value>Eight</Value></String>"
                                    "<String><Key>Password</Key><Value>pw</Value></String>"
                                    "<String><Key>TimeOtp-Secret-Base32</Key><Value>%1</Value></String>"
                                    "<String><Key>TimeOtp-Length</Key><Value>8</Value></String>"
                                    "<String><Key>TimeOtp-Period</Key><Value>60</Value></String>"
                                    "<String><Key>TimeOtp-Algorithm</Key><Value>HMAC-SHA-256</Value></String>"
                                    "</Entry></Group></Root></KeePassFile>")
                         .arg(base32)
                         .toUtf8(),
                     &file, &error),
                 qPrintable(error));
        {
            // The import is planned and then written through its own connection, kept in a block
            // so that the connection goes out of scope before the window opens.
            data::Connection cn;
            cn.Open(Module1::connectionString());
            data::SqliteDb& db = *cn.shared()->db;
            transfer::writeImport(db, file.records, transfer::planImport(db, file.records), false);
        }
        auto now = std::make_shared<qint64>(time);
        Form1* form = openWithClock(now);
        QVERIFY(form);
        user::choose(form->ComboDescription, QStringLiteral("Eight"));
        OneTimeCodeBox* box = form->OtpBox;
        QVERIFY(box->isVisible());
        // The label groups the digits with a space, which is removed before comparing; currentCode
        // returns them unspaced.
        QCOMPARE(box->LabelOtp->text().remove(QLatin1Char(' ')), expected);
        QCOMPARE(box->currentCode(), expected);
        QCOMPARE(box->LabelOtpSecs->text(), seconds);
    }

    // Pasting an otpauth line into the notes shows the code at once; taking it out hides it again.
    void followsTheNotesAsTyped() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(notesWithSecrets());
        auto now = std::make_shared<qint64>(59);
        Form1* form = openWithClock(now);
        QVERIFY(form);
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        OneTimeCodeBox* box = form->OtpBox;
        QVERIFY(!box->isVisible());
        user::clickInto(form->TextNotes);
        // Ctrl+End followed by Return puts the otpauth text on a new line after the existing
        // notes.
        QTest::keyClick(form->TextNotes, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(form->TextNotes, Qt::Key_Return);
        QTest::keyClicks(form->TextNotes,
                         QStringLiteral("otpauth://totp/Bank?secret=%1&digits=8").arg(key.toLower()));
        QVERIFY(box->isVisible());
        QCOMPARE(box->LabelOtp->text(), QStringLiteral("9428 7082"));
        // Replacing the notes with text that has no otpauth line hides the box and clears the
        // password box's margin again.
        user::retype(form->TextNotes, QStringLiteral("gone"));
        QVERIFY(!box->isVisible());
        QCOMPARE(form->TextPwd->textMargins(), QMargins());
    }
};

QTEST_MAIN(TestOneTimeCode)
#include "tst_onetimecode.moc"
