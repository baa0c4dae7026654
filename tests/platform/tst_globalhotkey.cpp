// The global hotkey: key texts, the X key grab (under Xvfb) and the desktop portal (a fake one on a
// private session bus). Each part runs where its display or bus is, and is skipped elsewhere.
#include "platform/GlobalHotkey.h"
#include "platform/PortalHotkey.h"
#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

using platform::GlobalHotkey;

namespace {

// True only when Qt runs on its X11 platform plugin, so the X grab tests are skipped under any
// other platform.
bool onX() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Needs both the environment flag and a live session bus connection, so the portal tests run only
// on the private bus the test run sets up, never on the user's own desktop bus.
bool onPrivateBus() {
    return qEnvironmentVariableIsSet("PELMORA_TEST_PRIVATE_BUS") &&
           QDBusConnection::sessionBus().isConnected();
}

// Another X client that holds a key on the root window while it lives.
class OtherGrab {
public:
    // Opens its own X connection, apart from Qt's, so the server sees a second client. The keysym
    // maps to the first keycode the keyboard map gives for it; when there is none, code_ stays 0,
    // no grab is tried and held() stays false.
    OtherGrab(quint32 keysym, quint16 modifiers) {
        c_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        code_ = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        modifiers_ = modifiers;
        if (code_) {
            // The grab is checked synchronously, so a refusal by the server, such as another
            // client already holding that key with those modifiers, is known before the
            // constructor returns.
            xcb_generic_error_t* refused =
                xcb_request_check(c_, xcb_grab_key_checked(c_, 0, root_, modifiers, code_,
                                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            held_ = !refused;
            std::free(refused);
        }
    }
    // Disconnecting ends the client, and the X server then drops its grabs, which gives the key
    // back when the object goes out of scope.
    ~OtherGrab() { xcb_disconnect(c_); }
    bool held() const { return held_; }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_keycode_t code_ = 0;
    quint16 modifiers_ = 0;
    bool held_ = false;
};

class FakePortalProcess {
public:
    // Starts the fake portal with its output forwarded to the test's own, then waits until it owns
    // the portal's bus name; started() tells whether that wait succeeded.
    explicit FakePortalProcess(const QStringList& arguments = {}) {
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QStringLiteral(FAKE_PORTAL), arguments);
        started_ = waitFor([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.portal.Desktop"));
        });
    }
    // Kills the fake and then waits for its bus name to go, so a later test that starts another
    // fake, or expects no portal at all, does not find this one's name still registered.
    ~FakePortalProcess() {
        process_.kill();
        process_.waitForFinished();
        waitFor([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.freedesktop.portal.Desktop"));
        });
    }
    bool started() const { return started_; }
    // Calls a control method on the fake's own interface at /control, outside the portal API, and
    // returns the reply's first argument, or an invalid QVariant when the reply carries none.
    QVariant call(const QString& method, const QVariantList& arguments = {}) const {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                        QStringLiteral("/control"),
                                                        QStringLiteral("org.pelmora.FakePortal"), method);
        m.setArguments(arguments);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m);
        return reply.arguments().value(0);
    }

private:
    QProcess process_;
    bool started_ = false;
};

} // namespace

class TestGlobalHotkey : public QObject {
    Q_OBJECT

private slots:
    // Resets the backend override after every test function, even one that failed part-way, so a
    // portal choice made by one test never carries into the next.
    void cleanup() { GlobalHotkey::setBackendForTesting(GlobalHotkey::Backend::None); }

    // For accepted texts the portal trigger puts modifiers in the portal's names in upper case
    // (Meta and Super both become LOGO), a letter key in lower case, and named keys such as F5 or
    // Space unchanged; blanks around the text and the plus signs are dropped.
    void keyTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("portalTrigger");
        QTest::newRow("default") << QStringLiteral("Ctrl+Alt+P") << true << QStringLiteral("CTRL+ALT+p");
        QTest::newRow("any letter case")
            << QStringLiteral("ctrl+alt+p") << true << QStringLiteral("CTRL+ALT+p");
        QTest::newRow("meta and a function key")
            << QStringLiteral("Meta+F5") << true << QStringLiteral("LOGO+F5");
        QTest::newRow("shift too") << QStringLiteral("Ctrl+Shift+Space") << true
                                   << QStringLiteral("CTRL+SHIFT+Space");
        QTest::newRow("blanks around") << QStringLiteral("  Alt+1 ") << true << QStringLiteral("ALT+1");
        QTest::newRow("blanks around the plus signs")
            << QStringLiteral("Ctrl + Alt + P") << true << QStringLiteral("CTRL+ALT+p");
        QTest::newRow("super for the logo key")
            << QStringLiteral("Super+Space") << true << QStringLiteral("LOGO+Space");
        QTest::newRow("bare key") << QStringLiteral("P") << false << QString();
        QTest::newRow("shift only") << QStringLiteral("Shift+P") << false << QString();
        QTest::newRow("modifiers only") << QStringLiteral("Ctrl+Alt") << false << QString();
        QTest::newRow("no key after plus") << QStringLiteral("Ctrl+Alt+") << false << QString();
        QTest::newRow("a word") << QStringLiteral("hello") << false << QString();
        QTest::newRow("two keys") << QStringLiteral("Ctrl+A, Ctrl+B") << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("unknown name") << QStringLiteral("Ctrl+Banana") << false << QString();
    }
    // An invalid text is also passed to set(), which must fail with the parse message and leave no
    // backend, so a bad text never reaches X or the portal.
    void keyTexts() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, portalTrigger);
        QKeyCombination key;
        QCOMPARE(GlobalHotkey::parse(text, &key), valid);
        if (valid)
            QCOMPARE(platform::PortalHotkey::trigger(key), portalTrigger);
        // set() refuses the same texts, with a reason.
        if (!valid) {
            GlobalHotkey hotkey;
            QVERIFY(!hotkey.set(text));
            QVERIFY(hotkey.error().contains(QStringLiteral("not a key combination")));
            QCOMPARE(hotkey.backend(), GlobalHotkey::Backend::None);
        }
    }

    void x11GrabAndPress() {
        if (!onX())
            QSKIP("needs an X display (run under Xvfb)");
        GlobalHotkey hotkey;
        QSignalSpy pressed(&hotkey, &GlobalHotkey::activated);
        QVERIFY2(hotkey.set(QStringLiteral("Ctrl+Alt+P")), qPrintable(hotkey.error()));
        QCOMPARE(hotkey.backend(), GlobalHotkey::Backend::X11);
        QVERIFY(hotkey.isReady());
        // With Num Lock on as well: the grab covers the lock keys' states.
        for (const QString& keys :
             {QStringLiteral("ctrl+alt+p"), QStringLiteral("ctrl+alt+shift+p"), QStringLiteral("ctrl+p")}) {
            // Only the first of the three presses matches: the one with Shift added and the one
            // without Alt must not fire, which the count of exactly one shows. xdotool must exit
            // with 0 each time.
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
        }
        QTRY_COMPARE(pressed.size(), 1);
        // Pressing the hotkey with Num Lock toggled checks that the grab also covers that lock
        // state; Num Lock is toggled again afterwards so the display is left as it was.
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Num_Lock")});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+p")});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Num_Lock")});
        QTRY_COMPARE(pressed.size(), 2);
        // Released, the key is free for another client again.
        hotkey.clear();
        // Runs pending events once before a second connection asks for the same key and modifiers;
        // that grab succeeds only if clear() released this one.
        QCoreApplication::processEvents();
        OtherGrab other(0x70, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        QVERIFY(other.held());
    }

    // The program's event loop ends at Exit: the grab goes then, while the X connection is still there,
    // not in a destructor that may run after the application object is gone.
    void x11GrabEndsWithTheEventLoop() {
        if (!onX())
            QSKIP("needs an X display (run under Xvfb)");
        GlobalHotkey hotkey;
        QVERIFY2(hotkey.set(QStringLiteral("Ctrl+Alt+P")), qPrintable(hotkey.error()));
        // While the hotkey is set, another client must be refused the same grab; the temporary
        // OtherGrab disconnects at the end of the statement, so it holds nothing afterwards.
        QVERIFY(!OtherGrab(0x70, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1).held());
        // A zero-delay timer quits as soon as exec() starts the loop, so exec() returns at once
        // while hotkey is still alive; a grab that is free afterwards was therefore dropped when
        // the loop ended, not by the destructor.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(OtherGrab(0x70, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1).held());
    }

    void x11KeyHeldByAnother() {
        if (!onX())
            QSKIP("needs an X display (run under Xvfb)");
        // Another client takes the key first, so set() must fail with a message naming another
        // program and leave no backend.
        OtherGrab other(0x70, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        QVERIFY(other.held());
        GlobalHotkey hotkey;
        QVERIFY(!hotkey.set(QStringLiteral("Ctrl+Alt+P")));
        QVERIFY2(hotkey.error().contains(QStringLiteral("Another program")), qPrintable(hotkey.error()));
        QCOMPARE(hotkey.backend(), GlobalHotkey::Backend::None);
        // Nothing of it was left grabbed: another key can be had at once.
        QVERIFY2(hotkey.set(QStringLiteral("Ctrl+Alt+O")), qPrintable(hotkey.error()));
    }

    void portalBindsAndReports() {
        if (!onPrivateBus())
            QSKIP("needs a private session bus (dbus-run-session)");
        // The fake must own the portal name before set() runs; noPortal shows that set() fails
        // without it.
        FakePortalProcess portal;
        QVERIFY(portal.started());
        // Forces the portal backend even when an X display is present; cleanup() undoes this.
        GlobalHotkey::setBackendForTesting(GlobalHotkey::Backend::Portal);
        GlobalHotkey hotkey;
        QSignalSpy pressed(&hotkey, &GlobalHotkey::activated);
        QVERIFY2(hotkey.set(QStringLiteral("Ctrl+Alt+P")), qPrintable(hotkey.error()));
        QCOMPARE(hotkey.backend(), GlobalHotkey::Backend::Portal);
        // isReady() turns true only once the portal has bound the shortcut, which happens after
        // set() returns, hence the polling check.
        QTRY_VERIFY(hotkey.isReady());
        // The fake reports the trigger it was given, which must match the mapping checked in
        // keyTexts.
        QCOMPARE(portal.call(QStringLiteral("Trigger")).toString(), QStringLiteral("CTRL+ALT+p"));
        // A press of a shortcut with another id must not fire; the 100 ms wait after the real
        // press catches a late second signal from either press.
        portal.call(QStringLiteral("Press"), {QStringLiteral("other")});
        portal.call(QStringLiteral("Press"), {platform::PortalHotkey::ShortcutId});
        QTRY_COMPARE(pressed.size(), 1);
        QTest::qWait(100);
        QCOMPARE(pressed.size(), 1);
    }

    // With --refuse the fake declines the binding. set() still returns true because the refusal
    // arrives later: it is reported through failed, after which the hotkey is not ready, has no
    // backend and carries an error text.
    void portalRefuses() {
        if (!onPrivateBus())
            QSKIP("needs a private session bus (dbus-run-session)");
        FakePortalProcess portal({QStringLiteral("--refuse")});
        QVERIFY(portal.started());
        GlobalHotkey::setBackendForTesting(GlobalHotkey::Backend::Portal);
        GlobalHotkey hotkey;
        QSignalSpy failed(&hotkey, &GlobalHotkey::failed);
        QVERIFY(hotkey.set(QStringLiteral("Ctrl+Alt+P")));
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!hotkey.isReady());
        QCOMPARE(hotkey.backend(), GlobalHotkey::Backend::None);
        QVERIFY(!hotkey.error().isEmpty());
    }

    // No fake runs here, so the portal name is absent from the private bus, and set() fails at
    // once with an error that names the portal.
    void noPortal() {
        if (!onPrivateBus())
            QSKIP("needs a private session bus (dbus-run-session)");
        GlobalHotkey::setBackendForTesting(GlobalHotkey::Backend::Portal);
        GlobalHotkey hotkey;
        QVERIFY(!hotkey.set(QStringLiteral("Ctrl+Alt+P")));
        QVERIFY2(hotkey.error().contains(QStringLiteral("portal")), qPrintable(hotkey.error()));
    }
};

// QTEST_MAIN creates a GUI application, so platformName() reports the display platform that onX()
// checks.
QTEST_MAIN(TestGlobalHotkey)
#include "tst_globalhotkey.moc"
