// The records window while another writer changes the database file: a change in place, or a copy put
// in its place by rename (as sync engines do), shows in the window; what the user is typing stays, and
// is stored over the values it was typed over, never over the other writer's.
#include "RecordsTest.h"
#include "app/DatabaseWatch.h"
#include "windows/common/MsgBox.h"
#include "windows/records/RecordsList.h"

#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <thread>

namespace {

// Wraps text in single quotes and doubles each quote inside it, so a password such as ab'c is sent
// as 'ab''c' and cannot end the literal early. QString(text) makes a copy because replace changes
// the string it is called on.
QString sqlLiteral(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

// Another program writes the file: the engine's own shell, so nothing of ours knows of the write.
void writeElsewhere(const QString& path, const QString& sql) {
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {path});
    QVERIFY2(shell.waitForStarted(), "the sqlcipher shell is needed (scripts/install-deps.sh test)");
    shell.write(QStringLiteral("PRAGMA key=%1;\n%2;\n").arg(sqlLiteral(Module1::DbPassword), sql).toUtf8());
    // Closing the write channel gives the shell end of input, so it exits after the last command
    // instead of waiting out the 10 second limit below.
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished(10000));
    // Any text on standard error fails the check even when the exit code is 0, so a wrong key or
    // bad SQL is caught here.
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(shell.exitCode(), 0);
}

} // namespace

class TestFileChanges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        quietPlatformWarnings();
        // QSKIP in initTestCase skips every test function of the class, including
        // aFileGoneAndBack, which does not call the shell.
        if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
            QSKIP("the sqlcipher shell is not installed (scripts/install-deps.sh test)");
    }
    // QtTest calls cleanup after each data row as well as after each function, so a window left by
    // one row is gone before the next row starts.
    void cleanup() { forms::dropAll(); }

    // A row gives how the other writer changes the file, the box the user types in (empty for
    // none), a comma-separated list of columns they set to 'their value', and the value expected
    // in a marked copy (empty when no copy may be made).
    void theWindowFollowsTheFile_data() {
        QTest::addColumn<QString>("how");      // "in place", "by rename", "deleted, then renamed"
        QTest::addColumn<QString>("typedBox"); // the box typed into and not left: "", "Note", "Pwd"
        QTest::addColumn<QString>("theirColumn");
        QTest::addColumn<QString>("keptCopy"); // the other writer's value kept in a marked copy
        QTest::newRow("in place") << "in place"
                                  << ""
                                  << "UserID"
                                  << "";
        QTest::newRow("by rename") << "by rename"
                                   << ""
                                   << "UserID"
                                   << "";
        QTest::newRow("deleted, then renamed") << "deleted, then renamed"
                                               << ""
                                               << "UserID"
                                               << "";
        // Typing in Note while they change UserID: both changes should survive, with no copy and
        // no message.
        QTest::newRow("typing in another box") << "by rename"
                                               << "Note"
                                               << "UserID"
                                               << "";
        // When the user types in the very box they changed, the user's text is stored and theirs
        // goes to one marked copy, with one message.
        QTest::newRow("typing in the box they changed") << "in place"
                                                        << "Pwd"
                                                        << "Pwd"
                                                        << "their value";
        QTest::newRow("typing in the box they changed, replaced") << "by rename"
                                                                  << "Pwd"
                                                                  << "Pwd"
                                                                  << "their value";
        // Their change of a box the user left alone stays in the record shown too.
        QTest::newRow("typing in one of the boxes they changed") << "in place"
                                                                 << "Pwd"
                                                                 << "Pwd,UserID"
                                                                 << "their value";
    }
    void theWindowFollowsTheFile() {
        QFETCH(QString, how);
        QFETCH(QString, typedBox);
        QFETCH(QString, theirColumn);
        QFETCH(QString, keptCopy);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // Only rows that expect a kept copy queue an answer, for the single message box those rows
        // expect.
        if (!keptCopy.isEmpty())
            answers.setNextAnswer(vbOK);
        const QList<int> ids = db::replaceNotes(sampleNotes());
        const QString path = Module1::appFile(Module1::DatabaseFile);
        Form1* form = user::openRecordsWindow();
        DatabaseWatch watch(path);
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        const int bank = form->shownId();
        // Bank has to be the second sample note, because the UPDATE below targets its ID.
        QCOMPARE(bank, ids[1]);
        const QMap<QString, QWidget*> boxes{{QStringLiteral("UserID"), form->TextUserID},
                                            {QStringLiteral("Pwd"), form->TextPwd},
                                            {QStringLiteral("Note"), form->TextNotes}};
        QString typed;
        if (!typedBox.isEmpty()) {
            typed = QStringLiteral(" typed here");
            user::typeInto(boxes[typedBox], typed);
        }
        // Note is the only QPlainTextEdit in the map and the other boxes are QLineEdits, so the
        // second cast relies on that mapping.
        const auto boxText = [](QWidget* w) {
            if (auto* line = qobject_cast<QLineEdit*>(w))
                return line->text();
            return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
        };
        // The box's whole text is read back after typing, because the later checks compare the
        // full text, not only the typed part.
        const QString typedText = typedBox.isEmpty() ? QString() : boxText(boxes[typedBox]);
        const auto cursorAt = [form](QWidget* w) {
            if (auto* line = qobject_cast<QLineEdit*>(w))
                return line->cursorPosition();
            // The fallback reads the cursor from TextNotes directly. This matches only because
            // Note is the one box that is not a line edit.
            return form->TextNotes->textCursor().position();
        };
        const int typedAt = typedBox.isEmpty() ? 0 : cursorAt(boxes[typedBox]);
        // A cursor past 0 shows the typing reached the box. The same position is checked again
        // after the reload.
        QVERIFY(typedBox.isEmpty() || typedAt > 0);

        const QStringList theirColumns = theirColumn.split(QLatin1Char(','));
        // For "Pwd,UserID", the join gives "Pwd = 'their value', UserID" and the pattern adds the
        // final " = 'their value'". With bank 7 this yields "UPDATE Notes SET Pwd = 'their value',
        // UserID = 'their value' WHERE ID = 7".
        const QString update = QStringLiteral("UPDATE Notes SET %1 = 'their value' WHERE ID = %2")
                                   .arg(theirColumns.join(QStringLiteral(" = 'their value', ")))
                                   .arg(bank);
        if (how == QLatin1String("in place")) {
            writeElsewhere(path, update);
        } else {
            // The other writer edits a copy next to the file and then renames it over the file, so
            // the original is never written in place.
            const QString copy = folder.dir.filePath(QStringLiteral("incoming.tmp"));
            QVERIFY(QFile::copy(path, copy));
            writeElsewhere(copy, update);
            if (how == QLatin1String("deleted, then renamed")) {
                // Removing the file and waiting 300 ms lets the file be seen as missing before the
                // new one arrives by rename.
                QVERIFY(QFile::remove(path));
                QTest::qWait(300);
            }
            // encodeName gives the local 8-bit path. On POSIX, renaming onto an existing path
            // replaces it in one step.
            QCOMPARE(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()),
                     0);
        }

        // The window shows their change; the box typed into keeps the typing and its cursor.
        if (!theirColumns.contains(typedBox))
            QTRY_COMPARE_WITH_TIMEOUT(boxText(boxes[theirColumns.first()]), QStringLiteral("their value"),
                                      5000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(db::rows().value(bank).value(typedBox).toString(), typedText, 5000);
        // Changed columns the user did not type into must show their value. QTRY retries, since
        // these boxes may update after the one waited for above.
        for (const QString& column : theirColumns)
            if (column != typedBox)
                QTRY_COMPARE(boxText(boxes[column]), QStringLiteral("their value"));
        // After the reload the window must still show Bank, not jump to another record.
        QCOMPARE(form->shownId(), bank);
        if (!typedBox.isEmpty()) {
            QCOMPARE(boxText(boxes[typedBox]), typedText);
            // Focus and cursor position show the reload did not disturb the box being typed in.
            QVERIFY(boxes[typedBox]->hasFocus());
            QCOMPARE(cursorAt(boxes[typedBox]), typedAt);
            // Leaving the box stores the typing.
            user::leaveTo(form->TextLink);
        }
        verifyInStep(form);

        // Rows are re-read only after leaving the box, so the typing has been saved by then.
        const QMap<int, QVariantMap> after = db::rows();
        if (!typedBox.isEmpty())
            QCOMPARE(after.value(bank).value(typedBox).toString(), typedText);
        for (const QString& column : theirColumns)
            if (column != typedBox)
                QCOMPARE(after.value(bank).value(column).toString(), QStringLiteral("their value"));
        // Marked copies are found by their description prefix, and their value in the first
        // changed column is collected. For example, "typing in the box they changed" expects one
        // copy holding "their value" in Pwd.
        QStringList copies;
        for (const QVariantMap& row : after)
            if (row.value(QStringLiteral("Description"))
                    .toString()
                    .startsWith(QLatin1String("Bank (changed elsewhere")))
                copies.append(row.value(theirColumns.first()).toString());
        QCOMPARE(copies, keptCopy.isEmpty() ? QStringList() : QStringList{keptCopy});
        // The row count is the samples plus the copies, so no other row was added or lost.
        QCOMPARE(after.size(), sampleNotes().size() + copies.size());
        // Said once, and only when a version was kept beside the user's.
        QTRY_COMPARE(answers.shown().size(), keptCopy.isEmpty() ? 0 : 1);
        if (!keptCopy.isEmpty())
            QVERIFY(answers.shown()[0].text.startsWith(QLatin1String("This record was changed elsewhere")));
    }

    // Another writer deleted the record shown: typing in it brings it back whole, under its own ID, with
    // the typing, and says so once; a record only looked at goes from the window.
    void aRecordDeletedElsewhere_data() {
        QTest::addColumn<QString>("how"); // "in place", "by rename"
        QTest::addColumn<bool>("typing");
        QTest::newRow("looked at, in place") << "in place" << false;
        QTest::newRow("looked at, by rename") << "by rename" << false;
        QTest::newRow("typing, in place") << "in place" << true;
        QTest::newRow("typing, by rename") << "by rename" << true;
    }
    void aRecordDeletedElsewhere() {
        QFETCH(QString, how);
        QFETCH(bool, typing);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        if (typing)
            answers.setNextAnswer(vbOK);
        const QList<int> ids = db::replaceNotes(sampleNotes());
        const QString path = Module1::appFile(Module1::DatabaseFile);
        Form1* form = user::openRecordsWindow();
        DatabaseWatch watch(path);
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        const int bank = form->shownId();
        // The row is saved before any typing, so the expected row below is the original with only
        // Note replaced.
        const QVariantMap before = db::rows().value(bank);
        if (typing)
            user::typeInto(form->TextNotes, QStringLiteral(" typed here"));
        // In the looked-at rows this is just the stored note and is not checked again.
        const QString typed = form->TextNotes->toPlainText();

        const QString del = QStringLiteral("DELETE FROM Notes WHERE ID = %1").arg(bank);
        if (how == QLatin1String("in place")) {
            writeElsewhere(path, del);
        } else {
            const QString copy = folder.dir.filePath(QStringLiteral("incoming.tmp"));
            QVERIFY(QFile::copy(path, copy));
            writeElsewhere(copy, del);
            QCOMPARE(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()),
                     0);
        }

        if (!typing) {
            // entryOf returning -1 means Bank is no longer in the window's list.
            QTRY_COMPARE_WITH_TIMEOUT(form->records()->entryOf(bank), -1, 5000);
            QVERIFY(form->shownId() != bank);
            QVERIFY(!db::rows().contains(bank));
            QCOMPARE(db::rows().size(), sampleNotes().size() - 1);
            // Waiting 200 ms before counting messages lets a late message box still fail the
            // check.
            QTest::qWait(200);
            QCOMPARE(answers.shown().size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(answers.shown().size(), 1, 5000);
        QCOMPARE(answers.shown()[0].text, QStringLiteral("The record \"Bank\" was deleted elsewhere while it "
                                                         "was shown here. It is kept, with your changes."));
        QCOMPARE(form->shownId(), bank);
        QCOMPARE(form->TextNotes->toPlainText(), typed);
        QVERIFY(form->TextNotes->hasFocus());
        // Comparing the whole row checks that every other column came back unchanged, under the
        // same ID.
        QVariantMap expected = before;
        expected.insert(QStringLiteral("Note"), typed);
        QCOMPARE(db::rows().value(bank), expected);
        QCOMPARE(db::rows().size(), sampleNotes().size());
        verifyInStep(form);
        // Typing on is an ordinary save.
        user::typeInto(form->TextNotes, QStringLiteral(" more"));
        user::leaveTo(form->TextLink);
        QCOMPARE(db::rows().value(bank).value(QStringLiteral("Note")).toString(),
                 typed + QStringLiteral(" more"));
        QCOMPARE(answers.shown().size(), 1);
    }

    // A stick pulled out while the user types: said once, the typing stays in its box, and it is stored
    // when the file is back.
    void aFileGoneAndBack() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // Two answers are queued: one for the file going missing and one for the failed save.
        answers.setNextAnswer(vbOK); // the file is gone
        answers.setNextAnswer(vbOK); // the save that found it gone
        const QList<int> ids = db::replaceNotes(sampleNotes());
        const QString path = Module1::appFile(Module1::DatabaseFile);
        Form1* form = user::openRecordsWindow();
        DatabaseWatch watch(path);
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        const QString away = folder.dir.filePath(QStringLiteral("away"));
        QVERIFY(QDir().mkdir(away));
        // Moving the file into a subfolder makes its path unreachable without deleting it, so it
        // can be moved back intact.
        QCOMPARE(std::rename(QFile::encodeName(path).constData(),
                             QFile::encodeName(away + QStringLiteral("/Pelmora.mdb")).constData()),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(answers.shown().size(), 1, 10000);
        QVERIFY(answers.shown()[0].text.contains(QLatin1String("cannot be reached")));

        // Both boxes are edited and left while the file is gone, yet only one save message is
        // expected. The total of 2 shows the failed saves are reported once.
        user::retype(form->TextNotes, QStringLiteral("typed while gone"));
        user::leaveTo(form->TextLink);
        user::retype(form->TextUserID, QStringLiteral("me too"));
        user::leaveTo(form->TextLink);
        QTRY_COMPARE(answers.shown().size(), 2);
        QCOMPARE(answers.shown()[1].text, data::ErrorText::couldNotFindFile(path));
        QCOMPARE(form->TextNotes->toPlainText(), QStringLiteral("typed while gone"));
        QCOMPARE(form->TextUserID->text(), QStringLiteral("me too"));

        QCOMPARE(std::rename(QFile::encodeName(away + QStringLiteral("/Pelmora.mdb")).constData(),
                             QFile::encodeName(path).constData()),
                 0);
        // After the file is moved back, both edits reach the file with no further user step. The
        // 10 s timeout allows for the file being noticed again.
        QTRY_COMPARE_WITH_TIMEOUT(db::rows().value(ids[1]).value(QStringLiteral("Note")).toString(),
                                  QStringLiteral("typed while gone"), 10000);
        QCOMPARE(db::rows().value(ids[1]).value(QStringLiteral("UserID")).toString(),
                 QStringLiteral("me too"));
        QCOMPARE(form->TextNotes->toPlainText(), QStringLiteral("typed while gone"));
        // The file's return adds no message.
        QCOMPARE(answers.shown().size(), 2);
    }
};

// QTEST_MAIN supplies main for this class. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestFileChanges)
#include "tst_filechanges.moc"
