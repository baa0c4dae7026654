// The program in folders whose names mean something to SQL, to format strings or to the file system:
// the first start, a compaction and the update of an older database each keep every record.
#include "StartupFixture.h"
#include "Version.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"
#include "windows/login/Form2.h"
#include "windows/startup/CompactDataBase.h"
#include "windows/startup/Form8.h"
#include "windows/startup/Form9.h"

#include <QLabel>
#include <QPushButton>

using Module1::StartResult;

namespace {

// The update rewrites the version in Options1, so Options is left out of the row comparison and
// its columns are checked one by one.
const QStringList SkipOptions{QStringLiteral("Options")};

// Presses OK on the progress window, after checking that the window exists and that its button is
// visible.
void pressOk(Form9* progress) {
    QVERIFY(progress);
    QVERIFY(progress->CmdOK->isVisible());
    QTest::mouseClick(progress->CmdOK, Qt::LeftButton);
}

} // namespace

class TestFolders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each name puts brackets, quotes, separators, format markers, blanks or non-ASCII letters
    // into the program folder's path.
    void firstRunCompactionAndUpdate_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("closing bracket") << QStringLiteral("Apps]");
        QTest::newRow("closing bracket inside") << QStringLiteral("my]apps");
        QTest::newRow("opening bracket") << QStringLiteral("[Apps");
        QTest::newRow("both brackets") << QStringLiteral("[old] apps [2]");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien's apps");
        QTest::newRow("semicolon") << QStringLiteral("apps;Data Source=x");
        QTest::newRow("percent") << QStringLiteral("100% %1 %s");
        QTest::newRow("blanks") << QStringLiteral("  my  apps ");
        QTest::newRow("non-ASCII letters") << QStringLiteral("Programme Éléonore Žluťoučký 程序");
        QTest::newRow("everything at once") << QStringLiteral("a]b[c'd;e%f g ß");
    }
    void firstRunCompactionAndUpdate() {
        QFETCH(QString, name);
        // The folder is created under the temporary folder with exactly this name, so every path
        // the program builds contains these characters.
        ProgramFolder folder(name);

        // The first start writes, compacts and opens the database.
        {
            ScopedDialogAnswers answers;
            // The first start opens Form8 as a modal window; the answer presses its OK, and texts
            // records it as "[Form8]".
            answers.setNextModal(QStringLiteral("Form8"), [](QWidget* w) {
                QTest::mouseClick(qobject_cast<Form8*>(w)->CmdOK, Qt::LeftButton);
            });
            QCOMPARE(folder.start(), StartResult::Running);
            QCOMPARE(texts(answers.shown()), QStringList{QStringLiteral("[Form8]")});
            QCOMPARE(Module1::AppPath, folder.path());
            Form9* progress = forms::find<Form9>();
            QVERIFY(progress && progress->isVisible());
            QCOMPARE(progress->Label1->text(), QStringLiteral("DataBase Ready"));
            pressOk(progress);
        }
        // The key the first start stored, used for all later reads of the database.
        const QString key = Module1::DbPassword;
        QCOMPARE(folder.files(), QStringList{QStringLiteral("Pelmora.mdb")});
        QCOMPARE(option(folder.database(), key, QStringLiteral("Options1")).toString(),
                 pelmora::version::text());

        // A compaction from the running program.
        writeUserDatabase(folder.database(), key, pelmora::version::text());
        // Options is included here, since a compaction keeps every table unchanged.
        const QStringList compactedRows = dump(folder.database(), key);
        {
            ScopedDialogAnswers answers;
            Module1::pCompactDataBase();
            // A successful compaction shows no message box; only the progress window reports
            // "Done!".
            QCOMPARE(answers.shown().size(), 0);
            QCOMPARE(forms::find<Form9>()->Label2->text(), QStringLiteral("Done!"));
            pressOk(forms::find<Form9>());
        }
        QCOMPARE(dump(folder.database(), key), compactedRows);
        QCOMPARE(folder.files(), QStringList{QStringLiteral("Pelmora.mdb")});

        // The update of an older database copies every table.
        writeUserDatabase(folder.database(), key, QStringLiteral("2009.1"));
        // The version 2009.1 written just before makes the next start offer the update.
        const QStringList rows = dump(folder.database(), key, SkipOptions);
        const QVariant masterPassword = option(folder.database(), key, QStringLiteral("Options2"));
        QVERIFY(!rows.isEmpty());
        {
            ScopedDialogAnswers answers;
            // The OK answers Form2's update question.
            answers.setNextAnswer(vbOK);
            QCOMPARE(folder.start(), StartResult::Running);
            QCOMPARE(texts(answers.shown()), QStringList{Form2::UpdateQuestion});
            QCOMPARE(forms::find<Form9>()->Label1->text(), QStringLiteral("DataBase Updated"));
        }
        QCOMPARE(dump(folder.database(), key, SkipOptions), rows);
        QCOMPARE(option(folder.database(), key, QStringLiteral("Options1")).toString(),
                 pelmora::version::text());
        // The master password must survive the copy onto the new database.
        QCOMPARE(option(folder.database(), key, QStringLiteral("Options2")), masterPassword);
        // The backup must hold every record of the old database.
        QCOMPARE(dump(folder.file(QStringLiteral("PelmoraWas.mdb")), key, SkipOptions), rows);
        QCOMPARE(folder.files(),
                 QStringList({QStringLiteral("Pelmora.mdb"), QStringLiteral("PelmoraWas.mdb")}));
    }
};

QTEST_MAIN(TestFolders)
#include "tst_folders.moc"
