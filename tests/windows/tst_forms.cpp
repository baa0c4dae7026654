/*
 * Tests the forms registry, which creates one window per class on first reference and drives its
 * load, query-unload, unload and activate steps. The windows report each step into the global
 * Steps record. Switches read from that record make QueryUnload or Unload cancel, so one data
 * table covers unloading by code and by the close box. init resets the record, and cleanup drops
 * every form and checks the registry is empty, so each test starts with nothing loaded. Unloading
 * defers deletion to the event loop, and the tests flush DeferredDelete events to observe it.
 */
#include "windows/common/Forms.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

namespace {
// What the window system delivers for a click on the close box: a spontaneous close event, after
// which Qt hides the window if the event was accepted.
void pressCloseBox(QWidget* w) {
    QCloseEvent e;
    // Marking the close event spontaneous is what lets the form tell it from an unload by code;
    // the close-box rows expect the vbFormControlMenu mode.
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(w, &e); // sendEvent would clear the spontaneous flag
    if (e.isAccepted())
        w->hide();
}

// Shared by the windows and the tests. The steps write the counters and the last unload mode; a
// test sets the bool switches before it acts. order collects unload steps of both windows
// together.
struct Steps {
    int loads = 0;
    int queryUnloads = 0;
    int unloads = 0;
    int activations = 0;
    // Stays -1 until a QueryUnload runs, so a row expecting a mode fails if none ran.
    int lastMode = -1;
    bool loadFoundItself = false;
    bool cancelQuery = false;
    bool cancelUnload = false;
    bool hideOnCancel = false;
    bool unloadAgainFromUnload = false;
    QStringList order; // unload steps of all windows, in the order they ran
};
Steps steps;
} // namespace

class Window1 : public Form {
    Q_OBJECT

public:
    Window1() {
        resize(200, 120);
        CmdOK = new QPushButton(QStringLiteral("OK"), this);
        CmdOK->setObjectName(QStringLiteral("CmdOK"));
        Timer1 = new QTimer(this);
        Timer1->setObjectName(QStringLiteral("Timer1"));
        Timer1->setInterval(1000);
    }
    QPushButton* CmdOK;
    QTimer* Timer1;

protected:
    void Form_Load() override {
        ++steps.loads;
        // The registry must already hold this window while its load step runs.
        steps.loadFoundItself = forms::get<Window1>() == this;
        // Started on load so the unload tests can check that a window that is gone no longer
        // ticks.
        Timer1->start();
    }
    void Form_QueryUnload(bool& cancel, UnloadMode mode) override {
        ++steps.queryUnloads;
        steps.lastMode = mode;
        steps.order << QStringLiteral("Window1 QueryUnload");
        cancel = steps.cancelQuery;
    }
    void Form_Unload(bool& cancel) override {
        ++steps.unloads;
        steps.order << QStringLiteral("Window1 Unload");
        // A second unload of the same window, asked from inside its own Unload step, must return
        // false and run no steps again; the test then counts one QueryUnload and one Unload.
        if (steps.unloadAgainFromUnload)
            QVERIFY(!forms::unload<Window1>());
        cancel = steps.cancelUnload;
        // Cancelling keeps the window loaded; hiding as well gives a loaded but invisible window.
        if (cancel && steps.hideOnCancel)
            hide();
    }
    void Form_Activate() override { ++steps.activations; }
};

// A second window whose unload always goes through.
class Window2 : public Form {
    Q_OBJECT

protected:
    void Form_Unload(bool& cancel) override {
        Q_UNUSED(cancel);
        steps.order << QStringLiteral("Window2 Unload");
    }
};

// A window whose load step fails until told otherwise, as a window whose database does not open.
class FailingLoad : public Form {
    Q_OBJECT

public:
    // Shared by all instances; failedLoadDropsTheWindow sets it to true, then false, to get a
    // failed load and then a good one.
    static inline bool fail = true;

protected:
    void Form_Load() override {
        ++steps.loads;
        // The exception escapes from forms::get to the caller.
        if (fail)
            throw std::runtime_error("cannot load");
    }
};

class TestForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { steps = Steps(); }
    void cleanup() {
        forms::dropAll();
        QVERIFY(forms::loaded().isEmpty());
    }

    void createdOnceAndLoadedOnce() {
        // find never creates a window. get creates and loads one on the first call and returns the
        // same object after that.
        QVERIFY(!forms::isLoaded<Window1>());
        QCOMPARE(forms::find<Window1>(), nullptr);
        Window1* first = forms::get<Window1>();
        QVERIFY(forms::isLoaded<Window1>());
        QCOMPARE(forms::get<Window1>(), first);
        QCOMPARE(forms::find<Window1>(), first);
        QCOMPARE(steps.loads, 1);
        QVERIFY(steps.loadFoundItself);
        // The registry names the object after its class.
        QCOMPARE(first->objectName(), QStringLiteral("Window1"));
        QVERIFY(!first->isVisible()); // loading does not show
    }

    void unloadedWindowComesBackNew() {
        QPointer<Window1> first = forms::get<Window1>();
        QVERIFY(forms::unload<Window1>());
        QVERIFY(!forms::isLoaded<Window1>());
        // The unloaded window is deleted only when deferred deletes are processed; the next get
        // then builds and loads a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        Window1* second = forms::get<Window1>();
        QVERIFY(second);
        QCOMPARE(steps.loads, 2);
    }

    void unload_data() {
        // Columns: how unloading starts, the two cancel switches, and whether Unload also hides.
        // Then come the expected results: gone from the registry, still visible, Unload steps run,
        // and the mode QueryUnload saw. The steps count is 0 when QueryUnload cancels, because
        // Unload is then skipped.
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("cancelQuery");
        QTest::addColumn<bool>("cancelUnload");
        QTest::addColumn<bool>("hideOnCancel");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("visibleAfter");
        QTest::addColumn<int>("unloadSteps");
        QTest::addColumn<int>("mode");
        QTest::newRow("code") << false << false << false << false << true << false << 1
                              << int(Form::vbFormCode);
        QTest::newRow("code, QueryUnload cancels")
            << false << true << false << false << false << true << 0 << int(Form::vbFormCode);
        QTest::newRow("code, Unload cancels")
            << false << false << true << false << false << true << 1 << int(Form::vbFormCode);
        QTest::newRow("code, Unload cancels and hides")
            << false << false << true << true << false << false << 1 << int(Form::vbFormCode);
        QTest::newRow("close box") << true << false << false << false << true << false << 1
                                   << int(Form::vbFormControlMenu);
        QTest::newRow("close box, QueryUnload cancels")
            << true << true << false << false << false << true << 0 << int(Form::vbFormControlMenu);
        QTest::newRow("close box, Unload cancels and hides")
            << true << false << true << true << false << false << 1 << int(Form::vbFormControlMenu);
    }
    void unload() {
        QFETCH(bool, closeBox);
        QFETCH(bool, cancelQuery);
        QFETCH(bool, cancelUnload);
        QFETCH(bool, hideOnCancel);
        QFETCH(bool, gone);
        QFETCH(bool, visibleAfter);
        QFETCH(int, unloadSteps);
        QFETCH(int, mode);
        steps.cancelQuery = cancelQuery;
        steps.cancelUnload = cancelUnload;
        steps.hideOnCancel = hideOnCancel;

        QPointer<Window1> w = forms::get<Window1>();
        QPointer<QTimer> timer = w->Timer1;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        // The close-box path returns nothing, so only unloading by code is checked against gone.
        if (closeBox)
            pressCloseBox(w);
        else
            QCOMPARE(forms::unload<Window1>(), gone);

        QCOMPARE(steps.queryUnloads, 1);
        QCOMPARE(steps.unloads, unloadSteps);
        QCOMPARE(steps.lastMode, mode);
        QCOMPARE(forms::isLoaded<Window1>(), !gone);
        QVERIFY(w); // deletion waits for the event loop
        QCOMPARE(w->isVisible(), visibleAfter);
        if (gone)
            QVERIFY(!timer->isActive()); // no tick may reach a window that is gone

        // Only a window that is gone gets deleted. A kept one is returned again by get without a
        // second load.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.isNull(), gone);
        if (!gone)
            QCOMPARE(forms::get<Window1>(), w.data());
        QCOMPARE(steps.loads, 1);
    }

    void unloadOfAWindowNotLoadedCreatesNothing() {
        // Unloading a class that was never loaded returns true and neither creates nor loads a
        // window.
        QVERIFY(forms::unload<Window1>());
        QCOMPARE(steps.loads, 0);
        QCOMPARE(steps.queryUnloads, 0);
        QVERIFY(forms::loaded().isEmpty());
    }

    void unloadAskedAgainFromItsOwnUnloadStep() {
        steps.unloadAgainFromUnload = true;
        forms::get<Window1>();
        QVERIFY(forms::unload<Window1>());
        QCOMPARE(steps.queryUnloads, 1);
        QCOMPARE(steps.unloads, 1);
        QVERIFY(!forms::isLoaded<Window1>());
    }

    void dropRunsNoSteps() {
        QPointer<Window1> w = forms::get<Window1>();
        w->show();
        // drop hides and forgets the window without running QueryUnload or Unload. The object is
        // deleted later, and the next get loads a new one.
        forms::drop<Window1>();
        QVERIFY(!forms::isLoaded<Window1>());
        QVERIFY(!w->isVisible());
        QCOMPARE(steps.queryUnloads, 0);
        QCOMPARE(steps.unloads, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        QVERIFY(forms::get<Window1>() != nullptr);
        QCOMPARE(steps.loads, 2);
    }

    void unloadAllGoesBackwardsAndKeepsWhatCancels() {
        steps.cancelQuery = true;
        forms::get<Window1>();
        forms::get<Window2>();
        QCOMPARE(forms::loaded().size(), 2);
        // Windows unload in reverse order of loading, so Window2 goes first. Then Window1 cancels
        // in QueryUnload, so unloadAll returns false and Window1 stays. Window2 has no QueryUnload
        // of its own to log.
        QVERIFY(!forms::unloadAll());
        QCOMPARE(steps.order,
                 QStringList({QStringLiteral("Window2 Unload"), QStringLiteral("Window1 QueryUnload")}));
        QVERIFY(forms::isLoaded<Window1>());
        QVERIFY(!forms::isLoaded<Window2>());
    }

    void dropAllDeletesAtOnce() {
        QPointer<Window1> a = forms::get<Window1>();
        QPointer<Window2> b = forms::get<Window2>();
        // Unlike drop, dropAll deletes at once: the pointers are null without processing events,
        // and no unload step runs.
        forms::dropAll();
        QVERIFY(a.isNull());
        QVERIFY(b.isNull());
        QCOMPARE(steps.unloads, 0);
        QVERIFY(steps.order.isEmpty());
    }

    // A window whose load failed is forgotten, never left registered half-loaded; the error reaches
    // the caller, and the next reference makes and loads a new window.
    void failedLoadDropsTheWindow() {
        FailingLoad::fail = true;
        // The load error propagates from get. The half-made window is removed from every lookup:
        // by class, by name and in loaded().
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, forms::get<FailingLoad>());
        QVERIFY(!forms::isLoaded<FailingLoad>());
        QVERIFY(forms::loaded().isEmpty());
        QVERIFY(!forms::named(QStringLiteral("FailingLoad")));
        FailingLoad::fail = false;
        FailingLoad* second = forms::get<FailingLoad>();
        QVERIFY(second);
        QCOMPARE(forms::find<FailingLoad>(), second);
        // Two loads: the failed one and the new window made by the second get.
        QCOMPARE(steps.loads, 2);
    }

    void activateStepRunsWhenTheWindowBecomesActive() {
        Window1* w = forms::get<Window1>();
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Showing and activating the window runs Form_Activate exactly once.
        QCOMPARE(steps.activations, 1);
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
