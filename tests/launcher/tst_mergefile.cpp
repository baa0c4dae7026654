// The launcher's "Merge With Another File…": file dialog, password, summary and errors, on a real
// program folder and a second copy of its database.
#include "LauncherFixture.h"
#include "app/DatabaseWatch.h"
#include "data/KeyRing.h"
#include "data/Maintenance.h"
#include "support/DatabaseFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>

namespace {

// Scans only the actions of f->mFile, comparing each objectName exactly, and returns nullptr when
// none matches; the caller checks that with QVERIFY before it triggers the item.
QAction* toolsItem(Form4* f, const QString& name) {
    for (QAction* a : f->mFile->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QString passwordOf(const QString& description) {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Notes"), cn);
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        if (rs.Fields(QStringLiteral("Description")).Value().toString() == description)
            return rs.Fields(QStringLiteral("Pwd")).Value().toString();
    return QStringLiteral("<none>");
}

} // namespace

// Each test builds its ProgramFolder and ScopedDialogAnswers on the stack, so the folder and the
// scripted answers end with the test function.
class TestMergeFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows where no merge may happen expect "YourPwd", the value the unchanged row shows the
    // fixture's database holds for that record.
    void merge_data() {
        QTest::addColumn<QString>("other");    // how the other copy differs from the database
        QTest::addColumn<QString>("password"); // typed when asked; empty: not asked
        QTest::addColumn<QString>("message");  // the last box's text starts so
        QTest::addColumn<QString>("gmail");    // Gmail's password in the database afterwards
        // The copy keeps the database's own password, so no input box is scripted and the one
        // record edited in merge() counts as changed.
        QTest::newRow("copy under the same key")
            << "same key"
            << ""
            << "Merged: 0 record(s) added, 1 changed, 0 deleted, 0 kept twice"
            << "changed";
        // The copy is rekeyed with a token derived from this password, so the merge can only read
        // it once the same text is typed into the input box.
        QTest::newRow("copy keyed by a master password") << "master password"
                                                         << "Tulip 4 ever"
                                                         << "Merged: 0 record(s) added, 1 changed"
                                                         << "changed";
        // Only the case differs from the copy's password, and the refusal must leave the database
        // as it was.
        QTest::newRow("wrong password") << "master password"
                                        << "tulip"
                                        << "Incorrect Password"
                                        << "YourPwd";
        // The copy is truncated to 1500 bytes, too short for the merge to recognize its format.
        QTest::newRow("damaged copy") << "cut short"
                                      << ""
                                      << "Unrecognized database format"
                                      << "YourPwd";
        // merge() scripts no file name for this row, so the merge has to be refused before any
        // file is chosen.
        QTest::newRow("read-only medium") << "read-only"
                                          << "" << data::ErrorText::ReadOnly << "YourPwd";
        // The copy is left byte for byte as the database, so the merge finds nothing to add or
        // change.
        QTest::newRow("nothing new") << "unchanged"
                                     << ""
                                     << "The file holds nothing the database does not have"
                                     << "YourPwd";
    }
    void merge() {
        QFETCH(QString, other);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, gmail);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // The other copy: Pelmora.mdb of another folder, as a sync engine would put it beside ours.
        QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("elsewhere")));
        const QString elsewhere = folder.dir.filePath(QStringLiteral("elsewhere"));
        const QString copy = elsewhere + QStringLiteral("/Pelmora.mdb");
        // QFile::copy fails when the target exists, and each row gets a fresh folder, so this only
        // fails if the copy itself cannot be made.
        QVERIFY(QFile::copy(folder.database(), copy));
        // Every row but "unchanged" edits the first Notes record under the database's own
        // password, before any rekeying, so the edit is made under the original key.
        if (other != QLatin1String("unchanged")) {
            data::Connection cn;
            cn.Open(connectionStringFor(copy, Module1::DbPassword));
            data::Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            rs.MoveFirst();
            // Guards the test's assumption that MoveFirst lands on the record the expected column
            // tracks.
            QCOMPARE(rs.Fields(QStringLiteral("Description")).Value().toString(), QStringLiteral("Gmail"));
            rs.Fields(QStringLiteral("Pwd")).setValue(QStringLiteral("changed"));
            rs.Update();
        }
        if (other == QLatin1String("master password")) {
            data::KeyRing ring;
            ring.deriveWithNewSalt(QStringLiteral("Tulip 4 ever"));
            data::Maintenance::rekeyInPlace(elsewhere, Module1::DbPassword, ring.token(),
                                            QStringLiteral("hash"));
        } else if (other == QLatin1String("cut short")) {
            // Truncation after the edit, so the damaged file still starts as a real database.
            QVERIFY(QFile::resize(copy, 1500));
        }
        // Assigned on every row, not only the read-only one, so a true value from an earlier row
        // never leaks into the next.
        Module1::ReadOnlyMode = other == QLatin1String("read-only");

        Form4* f = forms::get<Form4>();
        QAction* item = toolsItem(f, QStringLiteral("mMergeFile"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Merge With Another File\u2026"));
        if (!Module1::ReadOnlyMode)
            answers.setNextFileName(copy);
        if (!password.isEmpty())
            answers.setNextInput(password);
        // One OK for the box that reports the outcome, which is the last box shown.
        answers.setNextAnswer(vbOK);
        item->trigger();

        const QList<DialogAnswers::Shown> shown = answers.shown();
        QVERIFY(!shown.isEmpty());
        // Only the start of the last box is compared, so the summary counts after the given prefix
        // stay free.
        QVERIFY2(shown.last().text.startsWith(message), qPrintable(shown.last().text));
        // With a password, the box just before the outcome must be the input box that asked for
        // it.
        if (!password.isEmpty())
            QCOMPARE(shown[shown.size() - 2].kind, DialogAnswers::Kind::InputBox);
        QCOMPARE(passwordOf(QStringLiteral("Gmail")), gmail);
        // The launcher reads the file again, through a connection of its own.
        QCOMPARE(f->rs.State(), int(data::Recordset::adStateOpen));
    }

    // Two conflict copies beside the file at once, one of them damaged: one question names both; the
    // good one is merged and moved aside, the damaged one stays where it is, said once, and neither is
    // asked about again while the program runs.
    void conflictCopiesBesideTheFile() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QDir dir(folder.dir.path());
        const QString good = QStringLiteral("Pelmora.sync-conflict-20261214-195000-ABCD3FG.mdb");
        const QString damaged = QStringLiteral("Pelmora (conflicted copy 2026-12-14 195000).mdb");
        QVERIFY(QFile::copy(folder.database(), dir.filePath(good)));
        {
            data::Connection cn;
            // The block's braces close this connection and recordset before the watch starts, so
            // the edit is written and the file is released.
            cn.Open(connectionStringFor(dir.filePath(good), Module1::DbPassword));
            data::Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            rs.MoveFirst();
            rs.Fields(QStringLiteral("Pwd")).setValue(QStringLiteral("changed"));
            rs.Update();
        }
        // The damaged copy is truncated to 1500 bytes, like the damaged row of merge().
        QVERIFY(QFile::copy(folder.database(), dir.filePath(damaged)));
        QVERIFY(QFile::resize(dir.filePath(damaged), 1500));
        QFile damagedFile(dir.filePath(damaged));
        QVERIFY(damagedFile.open(QIODevice::ReadOnly));
        // The bytes are kept now, so the test can show later that the damaged copy was neither
        // rewritten nor replaced.
        const QByteArray damagedBytes = damagedFile.readAll();
        damagedFile.close();
        // Answers are used in order: Yes to the one question naming both copies, then OK to the
        // box about the damaged one.
        answers.setNextAnswer(vbYes);
        answers.setNextAnswer(vbOK); // the damaged copy
        {
            // All checks run while the watch exists; QTRY_COMPARE turns the event loop until both
            // boxes are shown or the timeout ends.
            DatabaseWatch watch(folder.database());
            QTRY_COMPARE(answers.shown().size(), 2);
            const QString question = answers.shown()[0].text;
            QVERIFY2(question.contains(good) && question.contains(damaged), qPrintable(question));
            // chopped(1) drops the last character of the expected text, so the box only has to
            // start with the rest of unrecognizedFormat's message for the damaged path.
            QVERIFY2(answers.shown()[1].text.startsWith(
                         data::ErrorText::unrecognizedFormat(dir.filePath(damaged)).chopped(1)),
                     qPrintable(answers.shown()[1].text));
            QCOMPARE(passwordOf(QStringLiteral("Gmail")), QStringLiteral("changed"));
            // The merged copy is renamed with ".merged" appended rather than deleted.
            QVERIFY(!dir.exists(good));
            QVERIFY(dir.exists(good + QStringLiteral(".merged")));
            QVERIFY(dir.exists(damaged));
            QVERIFY(damagedFile.open(QIODevice::ReadOnly));
            QCOMPARE(damagedFile.readAll(), damagedBytes);
            damagedFile.close();
            // A later change in the folder asks nothing more.
            QFile note(dir.filePath(QStringLiteral("unrelated.txt")));
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write("x");
            note.close();
            // The wait gives the watch time to react before the count is checked.
            QTest::qWait(600);
            QCOMPARE(answers.shown().size(), 2);
        }
    }
};

// QTEST_MAIN supplies main(), which runs each private slot as a test in turn.
QTEST_MAIN(TestMergeFile)
#include "tst_mergefile.moc"
