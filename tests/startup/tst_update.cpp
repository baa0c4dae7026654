// The version check of the login window's load and the rebuild of an older (or newer) database.
#include "StartupFixture.h"
#include "Version.h"
#include "support/RawDatabase.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"
#include "windows/login/Form2.h"
#include "windows/startup/Form9.h"

#include <QLabel>
#include <QPushButton>

using Module1::StartResult;

namespace {

// Leftover names as the tests in this file use them. Each start removes the first two, while
// Backup stays unless an update replaces it with the old database.
const QString OldData = QStringLiteral("ppbrvyg.crv");
const QString NewData = QStringLiteral("psnk485.crv");
const QString Backup = QStringLiteral("PelmoraWas.mdb");

// Each file's contents include its own name, so its hash tells it apart from the others.
QByteArray earlierBytes(const QString& name) {
    return QByteArray("left from before: ").append(name.toUtf8());
}

// Files an interrupted update and an earlier one left behind.
void leaveEarlierFiles(const ProgramFolder& folder) {
    for (const QString& name : {OldData, NewData, Backup}) {
        QFile f(folder.file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(earlierBytes(name));
    }
}

// Hash of the contents leaveEarlierFiles wrote for a given name. A matching hash after the start
// shows the file was left as it was.
QByteArray earlierHash(const QString& name) {
    return QCryptographicHash::hash(earlierBytes(name), QCryptographicHash::Sha256);
}

// Dumps leave out the Options table, since the version stored there changes with the update.
const QStringList SkipOptions{QStringLiteral("Options")};

// After a rebuild, the database keeps every row outside Options and gets the current version while
// keeping its Options2 value. The backup holds the old rows and the old version. Only the two
// files remain, and a wrong key still fails to open the database.
void checkUpdated(const ProgramFolder& folder, const QStringList& rowsBefore, const QVariant& passwordBefore,
                  const QVariant& versionBefore) {
    const QString key = Module1::DbPassword;
    QCOMPARE(dump(folder.database(), key, SkipOptions), rowsBefore);
    QCOMPARE(option(folder.database(), key, QStringLiteral("Options1")).toString(), pelmora::version::text());
    QCOMPARE(option(folder.database(), key, QStringLiteral("Options2")), passwordBefore);
    // The backup is the old file, complete, with the version it was written by.
    QCOMPARE(dump(folder.file(Backup), key, SkipOptions), rowsBefore);
    QCOMPARE(option(folder.file(Backup), key, QStringLiteral("Options1")), versionBefore);
    QCOMPARE(folder.files(), QStringList({QStringLiteral("Pelmora.mdb"), Backup}));
    data::Connection wrongKey;
    QVERIFY_THROWS_EXCEPTION(data::DbError,
                             wrongKey.Open(connectionStringFor(folder.database(), QStringLiteral("1"))));

    // The progress window ends in its update texts and waits for OK.
    Form9* progress = forms::find<Form9>();
    QVERIFY(progress);
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->windowTitle(), QStringLiteral("DataBase Update"));
    QCOMPARE(progress->Label1->text(), QStringLiteral("DataBase Updated"));
    QCOMPARE(progress->Label2->text(), QStringLiteral("Please Check all Records"));
    QVERIFY(progress->CmdOK->isVisible());
}

} // namespace

class TestUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the stored version, the answer to the update question, and the expected
    // outcome: unchanged, rebuilt or ended.
    void versionCheck_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("answer"); // 0: no question expected
        QTest::addColumn<QString>("outcome");
        QTest::newRow("same version") << QVariant(pelmora::version::text()) << 0 << "unchanged";
        // A stored Null counts as no version: no question is asked and nothing is rebuilt.
        QTest::newRow("no version (Null)") << QVariant() << 0 << "unchanged";
        QTest::newRow("older, OK") << QVariant(QStringLiteral("2009.1")) << int(vbOK) << "rebuilt";
        QTest::newRow("newer, OK") << QVariant(QStringLiteral("2011.0")) << int(vbOK) << "rebuilt";
        QTest::newRow("same major, no minor, OK")
            << QVariant(QStringLiteral("2010")) << int(vbOK) << "rebuilt";
        QTest::newRow("older, Cancel") << QVariant(QStringLiteral("2009.1")) << int(vbCancel) << "ended";
        QTest::newRow("newer, Cancel") << QVariant(QStringLiteral("2011.0")) << int(vbCancel) << "ended";
    }
    void versionCheck() {
        QFETCH(QVariant, stored);
        QFETCH(int, answer);
        QFETCH(QString, outcome);
        ProgramFolder folder;
        const QString key = Module1::databasePassword();
        // The earlier leftovers are written after the database, so every row sees the same three
        // stray files.
        writeUserDatabase(folder.database(), key, stored);
        leaveEarlierFiles(folder);
        const QByteArray hash = fileHash(folder.database());
        const QStringList rows = dump(folder.database(), key, SkipOptions);
        const QVariant masterPassword = option(folder.database(), key, QStringLiteral("Options2"));

        {
            ScopedDialogAnswers answers;
            // An answer is queued only when a question is expected. Any other dialog is then
            // recorded in shown() and fails the comparison.
            if (answer)
                answers.setNextAnswer(answer);
            const StartResult result = folder.start();
            QCOMPARE(result, outcome == QLatin1String("ended") ? StartResult::Ended : StartResult::Running);

            if (answer) {
                // Exactly one question, with OK and Cancel buttons and the information icon.
                QCOMPARE(texts(answers.shown()), QStringList{Form2::UpdateQuestion});
                QCOMPARE(answers.shown()[0].buttons, int(vbOKCancel));
                QCOMPARE(answers.shown()[0].icon, int(vbInformation));
            } else {
                QCOMPARE(answers.shown().size(), 0);
            }
        }

        // A rebuilt database passes checkUpdated. A second start then asks nothing and leaves the
        // file's hash unchanged.
        if (outcome == QLatin1String("rebuilt")) {
            checkUpdated(folder, rows, masterPassword, stored);
            // None of the template's sample rows came back: the user had deleted this one.
            QVERIFY(!noteDescriptions(folder.database(), key).contains(QStringLiteral("Gmail")));
            // The next start finds this version and asks nothing.
            ScopedDialogAnswers answers;
            const QByteArray updated = fileHash(folder.database());
            QCOMPARE(folder.start(), StartResult::Running);
            QCOMPARE(answers.shown().size(), 0);
            QCOMPARE(fileHash(folder.database()), updated);
            return;
        }
        // The database and the backup are as they were; the leftovers of an interrupted update, which
        // may hold every row, are gone with every start.
        QCOMPARE(fileHash(folder.database()), hash);
        QCOMPARE(fileHash(folder.file(Backup)), earlierHash(Backup));
        QCOMPARE(folder.files(), QStringList({QStringLiteral("Pelmora.mdb"), Backup}));
        // Cancel ends the start with no window loaded. A start that needs no update runs on to the
        // login window without a progress window.
        if (outcome == QLatin1String("ended")) {
            QVERIFY(Module1::endRequested());
            QVERIFY(forms::loaded().isEmpty());
        } else {
            QVERIFY(!Module1::endRequested());
            QVERIFY(forms::isLoaded<Form2>());
            QVERIFY(!forms::isLoaded<Form9>());
        }
    }

    // A column the template does not have: the update stops with the failure shown, the database
    // keeps every row and its old version, and the next start offers the update again.
    void aTableThatCannotBeCopiedStopsTheUpdate() {
        ProgramFolder folder;
        const QString key = Module1::databasePassword();
        // An older version, so the start asks the update question.
        writeUserDatabase(folder.database(), key, QStringLiteral("2008.3"));
        // rawExec returns an empty string when the statements succeed. This adds a column with a
        // value in every row, which the template lacks.
        QCOMPARE(rawExec(folder.database(), key,
                         QStringLiteral("ALTER TABLE Reminders ADD COLUMN Priority INTEGER; "
                                        "UPDATE Reminders SET Priority = 2")),
                 QString());
        const QStringList rows = dump(folder.database(), key);

        {
            ScopedDialogAnswers answers;
            // One OK for the update question and one for the failure message that follows.
            answers.setNextAnswer(vbOK);
            answers.setNextAnswer(vbOK);
            QCOMPARE(folder.start(), StartResult::Running);
            QCOMPARE(texts(answers.shown()),
                     QStringList({Form2::UpdateQuestion,
                                  QStringLiteral(
                                      "The INSERT INTO statement contains the following unknown field name: "
                                      "'Priority'. Make sure you have typed the name correctly, and try the "
                                      "operation again.")}));
            QCOMPARE(answers.shown()[1].buttons, int(vbOKOnly));
        }
        QVERIFY(!forms::isLoaded<Form9>()); // never "DataBase Updated"
        QVERIFY(forms::isLoaded<Form2>());
        // Every row, the added column and the old version are as they were before.
        QCOMPARE(dump(folder.database(), key), rows);
        QCOMPARE(option(folder.database(), key, QStringLiteral("Options1")).toString(),
                 QStringLiteral("2008.3"));
        // Apart from Options, the backup left by the failed update matches the database.
        QCOMPARE(dump(folder.file(Backup), key, SkipOptions), dump(folder.database(), key, SkipOptions));
        QCOMPARE(folder.files(), QStringList({QStringLiteral("Pelmora.mdb"), Backup}));

        ScopedDialogAnswers answers;
        // The next start asks the question again. Cancel ends it.
        answers.setNextAnswer(vbCancel);
        QCOMPARE(folder.start(), StartResult::Ended);
        QCOMPARE(texts(answers.shown()), QStringList{Form2::UpdateQuestion});
    }

    // On a medium that cannot be written, the save of the new version text fails: the program runs on
    // in read-only mode with the old database.
    void readOnlyMediumWithAnotherVersion() {
        ProgramFolder folder;
        const QString key = Module1::databasePassword();
        // An older version, so the question is asked before the medium turns out to be read-only.
        writeUserDatabase(folder.database(), key, QStringLiteral("2009.1"));
        const QByteArray hash = fileHash(folder.database());
        ReadOnlyView readOnly(folder.path());
        if (!readOnly.ok())
            QSKIP("this machine cannot make a read-only folder");
        folder.use(readOnly.path());

        ScopedDialogAnswers answers;
        // One OK for the question and one for the notice that the disk cannot be written.
        answers.setNextAnswer(vbOK);
        answers.setNextAnswer(vbOK);
        QCOMPARE(folder.start(), StartResult::Running);

        QCOMPARE(texts(answers.shown()), QStringList({Form2::UpdateQuestion, Module1::NonWritableDisk}));
        QCOMPARE(answers.shown()[1].buttons, int(vbOKOnly));
        QCOMPARE(answers.shown()[1].icon, 0);
        QVERIFY(Module1::ReadOnlyMode);
        QVERIFY(forms::isLoaded<Form2>());
        QVERIFY(!forms::isLoaded<Form9>());
        QVERIFY(!Module1::endRequested());
        QCOMPARE(fileHash(folder.database()), hash);
        // No backup or leftover was written beside the database, and the database still holds its
        // old version text.
        QCOMPARE(folder.files(), QStringList{QStringLiteral("Pelmora.mdb")});
        QCOMPARE(option(folder.database(), key, QStringLiteral("Options1")).toString(),
                 QStringLiteral("2009.1"));
    }
};

QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
