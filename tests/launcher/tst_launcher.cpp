/*
 * Tests drive the tray/login form (Form2) and the launcher window (Form4) against a new
 * ProgramFolder that is made before each test and destroyed after it. They check captions and
 * menus, login states read from stored options, the sub-category boxes, tray press codes,
 * databases that fail to open, window placement, exit and the item clicks. Options are written to
 * the folder before the first forms::get, so the launcher finds them when it loads.
 * ScopedDialogAnswers records every message box shown in its scope and supplies the answer given
 * by setNextAnswer. Data-driven tests pair a _data method with rows read by QFETCH.
 */
#include "LauncherFixture.h"
#include "Version.h"
#include "platform/PasswordHash.h"
#include "platform/Registry.h"
#include "platform/Twips.h"
#include "support/ReadOnlyFolder.h"
#include "windows/common/ScreenPlacement.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/formsfill/Form7.h"
#include "windows/records/Form1.h"
#include "windows/startup/Form9.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <unistd.h>

class TestLauncher : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> folder;

private Q_SLOTS:
    // QtTest calls init before every test function and cleanup after it, including after a QSKIP.
    void init() { folder = std::make_unique<ProgramFolder>(); }
    void cleanup() { folder.reset(); }

    void windowAndItems() {
        Form4* f = forms::get<Form4>();
        QCOMPARE(f->objectName(), QStringLiteral("Form4"));
        QCOMPARE(f->windowTitle(), QStringLiteral(" PelmoraExp"));
        // Pairs of Label7 index and caption. Index 6 is left out here and is checked below only
        // for being disabled. Each caption must also serve as the label's accessible name.
        const QList<QPair<int, QString>> captions = {
            {1, "Pelmora"},      {2, "Forms Fill"}, {3, "Accounts"},        {4, "Links"},
            {5, "Shortcuts"},    {7, "Logout"},     {8, "Change Password"}, {10, "Tools & Options"},
            {0, "About & Help"}, {9, "Exit"}};
        for (const auto& [index, caption] : captions) {
            QCOMPARE(f->Label7[index]->text(), caption);
            QCOMPARE(f->Label7[index]->objectName(), QStringLiteral("Label7(%1)").arg(index));
            QCOMPARE(f->Label7[index]->accessibleName(), caption);
        }
        QVERIFY(!f->Label7[6]->isEnabled());
        // The arrows beside items 3 to 5 (Accounts, Links, Shortcuts) each need an accessible
        // name.
        for (int i = 3; i <= 5; ++i)
            QVERIFY(!f->PictureMenuArrow[i]->accessibleName().isEmpty());
        QCOMPARE(f->CheckLinksSubCat->toolTip(), QStringLiteral("Show by SubCategory"));
        QVERIFY(!f->CheckLinksSubCat->accessibleName().isEmpty());
        // The count pins the File menu at ten entries, with one separator at index 2. An added
        // entry shifts every index checked below.
        QCOMPARE(f->mFile->actions().size(), 10);
        QCOMPARE(f->mFile->actions()[0]->text(), QStringLiteral("Auto Start Apllication"));
        QCOMPARE(f->mFile->actions()[1]->text(), QStringLiteral("Undo Auto Start"));
        QVERIFY(f->mFile->actions()[2]->isSeparator());
        QCOMPARE(f->mFile->actions()[3]->text(), QStringLiteral("Compact DataBase"));
        QCOMPARE(f->mFile->actions()[4]->text(), QStringLiteral("Lock When Idle\u2026"));
        QCOMPARE(f->mFile->actions()[5]->text(), QStringLiteral("Import\u2026"));
        QCOMPARE(f->mFile->actions()[6]->text(), QStringLiteral("Export\u2026"));
        QCOMPARE(f->mFile->actions()[7]->text(), QStringLiteral("Merge With Another File\u2026"));
        QCOMPARE(f->mFile->actions()[8]->text(), QStringLiteral("Hotkey\u2026"));
        QCOMPARE(f->mFile->actions()[9]->text(), QStringLiteral("Launcher Hotkey\u2026"));
        // The launcher's recordset must already be open once loading has finished.
        QCOMPARE(f->rs.State(), int(data::Recordset::adStateOpen));
    }

    // Each row maps a stored Options2 value to the expected state. No value and an empty string
    // both give NoPassword. A hash of any password gives LoggedOut.
    void loginStates_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<LauncherState>("state");
        QTest::newRow("no password") << QVariant() << NoPassword;
        QTest::newRow("empty text counts as none") << QVariant(QString(QLatin1String(""))) << NoPassword;
        QTest::newRow("password set")
            << QVariant(platform::passwordhash::hash(QStringLiteral("x"))) << LoggedOut;
    }
    void loginStates() {
        QFETCH(QVariant, stored);
        QFETCH(LauncherState, state);
        // Written before forms::get so the launcher reads it while loading.
        folder->setOption(QStringLiteral("Options2"), stored);
        Form4* f = forms::get<Form4>();
        QCOMPARE(LauncherState::of(f), state);
        // Disabled items never highlight.
        f->Shape2->hide();
        f->Label7_MouseMove(1);
        // state.dataItems says whether item 1 is enabled in that state. Shape2 was hidden just
        // before the move, so a shown highlight can only come from this move over item 1.
        QCOMPARE(f->Shape2->isVisible() || !f->Shape2->isHidden(), state.dataItems);
    }

    // Options4 feeds the links box and Options5 the shortcuts box. Only the exact text "Yes"
    // checks a box. The stored columns repeat the input so that the test proves loading did not
    // rewrite it.
    void storedSubCategoryOptions_data() {
        QTest::addColumn<QVariant>("links");
        QTest::addColumn<QVariant>("shortcuts");
        QTest::addColumn<bool>("linksChecked");
        QTest::addColumn<QVariant>("linksStored");
        QTest::addColumn<bool>("shortcutsChecked");
        QTest::addColumn<QVariant>("shortcutsStored");
        const QVariant yes(QStringLiteral("Yes")), n0(QStringLiteral("N0")), none;
        QTest::newRow("template") << yes << yes << true << yes << true << yes;
        // Showing a stored value never rewrites it, odd ones included.
        const QVariant no(QStringLiteral("No")), lower(QStringLiteral("yes"));
        QTest::newRow("No stays") << no << no << false << no << false << no;
        QTest::newRow("case counts") << lower << none << false << lower << false << none;
        QTest::newRow("N0 stays") << n0 << n0 << false << n0 << false << n0;
        QTest::newRow("empty stays empty") << none << none << false << none << false << none;
    }
    void storedSubCategoryOptions() {
        QFETCH(QVariant, links);
        QFETCH(QVariant, shortcuts);
        QFETCH(bool, linksChecked);
        QFETCH(QVariant, linksStored);
        QFETCH(bool, shortcutsChecked);
        QFETCH(QVariant, shortcutsStored);
        folder->setOption(QStringLiteral("Options4"), links);
        folder->setOption(QStringLiteral("Options5"), shortcuts);
        Form4* f = forms::get<Form4>();
        QCOMPARE(f->CheckLinksSubCat->isChecked(), linksChecked);
        QCOMPARE(f->CheckShortcutsSubCat->isChecked(), shortcutsChecked);
        // Reading the options back after loading proves the launcher left every starting value
        // untouched.
        QCOMPARE(folder->option(QStringLiteral("Options4")), linksStored);
        QCOMPARE(folder->option(QStringLiteral("Options5")), shortcutsStored);

        // A user's click stores the new state at once.
        f->CheckShortcutsSubCat->click();
        // The click flips the box, and the stored text must follow at once. For example, the
        // "template" row starts checked, so the click unchecks it and "N0" is expected.
        QCOMPARE(folder->option(QStringLiteral("Options5")).toString(),
                 f->CheckShortcutsSubCat->isChecked() ? QStringLiteral("Yes") : QStringLiteral("N0"));
    }

    void readOnlyMessageShownOnce() {
        ReadOnlyFolder ro(folder->dir.path());
        if (!ro.ok())
            QSKIP("this machine cannot make a read-only folder");
        // Pointing AppPath at the read-only path makes the launcher's load find its data place
        // unwritable.
        Module1::AppPath = ro.path();
        {
            ScopedDialogAnswers answers;
            // OK answers the one message expected from the load.
            answers.setNextAnswer(vbOK);
            Form4* f = forms::get<Form4>(); // its load asks whether the file can be written
            QCOMPARE(answers.shown().size(), 1);
            QCOMPARE(answers.shown().first().text, QStringLiteral("Non Writable Disk. Update turned Off."));
            QVERIFY(Module1::ReadOnlyMode);
            // In read-only mode these clicks must neither store anything nor show a second
            // message, so the count stays at 1.
            f->CheckLinksSubCat->click();
            f->CheckShortcutsSubCat->click();
            QCOMPARE(answers.shown().size(), 1);
            QVERIFY(!f->CheckLinksSubCat->isChecked()); // the box keeps what the user gave it
        }
        forms::dropAll(); // the launcher's connection would keep the mount busy
    }

    // Only the two "down" rows open the launcher. Every other code leaves Form4 unloaded.
    void trayCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("shows");
        QTest::newRow("left down") << 513 << true;
        QTest::newRow("right down") << 516 << true;
        QTest::newRow("move") << 512 << false;
        QTest::newRow("left up") << 514 << false;
        QTest::newRow("double click") << 515 << false;
        QTest::newRow("right up") << 517 << false;
        QTest::newRow("right double") << 518 << false;
        QTest::newRow("middle") << 519 << false;
    }
    void trayCodes() {
        QFETCH(int, code);
        QFETCH(bool, shows);
        Form2* login = forms::get<Form2>();
        // The code arrives as a pointer x position in twips, one pixel per code.
        login->Form_MouseMove(code * platform::twips::perPixel());
        // For example, code 513 is passed as an x of 513 times perPixel twips, and Form4 must then
        // be loaded.
        QCOMPARE(forms::isLoaded<Form4>(), shows);
        if (shows) {
            Form4* f = forms::find<Form4>();
            QVERIFY(f->isVisible());
            // A launcher opened from the tray starts with no item highlighted.
            QVERIFY(f->Shape2->isHidden());
            // A second press shows the same window again.
            login->pTrayNotify(code);
            // pTrayNotify with the same code must reuse the loaded launcher rather than create
            // another.
            QCOMPARE(forms::find<Form4>(), f);
        }
    }

    // A database that does not open: the tray press reports the engine's words once, leaves no
    // launcher behind (none with its items unlocked) and the program goes on; once the file opens
    // again the next press brings up a new launcher.
    void unopenableDatabase_data() {
        // Each row names one fault, applied to the database file or the key below.
        QTest::addColumn<QString>("fault");
        QTest::newRow("wrong key") << "key";
        QTest::newRow("damaged file") << "damaged";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("no Options table") << "no table";
    }
    void unopenableDatabase() {
        QFETCH(QString, fault);
        Form2* login = forms::get<Form2>();
        // The right key and a copy of the intact file are kept so that both can be restored after
        // the failing presses.
        const QString rightKey = Module1::DbPassword;
        const QString db = folder->database();
        const QString kept = db + QStringLiteral(".kept");
        QVERIFY(QFile::copy(db, kept));
        if (fault == QLatin1String("key")) {
            // Only the key the program uses changes. The file itself stays intact.
            Module1::DbPassword = QStringLiteral("not the key");
        } else if (fault == QLatin1String("no table")) {
            if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
                QSKIP("sqlcipher is not installed (scripts/install-deps.sh test)");
            QProcess shell;
            shell.start(QStringLiteral("sqlcipher"), {db});
            // The script opens the database with the right key and drops Options. The file then
            // still opens, but the Options query fails.
            shell.write("PRAGMA key='" + rightKey.toUtf8() + "';\nDROP TABLE Options;\n");
            shell.closeWriteChannel();
            QVERIFY(shell.waitForFinished());
            QCOMPARE(shell.exitCode(), 0);
        } else {
            // Truncate empties the file. The damaged row then writes 8192 identical bytes, and the
            // empty row leaves it at zero bytes.
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (fault == QLatin1String("damaged"))
                f.write(QByteArray(8192, '\x5a'));
        }
        // Opening the connection and reading Options directly yields the engine's description. The
        // tray press must then show exactly that text.
        QString engineSays;
        try {
            data::Connection cn;
            cn.Open(Module1::connectionString());
            data::Recordset rs;
            rs.Open(QStringLiteral("Select * from Options"), cn);
            rs.MoveFirst();
        } catch (const data::DbError& e) {
            engineSays = e.description();
        }
        // Each fault must really fail here, or the loop below would be checking nothing.
        QVERIFY(!engineSays.isEmpty());

        // Two presses in a row. Each must show the message once and leave neither a loaded nor a
        // named Form4, so the first failure leaves nothing behind that changes the second press.
        for (int press = 0; press < 2; ++press) {
            ScopedDialogAnswers answers;
            answers.setNextAnswer(vbOK);
            login->pTrayNotify(Form2::LeftDown);
            QCOMPARE(answers.shown().size(), 1);
            QCOMPARE(answers.shown().first().text, engineSays);
            QVERIFY(!forms::isLoaded<Form4>());
            QVERIFY(!forms::named(QStringLiteral("Form4")));
            // The failure must not end the program.
            QVERIFY(!Module1::endRequested());
        }

        // Restore the key and the file. The broken file is removed first because QFile::rename
        // will not replace an existing file.
        Module1::DbPassword = rightKey;
        QVERIFY(QFile::remove(db));
        QVERIFY(QFile::rename(kept, db));
        ScopedDialogAnswers answers;
        login->pTrayNotify(Form2::LeftDown);
        Form4* launcher = forms::find<Form4>();
        QVERIFY(launcher && launcher->isVisible());
        // The copy was taken before any password was stored, so the new launcher reports
        // NoPassword.
        QCOMPARE(LauncherState::of(launcher), NoPassword);
    }

    // Without a notification area the launcher is shown at start, once: hidden, it stays hidden.
    void withoutTrayShownOnceAtStart() {
        // This test covers only displays without a notification area.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this display has a notification area");
        Form2* login = forms::get<Form2>();
        login->showLauncherWithoutTray();
        Form4* launcher = forms::find<Form4>();
        QVERIFY(launcher && launcher->isVisible());
        launcher->hide();
        // Two timer ticks and a short event wait give any code that would show the launcher again
        // a chance to run. The launcher must stay hidden.
        login->Timer1_Timer();
        login->Timer1_Timer();
        QTest::qWait(50);
        QVERIFY(!launcher->isVisible());
    }

    // Without a tray and with a database that does not open (damaged: a file of another key would be
    // asked for its password), the start's version check has said why; the launcher that cannot load
    // at start says nothing more.
    void withoutTrayAndUnopenableDatabaseTellsOnce() {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this display has a notification area");
        // Cutting 100 bytes off the end damages the file while keeping its key.
        QVERIFY(QFile::resize(folder->database(), QFileInfo(folder->database()).size() - 100));
        ScopedDialogAnswers answers;
        answers.setNextAnswer(vbOK);
        Form2* login = forms::get<Form2>();
        login->showLauncherWithoutTray();
        QCOMPARE(answers.shown().size(), 1);
        // Only the start's unrecognized-format message may appear. The launcher stays unloaded
        // while the login form stays loaded.
        QCOMPARE(answers.shown().first().text, data::ErrorText::unrecognizedFormat(folder->database()));
        QVERIFY(!forms::isLoaded<Form4>());
        QVERIFY(forms::isLoaded<Form2>());
    }

    // The launcher sits by its outer frame on the pointer's screen and cannot be moved away.
    void launcherKeepsItsPlace() {
        Form2* login = forms::get<Form2>();
        login->pTrayNotify(Form2::LeftDown);
        Form4* launcher = forms::find<Form4>();
        QVERIFY(launcher && launcher->isVisible());
        // One twips-per-pixel value is passed for both the horizontal and the vertical scale.
        const double tpp = platform::twips::perPixel();
        // The expected outer frame comes from the screen area under the pointer, the launcher's
        // fixed size in twips, its frame margins and the Form2::LauncherPlace position.
        const QRect expected = placement::outerFrame(placement::screenAreaAtPointer(), tpp, tpp,
                                                     QSizeF(Form4::WidthTwips, Form4::HeightTwips),
                                                     placement::frameMargins(launcher), Form2::LauncherPlace);
        // QTRY_COMPARE retries until its timeout, because placement can settle only after events
        // have run.
        QTRY_COMPARE(launcher->frameGeometry(), expected);
        // A move to (5, 5) must be undone, bringing the frame back to the same rectangle.
        launcher->move(5, 5);
        QTRY_COMPARE(launcher->frameGeometry(), expected);
    }

    void trayIgnoredWhileProgressShows() {
        Form2* login = forms::get<Form2>();
        Form9* progress = forms::get<Form9>();
        // While the progress form shows, a tray press must not load the launcher. Once it is
        // hidden, the same code 513 must load it.
        progress->show();
        login->pTrayNotify(513);
        QVERIFY(!forms::isLoaded<Form4>());
        progress->hide();
        login->pTrayNotify(513);
        QVERIFY(forms::isLoaded<Form4>());
    }

    void exit() {
        Form2* login = forms::get<Form2>();
        Form4* launcher = forms::get<Form4>();
        {
            ScopedDialogAnswers answers;
            // Cancel on the Exit prompt must change nothing: the end is not requested, the login
            // form stays, the exit flag stays empty and the login state is kept.
            answers.setNextAnswer(vbCancel);
            launcher->Label7_Click(9);
            QCOMPARE(answers.shown().first().text,
                     QStringLiteral("Exit PelmoraExp and Remove from the Tray?"));
            QCOMPARE(answers.shown().first().buttons, int(vbOKCancel));
            QCOMPARE(answers.shown().first().icon, int(vbExclamation));
            QVERIFY(!Module1::endRequested());
            QVERIFY(forms::isLoaded<Form2>());
            QVERIFY(login->pExitFlag.isEmpty());
            QCOMPARE(LauncherState::of(launcher), NoPassword);
        }
        // The records window and the Forms Fill sets linked to its record are open: Exit unloads both
        // so that their own unload steps run.
        Form1* records = Form1::showAtRightEdge();
        QVERIFY(records);
        // The attach click opens Form7 and sets FormFillLinked, which the next checks require.
        records->ImageAttach_Click();
        QVERIFY(forms::isLoaded<Form7>());
        QVERIFY(Module1::FormFillLinked);
        {
            ScopedDialogAnswers answers;
            answers.setNextAnswer(vbOK);
            // With OK given, the login form's Exit unloads both windows and clears the link flag.
            // It also sets pExitFlag to "End", requests the end and hides the tray icon.
            login->mExit_Click();
            QVERIFY(!forms::isLoaded<Form1>());
            QVERIFY(!forms::isLoaded<Form7>());
            QVERIFY(!Module1::FormFillLinked);
            QCOMPARE(login->pExitFlag, QStringLiteral("End"));
            QVERIFY(Module1::endRequested());
            QVERIFY(!login->pTrayIcon->isVisible());
        }
    }

    // Item 1 always opens a freshly loaded records window, with no category asked for.
    void recordsItem() {
        Form4* f = forms::get<Form4>();
        f->show();
        // A category is set beforehand to prove that item 1 clears it.
        Module1::SelCategory = QStringLiteral("Links");
        f->Label7_Click(1);
        QVERIFY(Module1::SelCategory.isEmpty());
        Form* records = forms::named(QStringLiteral("Form1"));
        QVERIFY(records);
        QVERIFY(records->isVisible());
        // After opening a window, the launcher hides itself.
        QVERIFY(!f->isVisible());
        // Any other item closes it first.
        f->Label7_Click(8);
        QVERIFY(!forms::named(QStringLiteral("Form1")));
    }

    // Item 2, by a click on its caption, opens Forms Fill out of link mode; the records item closes it.
    void formsFillItem() {
        Form4* f = forms::get<Form4>();
        f->show();
        // Set beforehand so the click must clear it.
        Module1::FormFillLinked = true;
        // A real mouse click on the label covers the label's click wiring, not just Label7_Click.
        QTest::mouseClick(f->Label7[2], Qt::LeftButton);
        Form* sets = forms::named(QStringLiteral("Form7"));
        QVERIFY(sets);
        QVERIFY(sets->isVisible());
        QVERIFY(!Module1::FormFillLinked);
        QVERIFY(!f->isVisible());
        f->show();
        QTest::mouseClick(f->Label7[1], Qt::LeftButton);
        QVERIFY(!forms::named(QStringLiteral("Form7")));
        QVERIFY(forms::named(QStringLiteral("Form1")));
    }

    // The records window lets events run while it loads. A second start brings the launcher back
    // meanwhile and the user picks "Forms Fill": that closes the loading window, and the first click
    // stops without touching it (it used to show the freed window).
    void itemChosenWhileRecordsWindowLoads() {
        ScopedDialogAnswers answers; // none is expected
        Form4* f = forms::get<Form4>();
        f->show();
        bool chosen = false;
        // The zero-interval timer fires while the records window is loading and letting events
        // run. It waits until Form1 exists but is not yet shown, then acts once and stops.
        QTimer secondStart;
        secondStart.setInterval(0);
        connect(&secondStart, &QTimer::timeout, this, [&] {
            const Form* records = forms::named(QStringLiteral("Form1"));
            if (!records || records->isVisible())
                return;
            secondStart.stop();
            chosen = true;
            // Stands in for a second program start bringing the launcher back during the load.
            forms::get<Form2>()->showLauncher();
            QVERIFY(f->isVisible());
            QTest::mouseClick(f->Label7[2], Qt::LeftButton);
        });
        secondStart.start();
        // This click starts loading Form1. It returns only after the timer's nested Forms Fill
        // click has run.
        QTest::mouseClick(f->Label7[1], Qt::LeftButton);
        QVERIFY(chosen);
        // Any window queued for deletion is destroyed before forms::named is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!forms::named(QStringLiteral("Form1")));
        Form* sets = forms::named(QStringLiteral("Form7"));
        QVERIFY(sets);
        QVERIFY(sets->isVisible());
        // Every top-level widget is scanned, so a visible Form1 that the registry no longer knows
        // would still be caught.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible() || w->objectName() != QLatin1String("Form1"), "a records window shows");
        QVERIFY(!f->isVisible());
    }

    void closeBoxHidesAndKeepsTheWindow() {
        Form4* f = forms::get<Form4>();
        f->show();
        // Closing by the control menu returns false. The window only hides: the same instance
        // stays registered and its recordset stays open.
        QVERIFY(!f->unloadForm(Form::vbFormControlMenu));
        QVERIFY(!f->isVisible());
        QCOMPARE(forms::find<Form4>(), f);
        QCOMPARE(f->rs.State(), int(data::Recordset::adStateOpen));
    }

    void highlightAndArrows() {
        Form4* f = forms::get<Form4>();
        // Hovering item 8 shows the highlight with its top at 2120 - 40 = 2080 twips, and
        // LastHiliteIdx records 8.
        f->Label7_MouseMove(8);
        QVERIFY(!f->Shape2->isHidden());
        QCOMPARE(qRound(topTwips(f->Shape2)), 2120 - 40);
        QCOMPARE(f->LastHiliteIdx, QVariant(8));
        // Moving over Picture3 at x = 2100 hides the highlight.
        f->Picture3_MouseMove(2100, 500);
        QVERIFY(f->Shape2->isHidden());

        // A click on the label "Links" acts as its arrow: that arrow hides, the others show.
        f->Label7_Click(4);
        QVERIFY(f->PictureMenuArrow[4]->isHidden());
        QVERIFY(!f->PictureMenuArrow[3]->isHidden() && !f->PictureMenuArrow[5]->isHidden());
        f->Picture3_MouseMove(2031, 500); // not yet back over the texts
        QVERIFY(f->PictureMenuArrow[4]->isHidden());
        // x = 2030 is the first position back over the texts, so the Links arrow shows again. One
        // twip to the right, at 2031, it stays hidden.
        f->Picture3_MouseMove(2030, 500);
        QVERIFY(!f->PictureMenuArrow[4]->isHidden());
    }

    void autoStartItems() {
        QTemporaryDir config;
        // XDG_CONFIG_DIRS points at a temporary directory during this test and is unset at its
        // end.
        qputenv("XDG_CONFIG_DIRS", config.path().toUtf8());
        Form4* f = forms::get<Form4>();
        {
            ScopedDialogAnswers answers;
            answers.setNextAnswer(vbOK);
            // The auto-start click shows a single information message before storing the run
            // value.
            f->mAutoStartApllication_Click();
            QCOMPARE(answers.shown().size(), 1);
            QCOMPARE(
                answers.shown().first().text,
                QStringLiteral("Administrator Privilege required for this Option. Click OK to continue."));
            QCOMPARE(answers.shown().first().icon, int(vbInformation));
        }
        // The running program's own file, wherever its data live.
        QCOMPARE(platform::registry::readRunValue(QStringLiteral("PelmoraExp")),
                 QCoreApplication::applicationFilePath());
        {
            ScopedDialogAnswers answers;
            // With no dialog answer set, both undo calls must pass without any prompt.
            f->mUndoAutoStart_Click();
            f->mUndoAutoStart_Click(); // a second time: nothing there, nothing shown
        }
        // After undo, no run value remains under the program's name.
        QVERIFY(platform::registry::readRunValue(QStringLiteral("PelmoraExp")).isEmpty());
        qunsetenv("XDG_CONFIG_DIRS");
    }

    // Compaction discards the launcher; the next one is new and logged out again.
    void compactFromToolsMenu() {
        // Storing a hash of "pw" protects the launcher with a password. pEnableMenu then unlocks
        // it to LoggedIn.
        folder->setOption(QStringLiteral("Options2"), platform::passwordhash::hash(QStringLiteral("pw")));
        Form4* f = forms::get<Form4>();
        f->pEnableMenu();
        QCOMPARE(LauncherState::of(f), LoggedIn);
        // Compaction leaves no PelmoraC.mdb in the folder, unloads the launcher and shows the
        // progress form with "Done!".
        f->mCompactDataBase_Click();
        QVERIFY(!QFile::exists(folder->dir.filePath(QStringLiteral("PelmoraC.mdb"))));
        QVERIFY(!forms::isLoaded<Form4>());
        Form9* progress = forms::find<Form9>();
        QVERIFY(progress && progress->isVisible());
        QCOMPARE(progress->Label2->text(), QStringLiteral("Done!"));
        progress->hide();
        Form4* fresh = forms::get<Form4>();
        // The launcher loaded after compaction starts logged out again, even though the old one
        // was logged in.
        QCOMPARE(LauncherState::of(fresh), LoggedOut);
        // After compaction, Options1 holds the running version's text.
        QCOMPARE(folder->option(QStringLiteral("Options1")).toString(), pelmora::version::text());
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
