// Every window by keyboard and screen reader: what each control is called and how it is reached, the
// Tab order, the keys of the launcher and the records window, the message boxes read out, and the
// captions whole with a large font (a second run on a screen of 144 DPI, the desktop's font 1.5 times
// as large; a third with QT_SCALE_FACTOR=2).
#include "LauncherFixture.h"
#include "windows/about/Form38.h"
#include "windows/common/Clipboard.h"
#include "windows/common/TabOrder.h"
#include "windows/formsfill/Form7.h"
#include "windows/launcher/LauncherHotkey.h"
#include "windows/records/Form1.h"
#include "windows/transfer/ImportSummary.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

QAccessibleInterface* accessible(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
}

// What a screen reader says for the control: its name, or, for a list with a text field (which is
// named by its text here), the label it is labelled by.
QString spokenName(QAccessibleInterface* iface) {
    QString name = iface->text(QAccessible::Name);
    if (name.isEmpty() || qobject_cast<QComboBox*>(iface->object())) {
        const auto labels = iface->relations(QAccessible::Label);
        if (!labels.isEmpty())
            name = labels.first().first->text(QAccessible::Name);
    }
    return name;
}

// The actions a user takes on it, apart from giving it the focus.
QStringList actions(QAccessibleInterface* iface) {
    QAccessibleActionInterface* action = iface->actionInterface();
    if (!action)
        return {};
    QStringList names = action->actionNames();
    names.removeAll(QAccessibleActionInterface::setFocusAction());
    return names;
}

void walk(QAccessibleInterface* iface, QList<QAccessibleInterface*>* into) {
    into->append(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface* child = iface->child(i); child && !child->state().invisible)
            walk(child, into);
}

// The window a test row names, shown and active as the user opens it.
QWidget* openWindow(const QString& name) {
    QWidget* window = nullptr;
    if (name == QLatin1String("launcher")) {
        LauncherHotkey::bringUpLauncher();
        window = forms::find<Form4>();
    } else if (name == QLatin1String("records")) {
        window = Form1::showAtRightEdge();
    } else if (name == QLatin1String("formsfill")) {
        window = Form7::showWindow();
    } else if (name == QLatin1String("about")) {
        window = forms::get<Form38>();
        window->show();
    } else if (name == QLatin1String("login")) {
        Form2* login = forms::get<Form2>();
        login->show();
        window = login;
    }
    if (!window)
        return nullptr;
    window->raise();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    return window;
}

// The controls Tab goes to now, in the order the window's layout puts them.
QList<QWidget*> reachable(QWidget* window) {
    QList<QWidget*> shown;
    for (QWidget* w : taborder::byLayout(window))
        if (w->isVisible() && w->isEnabled())
            shown.append(w);
    return shown;
}

// The control that has the focus, or the control it is part of (a list's text box).
QWidget* focusedControl(const QList<QWidget*>& controls) {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (controls.contains(w))
            return w;
    return QApplication::focusWidget();
}

QStringList names(const QList<QWidget*>& widgets) {
    QStringList out;
    for (const QWidget* w : widgets)
        out.append(w ? w->objectName() : QStringLiteral("(none)"));
    return out;
}

// Text a control shows, where its text can be cut.
QString shownText(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    return {};
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<ScopedDialogAnswers> answers;

private Q_SLOTS:
    // The runs with a larger font or a scaled screen really have it: Qt takes a desktop's font DPI
    // of 144 as a device pixel ratio of 1.5.
    void initTestCase() {
        if (const QByteArray ratio = qgetenv("PELMORA_TEST_PIXEL_RATIO"); !ratio.isEmpty())
            QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), ratio.toDouble());
    }

    void init() {
        folder = std::make_unique<ProgramFolder>();
        answers = std::make_unique<ScopedDialogAnswers>();
    }
    void cleanup() {
        answers.reset();
        folder.reset();
        Clipboard::dropInstance();
    }

    // (window, control): what a screen reader is told, the key that presses it, and whether Tab goes
    // there.
    void controls_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("tab");
        const int button = QAccessible::Button;
        const auto row = [](const char* window, const char* control, int role, const char* name,
                            const char* keys, bool tab) {
            QTest::addRow("%s %s", window, control)
                << QString::fromUtf8(window) << QString::fromUtf8(control) << role << QString::fromUtf8(name)
                << QString::fromUtf8(keys) << tab;
        };
        row("launcher", "Label7(1)", button, "Pelmora", "", true);
        row("launcher", "Label7(2)", button, "Forms Fill", "", true);
        row("launcher", "Label7(3)", button, "Accounts", "", true);
        row("launcher", "PictureMenuArrow(3)", button, "Accounts list", "", true);
        row("launcher", "CheckLinksSubCat", QAccessible::CheckBox, "Show Links by SubCategory", "", true);
        row("launcher", "Label7(7)", button, "Logout", "", false); // disabled without a password
        row("launcher", "Label7(8)", button, "Change Password", "", true);
        row("launcher", "Label7(10)", button, "Tools & Options", "", true);
        row("launcher", "Label7(0)", button, "About & Help", "", true);
        row("launcher", "Label7(9)", button, "Exit", "", true);
        row("launcher", "Image1", QAccessible::Graphic, "", "", false);
        row("records", "ImageAcctsEdit(0)", button, "New", "", true);
        row("records", "ImageAcctsEdit(1)", button, "Delete", "", true);
        row("records", "ImageAcctsEdit(2)", button, "Rename", "", true);
        row("records", "ImageAttach", button, "View / Link to Form Fill Set", "", true);
        row("records", "ImageLogin", button, "Go", "Ctrl+G", true);
        row("records", "ImageExplore", button,
            "Explore [Enter or Paste Links, or Drag and Drop Files or Folders into Link Text Box]", "", true);
        row("records", "ImageIcon", button, "Copy Link to Clipboard", "", true);
        row("records", "ImageUsrID", button, "Copy UserID to Clipboard", "Ctrl+Shift+U", true);
        row("records", "ImageCopyPwd", button, "Copy Pwd to Clipboard", "Ctrl+Shift+P", true);
        row("records", "ComboDescription", QAccessible::ComboBox, "Descrip", "", true);
        row("records", "TextLink", QAccessible::EditableText, "Link", "", true);
        row("records", "picToolBar", QAccessible::Pane, "", "", false);
        row("formsfill", "ImageRecEdit(0)", button, "New", "", true);
        row("formsfill", "ImageRecEdit(2)", button, "Refresh", "", true);
        row("formsfill", "ImageMenu", button, "Edit Labels List", "", true);
        row("formsfill", "ImageRename", button, "Rename", "", true);
        row("about", "LabelAboutHyperLink(2)", button, "Visit Varnholt Web / Free Downloads", "", true);
        row("about", "ImageHelp", button, "Help", "", true);
        row("login", "TextPwd", QAccessible::EditableText, "Password", "", true);
        row("login", "Image1(1)", QAccessible::Graphic, "", "", false);
    }
    void controls() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, keys);
        QFETCH(bool, tab);
        QWidget* shown = openWindow(window);
        QVERIFY2(shown, qPrintable(window));
        auto* w = shown->findChild<QWidget*>(control);
        QVERIFY2(w, qPrintable(control));
        QAccessibleInterface* iface = accessible(w);
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(spokenName(iface), name);
        if (role == QAccessible::Pane) {
            // Holds other controls, and is nothing to press itself.
            QVERIFY(!iface->state().invisible);
            QVERIFY(actions(iface).isEmpty());
        } else if (role == QAccessible::Graphic) {
            // Only decorates: not there for a screen reader, nothing to press.
            QVERIFY(iface->state().invisible);
            QVERIFY(actions(iface).isEmpty());
        } else if (role == QAccessible::Button || role == QAccessible::CheckBox) {
            QAccessibleActionInterface* action = iface->actionInterface();
            QVERIFY(action);
            const QString press = role == QAccessible::Button ? QAccessibleActionInterface::pressAction()
                                                              : QAccessibleActionInterface::toggleAction();
            QVERIFY2(action->actionNames().contains(press), qPrintable(action->actionNames().join(',')));
            QCOMPARE(action->keyBindingsForAction(press).join(','), keys);
            if (!keys.isEmpty())
                QVERIFY2(w->toolTip().contains(keys), qPrintable(w->toolTip()));
        }
        QCOMPARE(reachable(shown).contains(w), tab);
    }

    void windows_data() {
        QTest::addColumn<QString>("window");
        for (const char* name : {"launcher", "records", "formsfill", "about", "login"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }

    // Every control shown that a user can act on is focusable and has a name a screen reader says.
    void everyActingControlIsFocusableAndNamed_data() { windows_data(); }
    void everyActingControlIsFocusableAndNamed() {
        QFETCH(QString, window);
        QWidget* shown = openWindow(window);
        QVERIFY2(shown, qPrintable(window));
        QList<QAccessibleInterface*> all;
        walk(accessible(shown), &all);
        int acting = 0;
        for (QAccessibleInterface* iface : all) {
            if (iface->state().invisible || actions(iface).isEmpty() || iface->object() == shown)
                continue;
            // A part of a control (the list of an editable box) goes with the control.
            auto* w = qobject_cast<QWidget*>(iface->object());
            if (!w || !w->isVisible())
                continue;
            ++acting;
            const QString what = w->objectName() + QLatin1Char(' ') + actions(iface).join(',');
            QVERIFY2(iface->state().focusable, qPrintable(what + QStringLiteral(" is not focusable")));
            QVERIFY2(!spokenName(iface).trimmed().isEmpty(),
                     qPrintable(what + QStringLiteral(" has no name")));
        }
        QVERIFY2(acting >= 1, qPrintable(QStringLiteral("%1 controls to act on").arg(acting)));
        // And every picture that answers a click is one of them.
        for (ClickLabel* picture : shown->findChildren<ClickLabel*>()) {
            if (!picture->isVisible() || !picture->acts())
                continue;
            QAccessibleInterface* iface = accessible(picture);
            QVERIFY2(all.contains(iface), qPrintable(picture->objectName()));
            QCOMPARE(int(iface->role()), int(QAccessible::Button));
        }
    }

    // Tab goes through the window's controls as they stand, row by row, and comes back to the first;
    // Shift+Tab goes the other way.
    void tabFollowsTheLayout_data() { windows_data(); }
    void tabFollowsTheLayout() {
        QFETCH(QString, window);
        QWidget* shown = openWindow(window);
        QVERIFY2(shown, qPrintable(window));
        const QList<QWidget*> order = reachable(shown);
        QVERIFY2(order.size() >= 2, qPrintable(names(order).join(',')));
        // Rows from the top, left to right within each.
        for (qsizetype i = 1; i < order.size(); ++i) {
            const QRect a(order[i - 1]->mapTo(shown, QPoint()), order[i - 1]->size());
            const QRect b(order[i]->mapTo(shown, QPoint()), order[i]->size());
            const bool sameRow = b.center().y() < a.bottom() && a.center().y() < b.bottom();
            QVERIFY2(
                sameRow ? a.left() < b.left() : a.top() <= b.top(),
                qPrintable(order[i - 1]->objectName() + QStringLiteral(" before ") + order[i]->objectName()));
        }
        order.first()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focusedControl(order), order.first());
        QList<QWidget*> visited{order.first()};
        for (qsizetype i = 1; i <= order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(focusedControl(order));
        }
        QList<QWidget*> expected = order;
        expected.append(order.first());
        QCOMPARE(names(visited), names(expected));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusedControl(order), order.last());
    }

    // Space and Enter press a focused picture as a click does; it shows a focus mark only while it
    // has the focus.
    void spaceAndEnterPress_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("enter") << int(Qt::Key_Return);
    }
    void spaceAndEnterPress() {
        QFETCH(int, key);
        Form1* form = qobject_cast<Form1*>(openWindow(QStringLiteral("records")));
        QVERIFY(form);
        form->selectDescription(form->ComboDescription->findText(QStringLiteral("Gmail")));
        ClickLabel* copy = form->ImageUsrID;
        const QImage unfocused = copy->grab().toImage();
        copy->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(copy->hasFocus());
        QVERIFY(copy->grab().toImage() != unfocused);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(copy, Qt::Key(key));
        QCOMPARE(QGuiApplication::clipboard()->text(), form->TextUserID->text());
        QVERIFY(!form->TextUserID->text().isEmpty());
        form->TextLink->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!copy->hasFocus());
        QCOMPARE(copy->grab().toImage(), unfocused);
    }

    // The records window's keys go the way of their pictures: Go, the user ID, the password as a
    // secret; Esc closes as the close box does, with what was typed stored.
    void recordsKeys_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("effect");
        QTest::newRow("go") << QKeySequence(Qt::CTRL | Qt::Key_G) << "go";
        QTest::newRow("copy user id") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U) << "user id";
        QTest::newRow("copy password") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P) << "password";
        QTest::newRow("escape") << QKeySequence(Qt::Key_Escape) << "close";
    }
    void recordsKeys() {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, effect);
        Form1* form = qobject_cast<Form1*>(openWindow(QStringLiteral("records")));
        QVERIFY(form);
        form->selectDescription(form->ComboDescription->findText(QStringLiteral("Gmail")));
        QCOMPARE(form->TextUserID->text(), QStringLiteral("YourID"));
        QGuiApplication::clipboard()->clear();
        form->TextNotes->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(form->TextNotes->hasFocus());
        if (effect == QLatin1String("go")) {
            // Go on an account without a link says so: the key went the way of the picture.
            form->TextLink->clear();
            answers->setNextAnswer(vbOK);
        } else if (effect == QLatin1String("close")) {
            form->TextUserID->setText(QStringLiteral("typed before Esc"));
        }
        const QPointer<Form1> kept(form);
        QTest::keySequence(QApplication::focusWidget(), keys);
        if (effect == QLatin1String("go")) {
            QCOMPARE(answers->shown().size(), 1);
            QVERIFY2(answers->shown().first().text.contains(QStringLiteral("Link")),
                     qPrintable(answers->shown().first().text));
        } else if (effect == QLatin1String("user id")) {
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("YourID"));
            QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(Clipboard::SecretHintFormat));
        } else if (effect == QLatin1String("password")) {
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("YourPwd"));
            QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(Clipboard::SecretHintFormat));
        } else {
            QTRY_VERIFY(!forms::isLoaded<Form1>());
            data::Connection cn;
            cn.Open(Module1::connectionString());
            data::Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            rs.Find(QStringLiteral("Description Like '*Gmail*'"));
            QCOMPARE(rs.Fields(QStringLiteral("UserID")).Value().toString(),
                     QStringLiteral("typed before Esc"));
        }
        if (effect != QLatin1String("close"))
            QVERIFY(kept && kept->isVisible());
    }

    // The launcher from the keyboard: its key brings it up with the first item focused; Up and Down go
    // from item to item over those that cannot be chosen; Enter runs the item; Esc closes it.
    void launcherByKeys() {
        LauncherHotkey::bringUpLauncher();
        Form4* launcher = forms::find<Form4>();
        QVERIFY(launcher && launcher->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(launcher));
        QTRY_COMPARE(QApplication::focusWidget(), launcher->Label7[1]);
        const QList<int> down = {2, 3, 4, 5, 8, 10, 0, 9, 1}; // 7 (Login) is disabled without a password
        for (int index : down) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), launcher->Label7[index]);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), launcher->Label7[9]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!launcher->isVisible());

        // Another program's window has the focus when the key is pressed again (the offscreen platform
        // would otherwise take the launcher for active still).
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        LauncherHotkey::bringUpLauncher();
        QVERIFY(QTest::qWaitForWindowActive(launcher));
        QTRY_COMPARE(QApplication::focusWidget(), launcher->Label7[1]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(forms::isLoaded<Form1>() && forms::find<Form1>()->isVisible());
        QVERIFY(!launcher->isVisible());
    }

    // Logged out, the key brings the launcher up with Login focused.
    void launcherByKeysLoggedOut() {
        folder->setOption(QStringLiteral("Options2"), QStringLiteral("secret"));
        LauncherHotkey::bringUpLauncher();
        Form4* launcher = forms::find<Form4>();
        QVERIFY(launcher && launcher->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), launcher->Label7[7]);
        QCOMPARE(launcher->Label7[7]->text(), QStringLiteral("Login"));
    }

    // Alt+T and the menu key open the Tools menu under its item, wherever the focus is.
    void toolsMenuByKey_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("alt+t") << QKeySequence(Qt::ALT | Qt::Key_T);
        QTest::newRow("menu") << QKeySequence(Qt::Key_Menu);
    }
    void toolsMenuByKey() {
        QFETCH(QKeySequence, keys);
        LauncherHotkey::bringUpLauncher();
        Form4* launcher = forms::find<Form4>();
        QVERIFY(QTest::qWaitForWindowActive(launcher));
        QWidget* opened = nullptr;
        QPoint at;
        QTimer::singleShot(100, launcher, [&] {
            opened = QApplication::activePopupWidget();
            if (opened) {
                at = opened->pos();
                opened->close();
            }
        });
        QTest::keySequence(QApplication::focusWidget(), keys);
        QTRY_VERIFY(opened);
        QCOMPARE(opened, launcher->mFile);
        // Under its item (moved up and left as far as the screen asks), not at the pointer.
        const QPoint item = launcher->Label7[10]->mapToGlobal(QPoint(0, launcher->Label7[10]->height()));
        const QRect screen = launcher->screen()->geometry();
        QCOMPARE(at.x(), qMin(item.x(), screen.right() + 1 - launcher->mFile->width()));
        QCOMPARE(at.y(), qMin(item.y(), screen.bottom() + 1 - launcher->mFile->height()));
    }

    // Tools "Launcher Hotkey…" keeps its key beside the search window's (Options9): a key, Off, or
    // nothing on Cancel; text that is no key combination changes nothing.
    void launcherHotkeySetting_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("key") << "ctrl+alt+l"
                             << "Ctrl+Alt+L" << false;
        QTest::newRow("off") << "OFF"
                             << "Off" << false;
        QTest::newRow("cancel") << QString() << QString() << false;
        QTest::newRow("a word") << "launcher" << QString() << true;
    }
    void launcherHotkeySetting() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        QStringList told;
        Form4::launcherHotkeyChanged = [&told](const QString& setting) { told << setting; };
        Form4* launcher = forms::get<Form4>();
        const int tools = launcher->mFile->actions().indexOf(launcher->mHotkey);
        QCOMPARE(launcher->mFile->actions().value(tools + 1), launcher->mLauncherHotkey);
        QCOMPARE(launcher->mLauncherHotkey->text(), QStringLiteral("Launcher Hotkey\u2026"));
        answers->setNextInput(typed);
        if (refused)
            answers->setNextAnswer(vbOK);
        launcher->mLauncherHotkey->trigger();
        QCOMPARE(folder->option(QStringLiteral("Options9")).toString(), stored);
        QCOMPARE(folder->option(QStringLiteral("Options8")).toString(), QString());
        QCOMPARE(told, stored.isEmpty() ? QStringList() : QStringList{stored});
        QCOMPARE(answers->shown().first().defaultText, QStringLiteral("Ctrl+Alt+O"));
        Form4::launcherHotkeyChanged = {};
    }

    // The key as stored is the one taken; Off takes none; one that cannot be had is told once.
    void launcherHotkeyTaken() {
        platform::GlobalHotkey::setBackendForTesting(platform::GlobalHotkey::Backend::None);
        LauncherHotkey hotkey;
        folder->setOption(QStringLiteral("Options9"), QStringLiteral("Off"));
        hotkey.start();
        QVERIFY(answers->shown().isEmpty());
        QVERIFY(!hotkey.hotkey()->isReady());
        folder->setOption(QStringLiteral("Options9"), QStringLiteral("Ctrl+Banana"));
        answers->setNextAnswer(vbOK);
        hotkey.start();
        QCOMPARE(answers->shown().size(), 1);
        QVERIFY(answers->shown().first().text.contains(QStringLiteral("for the launcher")));
        QVERIFY(answers->shown().first().text.contains(QStringLiteral("Launcher Hotkey\u2026")));
        // The menu item comes back to it.
        QVERIFY(bool(Form4::launcherHotkeyChanged));
    }

    // A message or question is read out as it shows: an alert (or dialog) named by its title, with its
    // text as the description.
    void messagesAreReadOut_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("text");
        QTest::newRow("message") << int(vbOKOnly | vbInformation) << "The file was saved.";
        QTest::newRow("question") << int(vbYesNo | vbQuestion) << "Delete the record?";
    }
    void messagesAreReadOut() {
        QFETCH(int, buttons);
        QFETCH(QString, text);
        DialogAnswers::setTestMode(false);
        int role = -1;
        QString name;
        QString description;
        QTimer::singleShot(200, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QAccessibleInterface* iface = accessible(box);
                role = iface->role();
                name = iface->text(QAccessible::Name);
                description = iface->text(QAccessible::Description);
                box->reject();
            }
        });
        MsgBox(text, buttons);
        DialogAnswers::setTestMode(std::nullopt);
        QCOMPARE(role, int(QAccessible::AlertMessage));
        QCOMPARE(name, ProgramTitle);
        QCOMPARE(description, text);
    }

    // A box that asks for text says what it asks as its description; the import's summary, a question,
    // says its summary.
    void questionsAreReadOut() {
        DialogAnswers::setTestMode(false);
        QString description;
        int role = -1;
        QTimer::singleShot(200, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                QAccessibleInterface* iface = accessible(dialog);
                role = iface->role();
                description = iface->text(QAccessible::Description);
                dialog->reject();
            }
        });
        InputBox(QStringLiteral("Plese Enter Description"));
        DialogAnswers::setTestMode(std::nullopt);
        QCOMPARE(role, int(QAccessible::Dialog));
        QCOMPARE(description, QStringLiteral("Plese Enter Description"));

        ImportSummary summary(QStringLiteral("CSV"), {{QStringLiteral("Accounts"), 2}}, 1, {}, {});
        QAccessibleInterface* iface = accessible(&summary);
        QCOMPARE(int(iface->role()), int(QAccessible::Dialog));
        QCOMPARE(iface->text(QAccessible::Description), summary.LabelSummary->text());
        QVERIFY(
            iface->text(QAccessible::Description).contains(QStringLiteral("skip them, or add them anyway?")));
    }

    // Also with the desktop's font scaled (the run on a screen of 144 DPI) or the whole screen scaled
    // (the run with QT_SCALE_FACTOR=2), no caption is cut and no two captions overlap.
    void captionsFit_data() { windows_data(); }
    void captionsFit() {
        QFETCH(QString, window);
        QWidget* shown = openWindow(window);
        QVERIFY2(shown, qPrintable(window));
        QList<QPair<QWidget*, QRect>> captions; // and where their text stands in the window
        for (QWidget* w : shown->findChildren<QWidget*>()) {
            const QString text = shownText(w);
            if (!w->isVisible() || text.trimmed().isEmpty())
                continue;
            QSize needed = w->sizeHint();
            QRect room = w->rect();
            QRect inked = w->rect();
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                // Its caption and icon within the button's margins (its size hint has a least width
                // of the style's, not of its text).
                const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
                needed = QSize(button->fontMetrics().horizontalAdvance(text) + icon +
                                   button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button),
                               button->fontMetrics().height());
            } else if (auto* label = qobject_cast<QLabel*>(w)) {
                // The text itself, where the label's alignment puts it.
                room = label->contentsRect();
                const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
                needed = label->fontMetrics().boundingRect(room, flags, text).size();
                inked = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                            needed.boundedTo(room.size()), room);
            }
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                     qPrintable(QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
                                    .arg(w->objectName(), text)
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(room.width())
                                    .arg(room.height())));
            const QRect inWindow(w->mapTo(shown, inked.topLeft()), inked.size());
            QVERIFY2(shown->rect().contains(inWindow),
                     qPrintable(w->objectName() + QStringLiteral(" leaves the window")));
            captions.append({w, inWindow});
        }
        for (qsizetype i = 0; i < captions.size(); ++i)
            for (qsizetype j = i + 1; j < captions.size(); ++j) {
                QWidget* a = captions[i].first;
                QWidget* b = captions[j].first;
                // A caption inside another (a label on a panel) is not an overlap, nor is a caption's
                // shadow, the same text drawn under it.
                if (a->isAncestorOf(b) || b->isAncestorOf(a) || shownText(a) == shownText(b))
                    continue;
                QVERIFY2(!captions[i].second.intersects(captions[j].second),
                         qPrintable(a->objectName() + QStringLiteral(" overlaps ") + b->objectName()));
            }
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
