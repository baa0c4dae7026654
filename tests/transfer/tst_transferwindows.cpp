// The launcher's Import and Export, with the summary window, on a real program folder.
#include "ImportDb.h"
#include "TestTransferWindows.h"
#include "Version.h"
#include "launcher/LauncherFixture.h"
#include "platform/PasswordHash.h"
#include "transfer/Exporter.h"
#include "windows/common/PasswordButton.h"
#include "windows/records/Form1.h"
#include "windows/transfer/ImportSummary.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

// Looks through the mFile menu's actions by object name and returns nullptr when none matches.
QAction* toolsItem(Form4* f, const QString& name) {
    for (QAction* a : f->mFile->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// Returns the path on success and an empty string when the file can't be opened for writing. An
// empty string is the same value importRefused queues for a cancelled file dialog.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

// Opens a connection of its own on each call, so the count reflects what the import has committed,
// not what a window holds.
int recordCount() {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Notes"), cn);
    return rs.RecordCount();
}

// A Chromium-style CSV header with three accounts. Row B has the same link and user ID as the
// record importChoices inserts first, so exactly one of the three is a duplicate.
const QByteArray ThreeAccounts = "name,url,username,password,note\n"
                                 "A,https://a.test,ann,1,\n"
                                 "B,https://b.test,bob,2,\n"
                                 "C,https://c.test,cid,3,n\n";

} // namespace

// Each test gets a new program folder, so records, options and files don't carry over between
// tests.
void TestTransferWindows::init() {
    folder = std::make_unique<ProgramFolder>();
}
// Destroys the folder so the next init starts from a fresh one.
void TestTransferWindows::cleanup() {
    folder.reset();
}

void TestTransferWindows::importChoices_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("added"); // -1: cancelled, no message
    // Skip leaves out the one duplicate: 3 rows minus 1 gives 2 added. Add anyway takes all 3.
    QTest::newRow("skip") << "CmdSkip" << 2;
    QTest::newRow("add anyway") << "CmdAddAnyway" << 3;
    QTest::newRow("cancel") << "CmdCancel" << -1;
}

void TestTransferWindows::importChoices() {
    QFETCH(QString, button);
    QFETCH(int, added);
    ScopedDialogAnswers answers;
    {
        // One record of the file is there already.
        data::Connection cn;
        cn.Open(Module1::connectionString());
        // Writes the duplicate straight into Notes through the shared database handle, before
        // Form4 is opened.
        cn.shared()->db->exec(
            QStringLiteral("INSERT INTO Notes (Description, Category, Link, UserID) VALUES ('B', 'Accounts', "
                           "'https://b.test', 'bob')"));
    }
    // Counted after the insert, so the final check measures only what the import adds.
    const int before = recordCount();
    const QString path = writeFile(folder->dir.filePath(QStringLiteral("in.csv")), ThreeAccounts);
    Form4* f = forms::get<Form4>();
    QAction* item = toolsItem(f, QStringLiteral("mImport"));
    QVERIFY(item);
    // The menu text ends in the single ellipsis character, not three dots.
    QCOMPARE(item->text(), QStringLiteral("Import\u2026"));

    // Answers are queued in the order the dialogs come up: the file dialog, the summary window,
    // then the OK of the closing message when something is imported.
    answers.setNextFileName(path);
    QString summaryText;
    // Runs while the modal summary is open. It copies the label's text before the click closes the
    // window.
    answers.setNextModal(QStringLiteral("ImportSummary"), [&](QWidget* w) {
        auto* s = qobject_cast<ImportSummary*>(w);
        QVERIFY(s);
        summaryText = s->LabelSummary->text();
        auto* b = s->findChild<QPushButton*>(button);
        // The chosen button has to be visible and carry an accessible name, not merely exist in
        // the window.
        QVERIFY(b && b->isVisible() && !b->accessibleName().isEmpty());
        b->click();
    });
    // Cancel shows no closing message, so no OK is queued for it.
    if (added >= 0)
        answers.setNextAnswer(vbOK);
    item->trigger();
    QVERIFY2(
        summaryText.contains(QStringLiteral("File read as Chromium CSV. Records to add:\n    Accounts: 3\n")),
        qPrintable(summaryText));
    QVERIFY2(summaryText.contains(QStringLiteral("1 of them have the same link and user ID")),
             qPrintable(summaryText));
    // qMax turns the -1 of the cancel row into 0, so cancel must leave the count unchanged.
    QCOMPARE(recordCount(), before + qMax(added, 0));
    if (added >= 0)
        QCOMPARE(answers.shown().last().text, QStringLiteral("%1 record(s) imported.").arg(added));
}

// A long import shows its progress; Cancel there adds nothing.
void TestTransferWindows::longImportShowsProgressAndCancels() {
    ScopedDialogAnswers answers;
    QByteArray csv = "name,url,username,password,note\n";
    // 100000 rows are enough to keep the import running while the timer below gets a chance to
    // fire.
    for (int i = 0; i < 100000; ++i)
        csv += "Site " + QByteArray::number(i) + ",https://s" + QByteArray::number(i) + ".test,u,p,n\n";
    const QString path = writeFile(folder->dir.filePath(QStringLiteral("big.csv")), csv);
    const QStringList before = dumpTables(Module1::connectionString());
    Form4* f = forms::get<Form4>();
    answers.setNextFileName(path);
    // Skip leads into the actual import, since no row here is a duplicate.
    answers.setNextModal(QStringLiteral("ImportSummary"),
                         [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("CmdSkip"))->click(); });
    // The OK answers the closing message checked after the cancel.
    answers.setNextAnswer(vbOK);
    int seenValue = -1;
    QTimer watch;
    watch.setInterval(20);
    // trigger() does not return until the import ends, so this polling only happens if the import
    // processes events along the way.
    connect(&watch, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (progress && progress->objectName() == QLatin1String("ImportProgress") &&
                progress->isVisible() && progress->value() > 0 && seenValue < 0) {
                seenValue = progress->value();
                // The maximum is the row count of the file.
                QCOMPARE(progress->maximum(), 100000);
                progress->cancel();
            }
        }
    });
    watch.start();
    toolsItem(f, QStringLiteral("mImport"))->trigger();
    watch.stop();
    QVERIFY2(seenValue > 0, "no progress bar was seen during the import");
    QCOMPARE(answers.shown().last().text, QStringLiteral("Import cancelled: nothing was added."));
    // The whole database is compared, not just Notes, so a cancel part way through must leave no
    // row anywhere.
    QCOMPARE(dumpTables(Module1::connectionString()), before);
}

// Whatever of the file does not become part of a record is named in the summary, by its entry.
void TestTransferWindows::summaryNamesWhatIsLeftOut_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected"); // part of the summary's text
    QTest::newRow("attachment and a reference to nothing")
        << "keepass.xml" << QByteArray(R"(<KeePassFile><Root><Group><Name>Db</Name>
<Entry><UUID>AAECAwQFBgcICQoLDA0ODw==</UUID><String><Key>Title</Key><Value>Passport</Value></String>
<String><Key>Password</Key><Value>{REF:P@I:101112131415161718191A1B1C1D1E1F}</Value></String>
<Binary><Key>scan.pdf</Key><Value Ref="0"/></Binary></Entry></Group></Root></KeePassFile>)")
        << "File read as KeePass XML. Records to add:\n    Accounts: 1\nLeft out:\n"
           "    attachment \"scan.pdf\" of \"Passport\"\n"
           "Kept as written:\n"
           "    \"Passport\", password: {REF:P@I:101112131415161718191A1B1C1D1E1F} names no entry in the "
           "file";
    // One login item and twelve items of type 3 named Card 1 to Card 12.
    QByteArray cards = R"({"items":[{"type":1,"name":"Login","login":{}})";
    QString cardLines;
    for (int i = 1; i <= 12; ++i) {
        cards += R"(,{"type":3,"name":"Card )" + QByteArray::number(i) + R"("})";
        // The summary names only the first ten of them. The last two are folded into "... and 2
        // more".
        if (i <= 10)
            cardLines += QStringLiteral("    card \"Card %1\"\n").arg(i);
    }
    cards += "]}";
    QTest::newRow("a long list is cut short")
        << "cards.json" << cards << "Accounts: 1\nLeft out:\n" + cardLines + "    ... and 2 more";
}

void TestTransferWindows::summaryNamesWhatIsLeftOut() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    ScopedDialogAnswers answers;
    const QStringList before = dumpTables(Module1::connectionString());
    answers.setNextFileName(writeFile(folder->dir.filePath(fileName), content));
    QString summaryText;
    answers.setNextModal(QStringLiteral("ImportSummary"), [&](QWidget* w) {
        auto* s = qobject_cast<ImportSummary*>(w);
        QVERIFY(s);
        summaryText = s->LabelSummary->text();
        // The label's accessible name repeats its whole text, so a screen reader reads the same
        // summary.
        QCOMPARE(s->LabelSummary->accessibleName(), summaryText);
        // Cancel after reading, which is why the tables must be unchanged at the end.
        s->CmdCancel->click();
    });
    toolsItem(forms::get<Form4>(), QStringLiteral("mImport"))->trigger();
    QVERIFY2(summaryText.contains(expected), qPrintable(summaryText));
    QCOMPARE(dumpTables(Module1::connectionString()), before);
}

void TestTransferWindows::importRefused_data() {
    QTest::addColumn<QString>("state"); // "read-only", "logged out", "bad file", "cancelled dialog"
    QTest::addColumn<QString>("message");
    QTest::newRow("read-only mode") << "read-only" << data::ErrorText::ReadOnly;
    QTest::newRow("logged out") << "logged out" << QString();
    QTest::newRow("file of no known format") << "bad file"
                                             << "Expected one of:";
    QTest::newRow("no file chosen") << "cancelled dialog" << QString();
}

void TestTransferWindows::importRefused() {
    QFETCH(QString, state);
    QFETCH(QString, message);
    ScopedDialogAnswers answers;
    if (state == QLatin1String("logged out"))
        folder->setOption(QStringLiteral("Options2"), platform::passwordhash::hash(QStringLiteral("pw")));
    const QStringList before = dumpTables(Module1::connectionString());
    Form4* f = forms::get<Form4>();
    if (state == QLatin1String("logged out"))
        QCOMPARE(LauncherState::of(f), LoggedOut);
    if (state == QLatin1String("read-only"))
        Module1::ReadOnlyMode = true;
    if (state == QLatin1String("bad file"))
        answers.setNextFileName(writeFile(folder->dir.filePath(QStringLiteral("x.csv")), "a,b\n1,2\n"));
    if (state == QLatin1String("cancelled dialog"))
        answers.setNextFileName(QString());
    // Only states that end in a message box get an OK queued.
    if (!message.isEmpty())
        answers.setNextAnswer(vbOK);
    toolsItem(f, QStringLiteral("mImport"))->trigger();
    if (message.isEmpty()) {
        // Silent refusals may show at most the file dialog and nothing else.
        for (const DialogAnswers::Shown& s : answers.shown())
            QVERIFY2(s.kind == DialogAnswers::Kind::FileName, qPrintable(DialogAnswers::describe(s)));
    } else {
        QVERIFY(!answers.shown().isEmpty());
        QVERIFY2(answers.shown().last().text.contains(message), qPrintable(answers.shown().last().text));
    }
    Module1::ReadOnlyMode = false;
    // No refused import may change any table.
    QCOMPARE(dumpTables(Module1::connectionString()), before);
}

void TestTransferWindows::exportAsked_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(vbYes);
    QTest::newRow("no") << int(vbNo);
}

void TestTransferWindows::exportAsked() {
    QFETCH(int, answer);
    ScopedDialogAnswers answers;
    const QString path = folder->dir.filePath(QStringLiteral("out.csv"));
    Form4* f = forms::get<Form4>();
    // The first answer goes to the warning asked before any file is chosen. With "no", nothing
    // else is queued.
    answers.setNextAnswer(answer);
    if (answer == vbYes) {
        answers.setNextFileName(path);
        answers.setNextAnswer(vbOK);
    }
    toolsItem(f, QStringLiteral("mExport"))->trigger();
    const DialogAnswers::Shown question = answers.shown().first();
    QVERIFY(question.text.contains(QLatin1String("in the clear")));
    // The low three bits of the buttons value hold the button set, apart from the icon and
    // default-button flags.
    QCOMPARE(question.buttons & 7, int(vbYesNo));
    QCOMPARE(QFile::exists(path), answer == vbYes);
    if (answer == vbYes) {
        // 0600 means only the owner can read or write the exported file.
        QCOMPARE(fileMode(path), 0600);
        // 16 is the record count of the program folder's starting database.
        QCOMPARE(answers.shown().last().text, QStringLiteral("16 record(s) exported to '%1'.").arg(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readLine().startsWith(transfer::exportHeader().toUtf8()));
    }
}

void TestTransferWindows::passwordButton() {
    ScopedDialogAnswers answers;
    // In the records window, beside the password box, named for a screen reader.
    Form1* records = forms::get<Form1>();
    // The button is found in the records window by object name.
    auto* inWindow = records->findChild<PasswordButton*>(QStringLiteral("CmdGeneratePwd"));
    QVERIFY(inWindow);
    QCOMPARE(inWindow->accessibleName(), QStringLiteral("New Password"));
    QVERIFY(!inWindow->mGenerate->accessibleName().isEmpty());
    // These three checks keep the button beside the password box, to its right and inside the
    // window, without overlapping it.
    QVERIFY(!inWindow->geometry().intersects(records->TextPwd->geometry()));
    QVERIFY(inWindow->geometry().left() >= records->TextPwd->geometry().right());
    QVERIFY(inWindow->geometry().right() < records->width());
    // Closes the records window before the standalone window below is built.
    forms::dropAll();

    QWidget window;
    auto* box = new QLineEdit(&window);
    box->setEchoMode(QLineEdit::Password);
    auto* button = new PasswordButton(box, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A plain click with nothing stored yet generates with the default rule of 20 characters.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    QCOMPARE(box->text().size(), 20);
    QCOMPARE(box->echoMode(), QLineEdit::Normal); // shown, as a click into the box shows it
    QVERIFY(folder->option(PasswordButton::OptionsColumn).isNull()); // nothing stored until a choice

    // Each menu choice is stored at once. Length goes to 32 and the second choice turns symbols
    // off, which toText shows as symbols=0.
    button->mGenerate->findChild<QAction*>(QStringLiteral("mLength32"))->trigger();
    button->mGenerate->findChild<QAction*>(QStringLiteral("mSymbols"))->trigger();
    QCOMPARE(folder->option(PasswordButton::OptionsColumn).toString(),
             QStringLiteral("len=32;lower=1;upper=1;digits=1;symbols=0;words=0"));
    button->click();
    QCOMPARE(box->text().size(), 32);
    for (const QChar c : box->text())
        QVERIFY(!platform::passwordgen::Symbols.contains(c));

    // The last choice is what a new button (the next start) begins with.
    button->mGenerate->findChild<QAction*>(QStringLiteral("mPassphrase"))->trigger();
    // A button built after the choice reads the stored rule, so it starts with the 5-word
    // passphrase.
    auto* again = new PasswordButton(box, &window);
    QCOMPARE(again->rule().words, 5);
    QVERIFY(again->mGenerate->findChild<QAction*>(QStringLiteral("mPassphrase")));
    again->click();
    // Five words joined by hyphens split into five parts.
    QCOMPARE(box->text().split(QLatin1Char('-')).size(), 5);
    // Options1 holds the program's version text after these option writes.
    QCOMPARE(folder->option(QStringLiteral("Options1")).toString(), pelmora::version::text());
}

void TestTransferWindows::passwordButtonLocked_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("box disabled") << "disabled";
    QTest::newRow("box locked (read-only mode)") << "locked";
}

void TestTransferWindows::passwordButtonLocked() {
    QFETCH(QString, how);
    QWidget window;
    auto* box = new QLineEdit(QStringLiteral("kept"), &window);
    auto* button = new PasswordButton(box, &window);
    // The button starts enabled while the box can be edited.
    QVERIFY(button->isEnabled());
    if (how == QLatin1String("disabled"))
        box->setEnabled(false);
    else
        box->setReadOnly(true);
    // It follows the box: disabling the box or making it read-only disables the button too.
    QVERIFY(!button->isEnabled());
    // Calling the handler directly must leave the box's text alone while the box is locked.
    button->Generate_Click();
    QCOMPARE(box->text(), QStringLiteral("kept"));
    box->setEnabled(true);
    box->setReadOnly(false);
    // Once the box can be edited again, the button is enabled again.
    QVERIFY(button->isEnabled());
}

QTEST_MAIN(TestTransferWindows)
