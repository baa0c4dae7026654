// Locking on a real file in a temporary program folder: what a lock closes, saves and clears, and what
// starts it. The desktop's signals come over a private D-Bus bus (the test runs under
// dbus-run-session), on which the test also plays logind.
#include "app/Locker.h"
#include "app/Module1.h"
#include "data/Connection.h"
#include "data/KeyRing.h"
#include "data/Maintenance.h"
#include "data/Recordset.h"
#include "platform/PasswordHash.h"
#include "support/OwnMemory.h"
#include "support/PreparedTemplate.h"
#include "support/ReadOnlyFolder.h"
#include "windows/common/Clipboard.h"
#include "windows/common/Forms.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"
#include "windows/formsfill/Form7.h"
#include "windows/formsfill/InfoSets.h"
#include "windows/launcher/Form4.h"
#include "windows/launcher/Form5.h"
#include "windows/launcher/IdleLockChoice.h"
#include "windows/login/Form2.h"
#include "windows/records/Form1.h"
#include "windows/startup/Form9.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;
using Trigger = Locker::Trigger;

namespace {

// The master password the tests log in with; newProgramFolder(true) stores only its hash.
// trayPressAfterLockAsksForPassword types it in lower case and expects "Incorrect Password", so
// the check heeds case.
const QString Password = QStringLiteral("Open Sesame");
const QString Login1 = QStringLiteral("org.freedesktop.login1");
const QString Login1Path = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString ScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString ScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
// FakeLogind answers with this path for the test's own process id and for
// FakeLogind::OurSessionId, so a Lock signal on it is meant for this program.
const QString OurSession = QStringLiteral("/org/freedesktop/login1/session/_32");
// Every other process id or session id gets this path, so a Lock on it belongs to someone else and
// must not lock.
const QString OtherSession = QStringLiteral("/org/freedesktop/login1/session/c9");

// Lies under Module1::AppPath, so it only names the right file once newProgramFolder has pointed
// AppPath at the temporary folder.
QString databasePath() {
    return Module1::appFile(Module1::DatabaseFile);
}

// The descriptors of this process open on the database file (or its journal).
QStringList descriptorsOfDatabase() {
    namespace fs = std::filesystem;
    // The throwing form of canonical fails if the file does not exist yet. It resolves links so
    // that the prefix test below matches the targets the kernel shows under /proc/self/fd.
    const std::string file = fs::canonical(fs::path(databasePath().toStdString())).string();
    QStringList found;
    std::error_code ec;
    // With the error code, a missing /proc ends the loop at once and the list comes back empty.
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        // A descriptor closed between listing and reading, such as the iterator's own, sets
        // linkError and is skipped.
        const std::string target = fs::read_symlink(fd.path(), linkError).string();
        // A prefix match also catches a journal named after the file with a suffix. For
        // "/tmp/x/db" it finds "/tmp/x/db-journal" too.
        if (!linkError && target.rfind(file, 0) == 0)
            found.append(QString::fromStdString(fd.path().filename().string() + " -> " + target));
    }
    return found;
}

// A column of a table's row read through a connection of its own, closed again at once.
QVariant storedValue(const QString& table, int id, const QString& column) {
    // A connection apart from the windows' own, so the value read is what reached the file and not
    // what a window still holds.
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from ") + table, cn);
    rs.MoveFirst();
    while (!rs.Eof()) {
        // An id of 0 takes the first row, as for the one-row Options table: storedValue("Options",
        // 0, "Options7").
        if (id == 0 || rs.Fields(QStringLiteral("ID")).Value().toInt() == id)
            return rs.Fields(column).Value();
        rs.MoveNext();
    }
    // A text naming the id instead of Null, so a failed QCOMPARE shows which row was missing.
    return QStringLiteral("<no row %1>").arg(id);
}

// Writes into the first row of Options, which the template must already have. Options2 is where
// the tests put the password (hash or clear text), and Options7 is where they put the idle
// minutes. A null QVariant writes Null, as in the "none stored" row.
void storeOption(const QString& column, const QVariant& value) {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Options"), cn);
    rs.MoveFirst();
    rs.Fields(column).setValue(value);
    rs.Update();
}

// The new set's id is read back from the recordset after Update, so the forms fill window can be
// checked to show this set.
int addInfoSet(const QString& title) {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from FrmFill"), cn);
    rs.AddNew();
    rs.Fields(InfoSets::TitleColumn).setValue(title);
    rs.Update();
    return rs.Fields(InfoSets::IdColumn).Value().toInt();
}

// A stored value as text, Null as such.
QString shown(const QVariant& value) {
    // Keeps Null apart from an empty text, so idleChoice can tell "nothing stored" from a stored
    // blank.
    return value.isNull() ? QStringLiteral("<Null>") : value.toString();
}

QString clipboardText() {
    return QGuiApplication::clipboard()->text();
}

// Reads the Trigger from the first argument of the last emission. An empty spy counts as Request,
// since lockNow is the one trigger without a signal of its own.
Locker::Trigger reasonOf(const QSignalSpy& spy) {
    return spy.isEmpty() ? Trigger::Request : spy.last().at(0).value<Trigger>();
}

// Secrets that no other text of the test or the template holds, as read-only data: the memory search
// copies them from here into memory of its own, and the program gets them only as made for each use.
struct Secret {
    // Names the secret in the search's findings.
    const char* label;
    // Both encodings are given so the search finds the secret as QString keeps it and as UTF-8
    // bytes.
    const char16_t* utf16;
    const char8_t* utf8;
    QString text() const { return QString::fromUtf16(utf16); }
};
// Its umlauts make the UTF-16, UTF-8 and Latin-1 forms all differ, which is also why Typist sends
// the characters as key events instead of using keyClicks.
constexpr Secret MasterPassword{"the master password", u"M\u00e4ster-Schl\u00fcssel 7fQ",
                                u8"M\u00e4ster-Schl\u00fcssel 7fQ"};
// The records window shows the first by description; the others are never opened.
constexpr Secret RecordPasswords[] = {
    {"the password of the record shown", u"Zq8-shown-Wv3x", u8"Zq8-shown-Wv3x"},
    {"the password of a record never opened", u"Kp2-never-opened-Rt9", u8"Kp2-never-opened-Rt9"},
    {"the non-ASCII password of a record never opened", u"G\u00e4mma-nie-ge\u00f6ffnet-5",
     u8"G\u00e4mma-nie-ge\u00f6ffnet-5"},
};
// Entry i goes with RecordPasswords[i]. In this alphabetical order index 0 is the record the
// window opens on.
const char* const RecordDescriptions[] = {"Aardvark Bank", "Beta Mail", "Gamma Shop"};

// Where this process's writable memory holds the secrets (or runs of half their characters).
QStringList copiesOf(std::initializer_list<const Secret*> secrets) {
    // If the search cannot run, the one-entry list makes the caller's QVERIFY2 fail instead of
    // passing with nothing searched.
    OwnMemory memory;
    if (!memory.ok())
        return {QStringLiteral("no memory for the search")};
    for (const Secret* secret : secrets)
        memory.addText(secret->label, secret->utf16, secret->utf8);
    return memory.find();
}

QString described(const QStringList& found) {
    // Gives the full count but lists at most 40 places: with 120 hits it prints "120 found: " and
    // the first 40, joined by "; ".
    return QStringLiteral("%1 found: ").arg(found.size()) + found.mid(0, 40).join(QStringLiteral("; "));
}

// The record goes in through a connection of its own before any window is open, so no window has
// read its password yet.
void addRecord(const QString& description, const QString& password) {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Notes"), cn);
    rs.AddNew();
    rs.Fields(QStringLiteral("Description")).setValue(description);
    rs.Fields(QStringLiteral("UserID")).setValue(QStringLiteral("someone"));
    rs.Fields(QStringLiteral("Pwd")).setValue(password);
    rs.Update();
}

// Types the master password into the login dialog, key by key, and presses Enter, whenever the dialog
// asks for it.
class Typist {
public:
    // The 5 ms timer fires only while an event loop runs, so it answers the prompt from inside the
    // login's own loop or a QTRY wait.
    Typist() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    int typed() const { return typed_; }

private:
    void poll() {
        Form2* login = forms::find<Form2>();
        // busy_ stops a nested loop started by the Return key from typing a second time. The
        // prompt check keeps it from typing into the change-password dialog, so typed_ counts only
        // answered login prompts.
        if (busy_ || !login || !login->isVisible() || login->Label1->text() != Form2::LoginPrompt)
            return;
        busy_ = true;
        ++typed_;
        // Key by key as a keyboard gives them (keyClicks knows ASCII only).
        for (const QChar c : MasterPassword.text()) {
            // Key code 0 with the character as text, which is how a keyboard delivers a composed
            // character such as an umlaut.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(login->TextPwd, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(login->TextPwd, &release);
        }
        // Return submits the dialog as the OK button would.
        QTest::keyClick(login->TextPwd, Qt::Key_Return);
        busy_ = false;
    }
    QTimer timer_;
    int typed_ = 0;
    bool busy_ = false;
};

} // namespace

// logind's manager as far as the program asks it: the session of a process, or of a session id.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    // Each call is recorded so a test can check that the locker asked by process id first and by
    // session id after.
    QList<uint> askedPids;
    QStringList askedIds;
    // As for a process outside any session's scope.
    bool noSessionForPid = false;
    // GetSession maps this id to OurSession; sessionFoundByItsId puts it into XDG_SESSION_ID.
    static inline const QString OurSessionId = QStringLiteral("32");

public Q_SLOTS:
    // Exported on the desktop connection, which owns org.freedesktop.login1, so the locker reaches
    // it under logind's name.
    QDBusObjectPath GetSessionByPID(uint pid) {
        askedPids.append(pid);
        if (noSessionForPid) {
            // Through QDBusContext the caller gets this D-Bus error, and the empty path returned
            // below is not sent.
            sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                           QStringLiteral("PID %1 does not belong to any known session").arg(pid));
            return {};
        }
        // Only the test process itself is in our session. Any other pid, such as a dbus-send
        // process, lands in OtherSession.
        return QDBusObjectPath(pid == uint(::getpid()) ? OurSession : OtherSession);
    }
    QDBusObjectPath GetSession(const QString& id) {
        askedIds.append(id);
        return QDBusObjectPath(id == OurSessionId ? OurSession : OtherSession);
    }
};

// Each test builds a fresh program folder and locker. cleanup tears them down in an order that
// leaves no file open in the folder.
class TestLocker : public QObject {
    Q_OBJECT

    QString passwordHash;
    FakeLogind logind;
    // The desktop (screen saver and logind), another program of the user's, and the program's own
    // connection, all on the private bus.
    QDBusConnection desktop{QString()};
    // A connection with its own unique name that owns no well-known name. Logind's signals sent
    // from it must be passed over.
    QDBusConnection intruder{QString()};
    // Passed to the locker as both its session and its system bus. The three connections stay
    // disconnected until initTestCase connects them.
    QDBusConnection lockerBus{QString()};

    std::unique_ptr<QTemporaryDir> dir;
    // Reset in cleanup before the forms and the folder, so no test's locker outlives its folder.
    std::unique_ptr<Locker> locker;
    // Counts calls to the key wiper that newLocker installs in place of the real one, so each lock
    // can be checked to wipe exactly once.
    int keyWipes = 0;

    // Drops every form first, so no window of the last test holds the old folder's file when the
    // folder is replaced. The Module1 globals are reset because each test may change them.
    void newProgramFolder(bool withPassword) {
        forms::dropAll();
        dir = std::make_unique<QTemporaryDir>();
        Module1::AppPath = dir->path();
        Module1::DbPassword = QStringLiteral("633686833410");
        Module1::ReadOnlyMode = false;
        Module1::SelCategory.clear();
        Module1::SelSubCatCateg.clear();
        Module1::SelSubCategory.clear();
        Module1::FormFillLinked = false;
        Module1::clearEndRequest();
        // A fresh database from the template, opened with DbPassword, so each test starts from the
        // same rows.
        copyTemplate(databasePath(), Module1::DbPassword);
        // Without a stored password there is nothing to lock, as nothingToLockWithoutPassword
        // shows.
        if (withPassword)
            storeOption(QStringLiteral("Options2"), passwordHash);
    }

    // A locker listening on the private bus for both of its roles, once logind has named our session.
    void newLocker() {
        locker = std::make_unique<Locker>();
        keyWipes = 0;
        locker->setKeyWiper([this] { ++keyWipes; });
        locker->watch(lockerBus, lockerBus);
        // The locker asks logind asynchronously. Until it has an answer a session's Lock cannot be
        // matched to ours, so every test waits here first.
        QTRY_COMPARE(locker->loginSession(), OurSession);
    }

    void start(bool withPassword = true) {
        newProgramFolder(withPassword);
        newLocker();
    }

    // The launcher's Login item opens the prompt, and the right password moves Label7[7] from
    // "Login" to "Logout".
    Form4* logIn() {
        Form2* login = forms::get<Form2>();
        Form4* launcher = forms::get<Form4>();
        login->mLog_Click();
        login->TextPwd->setText(Password);
        login->CmdOK_Click();
        if (launcher->Label7[7]->text() != QLatin1String("Logout"))
            QTest::qFail("the login did not go through", __FILE__, __LINE__);
        return launcher;
    }

    // The signal goes out under the chosen connection's unique name, which is how the locker tells
    // the desktop from the intruder.
    void send(QDBusConnection& from, const QString& path, const QString& interface, const QString& member,
              const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, member);
        message.setArguments(arguments);
        QVERIFY2(from.send(message), qPrintable(from.lastError().message()));
    }

    // Maps a trigger's name from the test data to what starts it. Only "lock now" locks before
    // this returns; the others need the event loop, which the caller's QTRY wait runs.
    void fire(const QString& trigger, Form4* launcher) {
        if (trigger == QLatin1String("lock now"))
            QVERIFY(locker->lockNow());
        else if (trigger == QLatin1String("logout"))
            launcher->Label7_Click(7);
        else if (trigger == QLatin1String("screen saver"))
            send(desktop, ScreenSaverPath, ScreenSaverInterface, QStringLiteral("ActiveChanged"), {true});
        else if (trigger == QLatin1String("session lock"))
            send(desktop, OurSession, SessionInterface, QStringLiteral("Lock"));
        else if (trigger == QLatin1String("sleep"))
            send(desktop, Login1Path, ManagerInterface, QStringLiteral("PrepareForSleep"), {true});
        else if (trigger == QLatin1String("idle"))
            locker->setIdleTimeout(150ms);
        else
            QFAIL(qPrintable(QStringLiteral("no trigger named ") + trigger));
    }

    // The records window on its first record, that record's password copied, and an edit the lock saves.
    void useRecords() {
        // Asserts that the user is logged in, then opens the records window through Label7[1] on
        // the first record by description.
        Form4* launcher = forms::get<Form4>();
        QCOMPARE(launcher->Label7[7]->text(), QStringLiteral("Logout"));
        launcher->Label7_Click(1);
        Form1* records = forms::find<Form1>();
        QVERIFY(records && records->isVisible());
        QCOMPARE(records->ComboDescription->currentText(), QLatin1String(RecordDescriptions[0]));
        // Puts the shown record's password on the clipboard, a secret the lock must take off
        // again.
        records->ImageCopyPwd_Click();
        QVERIFY(!clipboardText().isEmpty());
        // The focus stays in the box, so the typed text is not yet saved and only the lock can
        // commit it.
        records->TextUserID->setFocus();
        records->TextUserID->setText(QStringLiteral("typed before the lock"));
    }

private Q_SLOTS:
    void initTestCase() {
        // The offscreen platform warns about every raise(); those lines would hide real warnings.
        static const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
                    return;
                previous(type, context, message);
            });
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        // Every test needs a bus it can own logind's name on without touching the real desktop.
        QVERIFY2(!address.isEmpty(), "no private session bus: run this test under dbus-run-session");
        // Three connections to the one bus under different names, so each gets its own unique name
        // as sender.
        desktop = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
        intruder = QDBusConnection::connectToBus(address, QStringLiteral("intruder"));
        lockerBus = QDBusConnection::connectToBus(address, QStringLiteral("locker"));
        QVERIFY(desktop.isConnected() && intruder.isConnected() && lockerBus.isConnected());
        // Only the desktop connection owns logind's name. That ownership is what sets its signals
        // apart from the intruder's.
        QVERIFY(desktop.registerService(Login1));
        QVERIFY(desktop.registerObject(Login1Path, &logind, QDBusConnection::ExportAllSlots));
        // Hashed once here and stored by every newProgramFolder(true).
        passwordHash = platform::passwordhash::hash(Password);
    }

    // Clears the clipboard so no test's check sees what the one before it copied.
    void init() { QGuiApplication::clipboard()->clear(); }

    // Releases the locker, then the windows and the key. The folder goes last, once nothing holds
    // its file.
    void cleanup() {
        locker.reset();
        forms::dropAll();
        data::KeyRing::current().forget();
        QGuiApplication::clipboard()->clear();
        dir.reset();
    }

    // Whatever was open, a lock leaves only the hidden login window, saves what was typed, closes the
    // file and wipes the key.
    void lockClosesEverything_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<Trigger>("reason");
        // Each row names the window left open, the trigger fired and the reason the locked signal
        // must give.
        QTest::newRow("records window, Logout") << "records"
                                                << "logout" << Trigger::Logout;
        QTest::newRow("records window, session lock") << "records"
                                                      << "session lock" << Trigger::SessionLock;
        QTest::newRow("forms fill, screen saver") << "forms fill"
                                                  << "screen saver" << Trigger::ScreenSaver;
        QTest::newRow("forms fill, idle") << "forms fill"
                                          << "idle" << Trigger::Idle;
        QTest::newRow("flyout, sleep") << "flyout"
                                       << "sleep" << Trigger::Sleep;
        QTest::newRow("launcher only, lock now") << "launcher"
                                                 << "lock now" << Trigger::Request;
        QTest::newRow("change password dialog, screen saver") << "change password"
                                                              << "screen saver" << Trigger::ScreenSaver;
    }
    // Covers every trigger and every kind of window. Each row checks the windows, the typed text,
    // the descriptors, the key wipe and a second trigger.
    void lockClosesEverything() {
        QFETCH(QString, window);
        QFETCH(QString, trigger);
        QFETCH(Trigger, reason);
        // Answers the program's message boxes while in scope and records the ones shown.
        ScopedDialogAnswers answers;
        start();
        Form4* launcher = logIn();
        launcher->show();
        // Created after the login, so the one expected emission is the lock's.
        QSignalSpy lockedSpy(locker.get(), &Locker::locked);

        int savedId = 0;
        if (window == QLatin1String("records")) {
            launcher->Label7_Click(1);
            Form1* records = forms::find<Form1>();
            QVERIFY(records && records->isVisible());
            // The row id of the shown record, so the saved text can be read back from that row
            // after the lock.
            savedId = records->shownId();
            QVERIFY(savedId != 0);
            // Typed, not yet saved: the box still has the focus.
            records->TextUserID->setFocus();
            records->TextUserID->setText(QStringLiteral("typed before the lock"));
        } else if (window == QLatin1String("forms fill")) {
            // Added before the window opens, so the forms fill shows this new set and its id says
            // which row to read back.
            savedId = addInfoSet(QStringLiteral("Passport"));
            launcher->Label7_Click(2);
            Form7* formsFill = forms::find<Form7>();
            QVERIFY(formsFill && formsFill->isVisible());
            QCOMPARE(formsFill->sets.shownId(), savedId);
            formsFill->TextFieldF[InfoSets::FirstIndex]->setFocus();
            formsFill->TextFieldF[InfoSets::FirstIndex]->setPlainText(
                QStringLiteral("typed before the lock"));
        } else if (window == QLatin1String("flyout")) {
            // The flyout loads the records window hidden as its data source, so the lock must
            // close a window the user cannot see.
            launcher->PictureMenuArrow_Click(3);
            QVERIFY(forms::find<Form5>() && forms::find<Form5>()->isVisible());
            QVERIFY(forms::find<Form1>()); // hidden, the flyout's data source
        } else if (window == QLatin1String("change password")) {
            // The change-password dialog is the login window itself. Its half-typed text must be
            // gone after the lock, as checked below.
            launcher->Label7_Click(8);
            Form2* login = forms::find<Form2>();
            QVERIFY(login->isVisible());
            login->TextPwd->setText(QStringLiteral("half typed"));
        }
        // The file must be held before the lock, so an empty list afterwards shows the lock closed
        // it.
        QVERIFY2(!descriptorsOfDatabase().isEmpty(), "the open windows hold the file");

        fire(trigger, launcher);
        // Bus signals and the idle clock take effect only as the event loop runs, hence the wait
        // of up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(locker->isLocked(), 10000);
        QCOMPARE(lockedSpy.size(), 1);
        QCOMPARE(reasonOf(lockedSpy), reason);

        // Only the login window survives, hidden and with an empty password box.
        const QList<Form*> left = forms::loaded();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first()->objectName(), QStringLiteral("Form2"));
        QVERIFY(!left.first()->isVisible());
        QVERIFY(static_cast<Form2*>(left.first())->TextPwd->text().isEmpty());
        QCOMPARE(descriptorsOfDatabase(), QStringList());
        QCOMPARE(keyWipes, 1);

        if (window == QLatin1String("records"))
            QCOMPARE(storedValue(QStringLiteral("Notes"), savedId, QStringLiteral("UserID")).toString(),
                     QStringLiteral("typed before the lock"));
        if (window == QLatin1String("forms fill")) {
            data::Connection cn;
            cn.Open(Module1::connectionString());
            data::Recordset rs;
            rs.Open(QStringLiteral("Select * from FrmFill"), cn);
            rs.MoveFirst();
            // Walks FrmFill until it reaches the added set's row.
            while (rs.Fields(InfoSets::IdColumn).Value().toInt() != savedId)
                rs.MoveNext();
            QCOMPARE(rs.Fields(InfoSets::valueColumn(InfoSets::FirstIndex)).Value().toString(),
                     QStringLiteral("typed before the lock"));
        }

        // A second trigger finds the lock in force.
        QVERIFY(!locker->lockNow());
        // The refused second lock did not wipe the key again.
        QCOMPARE(keyWipes, 1);
    }

    // After a lock the process's writable memory holds no record's password (of the record shown or of
    // records never opened) and not the master password typed into the login dialog, whether it was
    // typed at start or at the tray after a lock.
    void noSecretLeftInMemory_data() {
        QTest::addColumn<bool>("keyed"); // else the password is kept in clear, as an earlier version did
        QTest::addColumn<bool>("trayLogin");
        // The first two rows key the file with the master password. The third keeps it in Options2
        // as clear text and lets the login key the file.
        QTest::newRow("password typed at start") << true << false;
        QTest::newRow("password typed again at the tray") << true << true;
        QTest::newRow("password in clear, keyed at the login") << false << true;
    }
    // Uses the real key wiper and types the password through Typist, so every copy of a secret the
    // program makes is its own.
    void noSecretLeftInMemory() {
        QFETCH(bool, keyed);
        QFETCH(bool, trayLogin);
        ScopedDialogAnswers answers;
        newProgramFolder(false);
        // The rows are written before any master password, under the template's DbPassword.
        for (size_t i = 0; i < std::size(RecordPasswords); ++i)
            addRecord(QLatin1String(RecordDescriptions[i]), RecordPasswords[i].text());
        if (!keyed)
            storeOption(QStringLiteral("Options2"), MasterPassword.text());
        else {
            // Derives a key from the master password and rekeys the file to the ring's token, with
            // the password's hash stored beside it.
            data::KeyRing ring;
            ring.deriveWithNewSalt(MasterPassword.text());
            data::Maintenance::rekeyInPlace(Module1::AppPath, Module1::DbPassword, ring.token(),
                                            platform::passwordhash::hash(MasterPassword.text()));
        }
        // Forgets whatever key the setup left current, so the program can only key the file from
        // the password typed into it.
        data::KeyRing::current().forget();
        newLocker();
        // The real wiper, because the memory search below needs the key actually forgotten.
        locker->setKeyWiper([] { data::KeyRing::current().forget(); });

        // Started before Form2 is loaded, since the load's prompt runs its own loop and would
        // otherwise wait forever.
        Typist typist;
        Form2* login = forms::get<Form2>(); // its load asks for the password before the file is read
        if (!keyed) {
            // The launcher's Login item; the login keys the file.
            login->showLauncher();
            forms::get<Form4>()->Label7_Click(7);
            // Typist answers the prompt that the Login item raises while this waits.
            QTRY_COMPARE(forms::get<Form4>()->Label7[7]->text(), QStringLiteral("Logout"));
        }
        // Either path asked for the password exactly once.
        QCOMPARE(typist.typed(), 1);
        QVERIFY(data::KeyRing::current().isKeyed());
        login->showLauncher();
        // Once the dialog is answered the password is gone, also while the program stays unlocked.
        QVERIFY(login->TextPwd->text().isEmpty());
        // Only the master password is searched for here; the record passwords are searched for
        // after the lock.
        QStringList found = copiesOf({&MasterPassword});
        QVERIFY2(found.isEmpty(), qPrintable(described(found)));
        useRecords();
        // A failed check in useRecords returns only from the helper, so the test stops here
        // itself.
        if (QTest::currentTestFailed())
            return;
        if (trayLogin) {
            // Logout while logged in locks, as the "records window, Logout" row of
            // lockClosesEverything shows.
            forms::get<Form4>()->Label7_Click(7);
            QVERIFY(locker->isLocked());
            // A press on the tray icon raises the login prompt. Typist answers it, which makes the
            // second typing counted below.
            login->pTrayNotify(Form2::LeftDown);
            QTRY_VERIFY_WITH_TIMEOUT(!locker->isLocked(), 10000);
            QCOMPARE(typist.typed(), 2);
            QVERIFY(!login->isVisible());
            QVERIFY(login->TextPwd->text().isEmpty());
            found = copiesOf({&MasterPassword});
            QVERIFY2(found.isEmpty(), qPrintable(described(found)));
            useRecords();
            if (QTest::currentTestFailed())
                return;
        }
        forms::get<Form4>()->Label7_Click(7);
        QVERIFY(locker->isLocked());
        // What the windows left to be deleted goes as the event loop runs on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        // All four secrets at once, including the two records whose windows were never opened.
        found = copiesOf({&MasterPassword, &RecordPasswords[0], &RecordPasswords[1], &RecordPasswords[2]});
        QVERIFY2(found.isEmpty(), qPrintable(described(found)));
    }

    // An open dialog goes with the lock; a window of the program that is no dialog nor one of its
    // forms (the tray icon's own, on X) stays.
    void dialogsCloseTrayIconStays() {
        // IdleLockChoice is a dialog parented to the launcher. The bare QWidget is a top-level
        // window that is neither a dialog nor one of the program's forms.
        start();
        Form4* launcher = logIn();
        IdleLockChoice dialog(10, launcher);
        dialog.show();
        QWidget trayIconWindow;
        trayIconWindow.show();
        // lockNow works synchronously, so the windows can be checked without waiting.
        QVERIFY(locker->lockNow());
        QVERIFY(!dialog.isVisible());
        QVERIFY(trayIconWindow.isVisible());
    }

    // Each signal locks only when it says the session is going away, and only from whoever may say so.
    void desktopSignals_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<bool>("locks");
        QTest::addColumn<Trigger>("reason");
        // The single boolean argument of ActiveChanged and PrepareForSleep.
        const QVariantList on{true};
        const QVariantList off{false};
        QTest::newRow("screen saver active") << "desktop" << ScreenSaverPath << ScreenSaverInterface
                                             << "ActiveChanged" << on << true << Trigger::ScreenSaver;
        // Accepted on the short object path as well as on the full one.
        QTest::newRow("screen saver active, short path")
            << "desktop"
            << "/ScreenSaver" << ScreenSaverInterface << "ActiveChanged" << on << true
            << Trigger::ScreenSaver;
        // dbus-send is a separate process that owns no logind name, yet this row locks. The screen
        // saver's signal is taken from any sender, unlike logind's Lock and PrepareForSleep.
        QTest::newRow("screen saver active, said by dbus-send")
            << "dbus-send" << ScreenSaverPath << ScreenSaverInterface << "ActiveChanged" << on << true
            << Trigger::ScreenSaver;
        QTest::newRow("screen saver gone") << "desktop" << ScreenSaverPath << ScreenSaverInterface
                                           << "ActiveChanged" << off << false << Trigger::ScreenSaver;
        QTest::newRow("our session locks") << "desktop" << OurSession << SessionInterface << "Lock"
                                           << QVariantList() << true << Trigger::SessionLock;
        QTest::newRow("another session locks") << "desktop" << OtherSession << SessionInterface << "Lock"
                                               << QVariantList() << false << Trigger::SessionLock;
        // Right path and interface but the wrong sender, so it is passed over.
        QTest::newRow("our session's Lock, not from logind")
            << "intruder" << OurSession << SessionInterface << "Lock" << QVariantList() << false
            << Trigger::SessionLock;
        QTest::newRow("going to sleep") << "desktop" << Login1Path << ManagerInterface << "PrepareForSleep"
                                        << on << true << Trigger::Sleep;
        QTest::newRow("waking up") << "desktop" << Login1Path << ManagerInterface << "PrepareForSleep" << off
                                   << false << Trigger::Sleep;
        QTest::newRow("sleep, not from logind") << "intruder" << Login1Path << ManagerInterface
                                                << "PrepareForSleep" << on << false << Trigger::Sleep;
    }
    // Checks which desktop signals lock, and that a passed-over signal really was passed over,
    // without waiting a fixed time.
    void desktopSignals() {
        QFETCH(QString, sender);
        QFETCH(QString, path);
        QFETCH(QString, interface);
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        QFETCH(bool, locks);
        QFETCH(Trigger, reason);
        start();
        // The locker asked logind about this very process when it started.
        QCOMPARE(logind.askedPids.last(), uint(::getpid()));
        QSignalSpy lockedSpy(locker.get(), &Locker::locked);

        if (sender == QLatin1String("dbus-send")) {
            // The same signal from another process: dbus-send exits 0 once it has sent the
            // message.
            QStringList args{QStringLiteral("--session"), QStringLiteral("--type=signal"), path,
                             interface + QLatin1Char('.') + member};
            for (const QVariant& a : arguments)
                args.append(a.toBool() ? QStringLiteral("boolean:true") : QStringLiteral("boolean:false"));
            QCOMPARE(QProcess::execute(QStringLiteral("dbus-send"), args), 0);
        } else {
            QDBusConnection& from = sender == QLatin1String("desktop") ? desktop : intruder;
            send(from, path, interface, member, arguments);
            if (!locks) {
                // One sender's signals arrive in order: a signal that locks, sent after it, shows the
                // first was passed over once the lock comes from this one.
                if (interface == ScreenSaverInterface)
                    send(from, Login1Path, ManagerInterface, QStringLiteral("PrepareForSleep"), {true});
                else
                    send(from, ScreenSaverPath, ScreenSaverInterface, QStringLiteral("ActiveChanged"),
                         {true});
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(locker->isLocked(), 10000);
        // Exactly one lock, whatever else arrived.
        QCOMPARE(lockedSpy.size(), 1);
        if (locks)
            QCOMPARE(reasonOf(lockedSpy), reason);
        else
            QVERIFY2(reasonOf(lockedSpy) != reason, "the signal that should be passed over locked");
    }

    // A process that logind cannot place by its id (started by the user's service manager) finds its
    // session by the id its environment names, and that session's Lock locks it.
    void sessionFoundByItsId() {
        // The folder is made apart from newLocker, so logind's refusal and the environment are in
        // place before the locker asks.
        newProgramFolder(true);
        logind.noSessionForPid = true;
        const QByteArray before = qgetenv("XDG_SESSION_ID");
        qputenv("XDG_SESSION_ID", FakeLogind::OurSessionId.toLatin1());
        // Restores the flag and the environment even when a check below returns early.
        const auto restore = qScopeGuard([&] {
            logind.noSessionForPid = false;
            // qgetenv gives a null array only when the variable was unset, so unset and empty are
            // restored as they were.
            if (before.isNull())
                qunsetenv("XDG_SESSION_ID");
            else
                qputenv("XDG_SESSION_ID", before);
        });
        newLocker();
        // The locker tried the process id first and only then the session id from the environment.
        QCOMPARE(logind.askedPids.last(), uint(::getpid()));
        QCOMPARE(logind.askedIds.last(), FakeLogind::OurSessionId);
        QSignalSpy lockedSpy(locker.get(), &Locker::locked);
        send(desktop, OurSession, SessionInterface, QStringLiteral("Lock"));
        QTRY_VERIFY_WITH_TIMEOUT(locker->isLocked(), 10000);
        QCOMPARE(reasonOf(lockedSpy), Trigger::SessionLock);
    }

    // Our secret leaves the clipboard at the lock; what the user copied since stays.
    void clipboardSecret_data() {
        QTest::addColumn<QString>("copiedAfter");
        QTest::addColumn<QString>("afterLock");
        // Without a later copy the clipboard ends empty. With one, the user's text is left as it
        // is.
        QTest::newRow("secret still there") << QString() << QString();
        QTest::newRow("the user copied something since") << "copied by the user"
                                                         << "copied by the user";
    }
    void clipboardSecret() {
        QFETCH(QString, copiedAfter);
        QFETCH(QString, afterLock);
        start();
        // The program's copy of a secret, which the lock takes off only while the clipboard still
        // holds it.
        Clipboard::instance()->copySecret(QStringLiteral("pa55word"));
        if (!copiedAfter.isEmpty())
            QGuiApplication::clipboard()->setText(copiedAfter);
        QVERIFY(locker->lockNow());
        QCOMPARE(clipboardText(), afterLock);
        // Nothing from the program is left waiting to clear the clipboard later.
        QVERIFY(!Clipboard::instance()->clearPending());
    }

    // After a lock the tray asks for the password, and only the right one brings the launcher back.
    void trayPressAfterLockAsksForPassword() {
        ScopedDialogAnswers answers;
        start();
        // Fetched before the login so the test keeps the window the tray notifies.
        Form2* login = forms::get<Form2>();
        logIn();
        QSignalSpy unlockedSpy(locker.get(), &Locker::unlocked);
        QVERIFY(locker->lockNow());

        // After the lock a left press on the tray asks for the password instead of showing the
        // launcher.
        login->pTrayNotify(Form2::LeftDown);
        QVERIFY(login->isVisible());
        QCOMPARE(login->Label1->text(), Form2::LoginPrompt);
        Form4* launcher = forms::find<Form4>();
        QVERIFY(launcher);
        QVERIFY(!launcher->isVisible());
        // The launcher is loaded but hidden, reads "Login" and has its records item disabled.
        QCOMPARE(launcher->Label7[7]->text(), QStringLiteral("Login"));
        QVERIFY(!launcher->Label7[1]->isEnabled());

        // Answers the "Incorrect Password" box that the wrong password brings up.
        answers.setNextAnswer(vbOK);
        // Differs from Password only in case.
        login->TextPwd->setText(QStringLiteral("open sesame"));
        login->CmdOK_Click();
        QCOMPARE(answers.shown().last().text, QStringLiteral("Incorrect Password"));
        QVERIFY(login->isVisible());
        QVERIFY(locker->isLocked());
        QVERIFY(!launcher->isVisible());

        // The right password unlocks once, shows the launcher and enables its records item again.
        login->TextPwd->setText(Password);
        login->CmdOK_Click();
        QVERIFY(!login->isVisible());
        QVERIFY(!locker->isLocked());
        QCOMPARE(unlockedSpy.size(), 1);
        QVERIFY(launcher->isVisible());
        QCOMPARE(launcher->Label7[7]->text(), QStringLiteral("Logout"));
        QVERIFY(launcher->Label7[1]->isEnabled());

        // Unlocked, the next lock goes through again.
        QVERIFY(locker->lockNow());
        // One wipe for the first lock and one for this one.
        QCOMPARE(keyWipes, 2);
    }

    // Without a master password there is nothing to lock: the windows, the file and the clipboard stay.
    void nothingToLockWithoutPassword_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<Trigger>("reason");
        QTest::newRow("screen saver") << "screen saver" << Trigger::ScreenSaver;
        QTest::newRow("session lock") << "session lock" << Trigger::SessionLock;
        QTest::newRow("sleep") << "sleep" << Trigger::Sleep;
        QTest::newRow("idle") << "idle" << Trigger::Idle;
    }
    // Without a master password, every trigger is reported through triggered but leaves everything
    // in place.
    void nothingToLockWithoutPassword() {
        QFETCH(QString, trigger);
        QFETCH(Trigger, reason);
        ScopedDialogAnswers answers;
        start(false);
        // Without a password the launcher opens the records window without any login.
        Form4* launcher = forms::get<Form4>();
        launcher->Label7_Click(1);
        QVERIFY(forms::find<Form1>());
        Clipboard::instance()->copySecret(QStringLiteral("pa55word"));
        // triggered is emitted even when nothing is locked, so this waits on it rather than on
        // locked.
        QSignalSpy triggeredSpy(locker.get(), &Locker::triggered);

        fire(trigger, launcher);
        QTRY_VERIFY_WITH_TIMEOUT(!triggeredSpy.isEmpty(), 10000);
        QCOMPARE(reasonOf(triggeredSpy), reason);
        QVERIFY(!locker->isLocked());
        // Asking directly is refused too.
        QVERIFY(!locker->lockNow());
        QVERIFY(forms::find<Form1>());
        QVERIFY(forms::find<Form4>() == launcher);
        // The records window still holds the file.
        QVERIFY(!descriptorsOfDatabase().isEmpty());
        QCOMPARE(clipboardText(), QStringLiteral("pa55word"));
        QCOMPARE(keyWipes, 0);
    }

    // A compaction or update replacing the file is not cut short: the lock comes once it is over.
    void lockWaitsWhileTheFileIsReplaced() {
        // The progress window stands for a compaction or update in progress. While it is shown the
        // lock is refused, but it comes by itself once the window is unloaded.
        start();
        logIn();
        Form9* progress = forms::get<Form9>();
        progress->show();
        QVERIFY(!locker->lockNow());
        QVERIFY(!locker->isLocked());
        forms::unload<Form9>();
        // The lock that was put off is carried out once the progress window is gone.
        QTRY_VERIFY_WITH_TIMEOUT(locker->isLocked(), 10000);
    }

    // Keys, presses, moves and the wheel over our windows are use: the idle clock starts again.
    void useRestartsTheIdleClock_data() {
        QTest::addColumn<QString>("use");
        QTest::newRow("key") << "key";
        QTest::newRow("button press") << "press";
        QTest::newRow("pointer move") << "move";
        QTest::newRow("wheel") << "wheel";
    }
    // Each kind of input on a launcher widget sets the idle time back below 400 ms.
    void useRestartsTheIdleClock() {
        QFETCH(QString, use);
        start();
        // Long enough that the idle clock never locks during the test, while idleFor still grows.
        locker->setIdleTimeout(1h);
        Form4* launcher = logIn();
        launcher->show();
        // Input events reach the widget only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(launcher));
        // The idle time must first pass 400 ms, so a value below it afterwards shows the input
        // restarted the clock.
        QTRY_VERIFY(locker->idleFor() >= 400ms);
        QWidget* target = launcher->Picture3;
        const QPoint middle(target->width() / 2, target->height() / 2);
        if (use == QLatin1String("key")) {
            // Shift gives no text, yet it still counts as use.
            QTest::keyClick(target, Qt::Key_Shift);
        } else if (use == QLatin1String("press")) {
            QTest::mousePress(target, Qt::LeftButton, {}, middle);
            QTest::mouseRelease(target, Qt::LeftButton, {}, middle);
        } else if (use == QLatin1String("move")) {
            QTest::mouseMove(target, middle);
        } else {
            // 120 is one notch of a standard wheel.
            QWheelEvent wheel(middle, target->mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        }
        // The message gives the idle time in milliseconds.
        QVERIFY2(locker->idleFor() < 400ms, qPrintable(QString::number(locker->idleFor().count())));
    }

    // The idle time kept in the settings row.
    void storedIdleSetting_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("minutes");
        // A Null setting gives ten minutes. "Never" gives 0 ms, a non-number gives ten and "-3"
        // gives ten.
        QTest::newRow("none stored: ten minutes") << QVariant() << 10;
        QTest::newRow("five") << QVariant(QStringLiteral("5")) << 5;
        QTest::newRow("never") << QVariant(QStringLiteral("Never")) << 0;
        QTest::newRow("not a number") << QVariant(QStringLiteral("soon")) << 10;
        QTest::newRow("below one") << QVariant(QStringLiteral("-3")) << 10;
    }
    void storedIdleSetting() {
        QFETCH(QVariant, stored);
        QFETCH(int, minutes);
        newProgramFolder(true);
        storeOption(QStringLiteral("Options7"), stored);
        // A locker that watches nothing, so only the reading of Options7 is tested.
        Locker fresh;
        fresh.readIdleSetting();
        QCOMPARE(fresh.idleTimeout(), std::chrono::milliseconds(std::chrono::minutes(minutes)));
        // Reading the setting leaves no connection open on the file.
        QCOMPARE(descriptorsOfDatabase(), QStringList());
    }

    // Tools, "Lock When Idle…": the choice is stored and holds at once.
    void idleChoice_data() {
        QTest::addColumn<bool>("loggedIn");
        // Empty means Cancel is pressed. In the logged-out row no dialog comes at all.
        QTest::addColumn<QString>("choice"); // empty: Cancel
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("minutes");
        QTest::newRow("five minutes") << true << "5 minutes" << QVariant(QStringLiteral("5")) << 5;
        QTest::newRow("one minute") << true << "1 minute" << QVariant(QStringLiteral("1")) << 1;
        QTest::newRow("never") << true << "Never" << QVariant(QStringLiteral("Never")) << 0;
        // Cancel stores nothing, so the stored value stays Null and the timeout stays ten minutes.
        QTest::newRow("cancel") << true << "" << QVariant() << 10;
        QTest::newRow("logged out: not asked") << false << "" << QVariant() << 10;
    }
    void idleChoice() {
        QFETCH(bool, loggedIn);
        QFETCH(QString, choice);
        QFETCH(QVariant, stored);
        QFETCH(int, minutes);
        ScopedDialogAnswers answers;
        start();
        // Starts from the stored setting: Null, so ten minutes, which is the entry the dialog must
        // offer.
        locker->readIdleSetting();
        Form4* launcher = loggedIn ? logIn() : forms::get<Form4>();
        // The caption ends in a single ellipsis character, not three dots.
        QCOMPARE(launcher->mLockWhenIdle->text(), QStringLiteral("Lock When Idle\u2026"));
        QString offered;
        if (loggedIn)
            answers.setNextModal(QStringLiteral("IdleLockChoice"), [&](QWidget* w) {
                auto* dialog = static_cast<IdleLockChoice*>(w);
                offered = dialog->ComboMinutes->currentText();
                if (choice.isEmpty()) {
                    dialog->CmdCancel->click();
                    return;
                }
                // The entry is chosen by its caption, as the data rows give it.
                dialog->ComboMinutes->setCurrentIndex(dialog->ComboMinutes->findText(choice));
                dialog->CmdOK->click();
            });
        launcher->mLockWhenIdle->trigger();
        if (loggedIn)
            QCOMPARE(offered, QStringLiteral("10 minutes"));
        // The stored value and the timeout in force are checked together: the choice is saved and
        // holds at once.
        QCOMPARE(shown(storedValue(QStringLiteral("Options"), 0, QStringLiteral("Options7"))), shown(stored));
        QCOMPARE(locker->idleTimeout(), std::chrono::milliseconds(std::chrono::minutes(minutes)));
    }

    // On a medium that cannot be written the choice still holds for this run, without a second message.
    void idleChoiceOnReadOnlyMedium() {
        // Without a password the launcher opens with no login, so only the read-only medium and
        // the choice are in play.
        ScopedDialogAnswers answers;
        start(false);
        {
            ReadOnlyFolder readOnly(dir->path());
            // ReadOnlyFolder cannot be made everywhere, so the test is skipped rather than failed.
            if (!readOnly.ok())
                QSKIP("this machine cannot make a read-only folder");
            // The program now works from the read-only view of the same folder.
            Module1::AppPath = readOnly.path();
            answers.setNextAnswer(vbOK); // the launcher's load finds the medium read-only
            // Loading the launcher finds the medium read-only and sets ReadOnlyMode.
            Form4* launcher = forms::get<Form4>();
            QVERIFY(Module1::ReadOnlyMode);
            answers.setNextModal(QStringLiteral("IdleLockChoice"), [](QWidget* w) {
                auto* dialog = static_cast<IdleLockChoice*>(w);
                dialog->ComboMinutes->setCurrentIndex(
                    dialog->ComboMinutes->findText(QStringLiteral("5 minutes")));
                dialog->CmdOK->click();
            });
            launcher->mLockWhenIdle->trigger();
            // Two in all: the read-only message from the launcher's load and the choice dialog.
            // Storing the choice showed no further message.
            QCOMPARE(answers.shown().size(), 2);
            QCOMPARE(locker->idleTimeout(), std::chrono::milliseconds(5min));
            forms::dropAll(); // the launcher's connection would keep the mount busy
        }
        // Back on the writable path, the file shows the choice was never written.
        Module1::AppPath = dir->path();
        QCOMPARE(shown(storedValue(QStringLiteral("Options"), 0, QStringLiteral("Options7"))),
                 shown(QVariant()));
    }

    // No session bus and no system bus: no message, and idle time still locks.
    void withoutBusesIdleStillLocks() {
        // With neither bus reachable, the locker stays quiet and still locks on idle time.
        ScopedDialogAnswers answers;
        newProgramFolder(true);
        // An empty runtime folder, so no session bus is found there either.
        QTemporaryDir runtime;
        const QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        // A socket path that does not exist, so the system bus cannot be reached.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS",
                QByteArrayLiteral("unix:path=") + runtime.filePath("none").toLocal8Bit());
        // Made directly and told to watch the default buses instead of lockerBus.
        locker = std::make_unique<Locker>();
        locker->watchDesktop();
        // Read before the environment is restored, while the buses are still out of reach.
        const bool sessionBusFound = QDBusConnection::sessionBus().isConnected();
        const bool systemBusFound = QDBusConnection::systemBus().isConnected();
        // Restored at once so later tests find the private bus again.
        qputenv("DBUS_SESSION_BUS_ADDRESS", session);
        qputenv("XDG_RUNTIME_DIR", runtimeDir);
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        QVERIFY(!sessionBusFound);
        QVERIFY(!systemBusFound);

        Form4* launcher = logIn();
        launcher->show();
        QSignalSpy lockedSpy(locker.get(), &Locker::locked);
        // The idle clock is the one trigger left without buses.
        locker->setIdleTimeout(150ms);
        QTRY_VERIFY_WITH_TIMEOUT(locker->isLocked(), 10000);
        QCOMPARE(reasonOf(lockedSpy), Trigger::Idle);
        QCOMPARE(descriptorsOfDatabase(), QStringList());
        // No message box told the user that the buses were missing.
        QVERIFY(answers.shown().isEmpty());
    }
};

// Creates the QApplication the windows and the clipboard need, then runs every private slot as a
// test.
QTEST_MAIN(TestLocker)
#include "tst_locker.moc"
