// records window: Go (auto-login in the browser, or Open Link), Explore, the link box's drops and
// tooltip, and the auto-submit option
#include "app/Module1.h"
#include "data/DbError.h"
#include "platform/Browser.h"
#include "platform/BrowserWindow.h"
#include "platform/DoEvents.h"
#include "platform/LoginForms.h"
#include "platform/LoginSite.h"
#include "platform/Shell.h"
#include "windows/common/Forms.h"
#include "windows/common/Guarded.h"
#include "windows/common/MsgBox.h"
#include "windows/common/WindowLook.h"
#include "windows/records/Form1.h"
#include "windows/records/Form1Helpers.h"
#include "windows/records/RecordsList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

using namespace form1;
using platform::doEvents;

namespace {

const QString EnterLink = QStringLiteral("Enter or Paste a Link in the Link Box");
const QString EnterLogin = QStringLiteral("Enter or Paste User Login values");
const QString CannotAutoSubmit = QStringLiteral("Cannot AutoSubmit - ");

QString cannotOpen(const QString& target) {
    return QStringLiteral("Cannot open \"%1\": nothing on this desktop opens it.").arg(target);
}

// Lets the next events run, waiting for one (the browser's answer among them) at most a short while:
// the other windows stay responsive and the processor is not kept spinning.
void waitForEvents() {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(50);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Drops onto the link box and the pointer over it, handed to the window's handlers.
class LinkBoxEvents : public QObject {
public:
    explicit LinkBoxEvents(Form1* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const QMimeData* data = drag->mimeData();
            if (!form_->TextLink->isReadOnly() && data && (data->hasUrls() || data->hasText()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (form_->TextLink->isReadOnly() || !drop->mimeData()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            form_->TextLink_OLEDragDrop(drop->mimeData());
            return true;
        }
        case QEvent::MouseMove:
            form_->TextLink_MouseMove();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Form1* form_;
};

} // namespace

void Form1::connectLoginHandlers() {
    connect(ImageLogin, &ClickLabel::clicked, this, handlers::guarded(this, &Form1::ImageLogin_Click));
    connect(ImageGo, &ClickLabel::clicked, this, handlers::guarded(this, &Form1::ImageGo_Click));
    connect(ImageExplore, &ClickLabel::clicked, this, handlers::guarded(this, &Form1::ImageExplore_Click));
    // A value set from code runs the handler as a click does.
    connect(CheckSubmit, &QCheckBox::toggled, this, handlers::guarded(this, &Form1::CheckSubmit_Click));
    connect(Timer1, &QTimer::timeout, this, handlers::guarded(this, &Form1::Timer1_Timer));
    TextLink->setAcceptDrops(true);
    TextLink->setMouseTracking(true);
    TextLink->installEventFilter(new LinkBoxEvents(this));
}

// ---- Go

void Form1::ImageLogin_Click() {
    const QString category = ComboCategory->currentText();
    if (category == Notes)
        return;
    if (category != Accounts) {
        ImageGo_Click();
        return;
    }
    if (TextLink->text().isEmpty()) {
        MsgBox(EnterLink);
        return;
    }
    if (TextUserID->text().isEmpty() || TextPwd->text().isEmpty()) {
        MsgBox(EnterLogin);
        return;
    }
    // The window goes out of sight and is unloaded after the fill: what was typed for the record shown
    // is stored now, as leaving the box would have stored it.
    if (boxesEdited_)
        PSaveAcctFlds();
    const QString link = TextLink->text();
    // A one-time-code secret rides in the record's notes; the box may show only their start.
    QString notesAtGo = TextNotes->toPlainText();
    try {
        if (records_->makeShownCurrent())
            notesAtGo = rsAccounts()->Fields(QStringLiteral("Note")).Value().toString();
    } catch (const data::DbError&) {
        // The box's text is what there is.
    }
    // Only the page of the latest Go is filled: the one watched so far is given up.
    Timer1->stop();
    const int run = ++loginRun_;
    const QPointer<Form1> self(this);
    // The events let through meanwhile may have unloaded this window or started another Go.
    const auto givenWay = [&] { return !self || forms::find<Form1>() != self || loginRun_ != run; };
    QString error;
    qCDebug(platform::loginLog) << "Go, login" << run;
    const auto fail = [&] {
        qCDebug(platform::loginLog) << "login" << run << "failed:" << error;
        doEvents();
        MsgBox(error);
    };

    std::shared_ptr<platform::BrowserWindow> window = platform::Browser::instance().newWindow(&error);
    if (!window) {
        fail();
        return;
    }
    pIEapp = window;
    if (!window->navigate(link, &error) || !window->show(&error)) {
        fail();
        return;
    }
    hide();
    for (;;) {
        const bool busy = window->busy(&error);
        if (!error.isEmpty()) {
            fail();
            return;
        }
        if (!busy)
            break;
        waitForEvents();
        if (givenWay()) {
            qCDebug(platform::loginLog) << "login" << run << "given way while its page loaded";
            return;
        }
    }
    doEvents();
    if (givenWay()) {
        qCDebug(platform::loginLog) << "login" << run << "given way once its page was there";
        return;
    }
    if (!window->keepDocument(&error)) {
        fail();
        return;
    }
    loginWatch_ = LoginWatch();
    loginWatch_.link = QUrl::fromUserInput(link.trimmed());
    loginWatch_.agreedOrigin = platform::loginforms::originOf(loginWatch_.link);
    loginWatch_.codeSecret = platform::totp::fromNotes(notesAtGo);
    loginWatch_.stepSince.start();
    qCDebug(platform::loginLog) << "login" << run << "watches its page";
    Timer1->start();
    // The fill starts as soon as the watched document completes, without waiting for the next tick;
    // the timer stays the fallback for a load event missed.
    connect(window.get(), &platform::BrowserWindow::loaded, this,
            handlers::guarded(this, &Form1::Timer1_Timer), Qt::QueuedConnection);
    QTimer::singleShot(0, this, handlers::guarded(this, &Form1::Timer1_Timer));
}

// ---- The fill

namespace {

const QString NoLoginForm = QStringLiteral("No login form found on the page.");
const QString NothingSent = QStringLiteral("The login page did not react to the sending: nothing was sent.");
constexpr qint64 LateFormMs = 10000;
// A page complete without a login this long gets a click on its own log-in control.
constexpr qint64 OpenLoginMs = 2000;
constexpr qint64 NextStepMs = 20000;
constexpr qint64 EnabledSubmitMs = 3000;

QString refusedValue(const QString& box) {
    return QStringLiteral("The page did not take the value for its box \"%1\".").arg(box);
}

} // namespace

void Form1::loginDone() {
    qCDebug(platform::loginLog) << "login" << loginRun_ << "done";
    filling_ = false;
    Timer1->stop();
    // The browser stays on the page; this window's work is done.
    forms::unload<Form1>();
}

// False when the login is not to be filled on the page shown: the user said no (the window's work is
// done), or an encrypted link ended on a page without encryption (shown as a failure).
bool Form1::loginSiteAgreed(const QString& pageUrl) {
    const QUrl page(pageUrl);
    const QUrl& link = loginWatch_.link;
    if (link.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        page.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        filling_ = false;
        Timer1->stop();
        MsgBox(QStringLiteral("The login page %1 is not encrypted, though the link is (https). Nothing was "
                              "filled in.")
                   .arg(page.host()));
        return false;
    }
    const QString site = platform::loginsite::siteOf(page);
    if (platform::loginsite::isLinksSite(link, page) || site == loginWatch_.agreedSite)
        return true;
    const int run = loginRun_;
    const QPointer<Form1> self(this);
    const int answer = MsgBox(QStringLiteral("The login is now on %1, not on %2. Fill in your login there?")
                                  .arg(page.host(), link.host()),
                              vbYesNo + vbQuestion + vbDefaultButton2);
    if (!self || forms::find<Form1>() != self || loginRun_ != run || !Timer1->isActive())
        return false;
    if (answer == vbYes) {
        loginWatch_.agreedSite = site;
        return true;
    }
    loginDone();
    return false;
}

void Form1::Timer1_Timer() {
    using namespace platform::loginforms;
    const std::shared_ptr<platform::BrowserWindow> window = pIEapp;
    if (!window || filling_ || !Timer1->isActive())
        return;
    const Want want = loginWatch_.want;
    // A second step that never shows is given up; the first page is watched for as long as it loads.
    const auto stepOver = [&] {
        return want != Want::Login && loginWatch_.stepSince.elapsed() >= NextStepMs;
    };
    filling_ = true;
    const int run = loginRun_;
    const QPointer<Form1> self(this);
    // Unloaded by the launcher, or a new Go took over, while events ran: this fill is abandoned.
    const auto abandoned = [&] {
        if (self && forms::find<Form1>() == self && loginRun_ == run && Timer1->isActive())
            return false;
        qCDebug(platform::loginLog) << "login" << run << "abandoned:" << (self ? "" : "window gone")
                                    << (self && forms::find<Form1>() != self ? "window unloaded" : "")
                                    << (loginRun_ != run ? "another Go" : "")
                                    << (self && !Timer1->isActive() ? "timer stopped" : "");
        if (self)
            filling_ = false;
        return true;
    };
    const auto fail = [&](const QString& message) {
        qCDebug(platform::loginLog) << "login" << run << "failed:" << message;
        filling_ = false;
        Timer1->stop();
        MsgBox(message);
    };
    const auto wait = [&] {
        filling_ = false;
        if (stepOver())
            loginDone();
    };
    // The code may share the page with the password: it goes with them then.
    QString code;
    if (loginWatch_.codeSecret)
        code = platform::totp::code(*loginWatch_.codeSecret, QDateTime::currentSecsSinceEpoch());
    const Values values{TextUserID->text(), TextPwd->text(), code};
    const bool send = CheckSubmit->isChecked();
    QString error;
    Found found;
    Sent sent = Sent::NotSent;
    // Looked at, filled and sent in one call once the document is complete and of the origin agreed.
    quint64 mark = window->activity();
    if (!fill(*window, want, values, loginWatch_.agreedOrigin, send, &found, &sent, &error)) {
        // A redirect, or the next step of a login, shows a new document in the window: that one is
        // watched from now on.
        QString shown;
        if (window->isOpen() && !window->showsKeptDocument(&shown) && shown.isEmpty()) {
            if (window->keepDocument(&error)) {
                wait();
                return;
            }
        }
        fail(error);
        return;
    }
    if (found.loading) {
        wait();
        return;
    }
    if (found.kind == Kind::None) {
        filling_ = false;
        // Forms drawn after the load are looked for at each tick for a while.
        if (want != Want::Login) {
            if (stepOver())
                loginDone();
        } else if (!loginWatch_.completeSince.isValid()) {
            loginWatch_.completeSince.start();
        } else if (!loginWatch_.loginOpened && loginWatch_.completeSince.elapsed() >= OpenLoginMs) {
            // Once per Go: the login it shows (a dialog, or the page it leads to, watched as a
            // redirect is) gets its own time to appear.
            loginWatch_.loginOpened = true;
            bool clicked = false;
            if (openLogin(*window, &clicked, &error) && clicked)
                loginWatch_.completeSince.start();
        } else if (loginWatch_.completeSince.elapsed() >= LateFormMs) {
            fail(NoLoginForm);
        }
        return;
    }
    if (found.held) {
        doEvents();
        if (abandoned())
            return;
        if (!loginSiteAgreed(found.url)) {
            if (self)
                filling_ = false;
            return;
        }
        loginWatch_.agreedOrigin = originOf(QUrl(found.url));
        mark = window->activity();
        if (!fill(*window, want, values, loginWatch_.agreedOrigin, send, &found, &sent, &error)) {
            fail(error);
            return;
        }
    }
    if (!found.refused.isEmpty()) {
        fail(refusedValue(found.refused));
        return;
    }
    doEvents();
    if (abandoned())
        return;
    // A page may enable its button only once its scripts have seen the values.
    QElapsedTimer waited;
    waited.start();
    while (send && sent == Sent::Disabled && waited.elapsed() < EnabledSubmitMs) {
        waitForEvents();
        if (abandoned())
            return;
        if (!submit(*window, want, &sent, &error)) {
            fail(CannotAutoSubmit + error);
            return;
        }
    }
    // Sent only once the page did something with it: a page that ignores its form's submit or
    // the button pressed leaves the user with nothing to see otherwise.
    if (send) {
        Reaction reaction = Reaction::Nothing;
        const bool read = awaitReaction(
            *window, want, found.kind, mark, &sent,
            [&] {
                waitForEvents();
                return !abandoned();
            },
            &reaction, &error);
        if (reaction == Reaction::GivenUp)
            return;
        if (!read) {
            fail(error);
            return;
        }
        if (reaction == Reaction::Nothing) {
            fail(NothingSent);
            return;
        }
    }
    doEvents();
    if (abandoned())
        return;
    // The password comes in a next step after an identifier, in this document redrawn or the next one;
    // a one-time code after the password, where the record has its secret and it did not go with it.
    if (found.kind == Kind::Identifier ||
        (found.kind != Kind::Code && !found.withCode && loginWatch_.codeSecret)) {
        loginWatch_.want = found.kind == Kind::Identifier ? Want::Password : Want::Code;
        loginWatch_.stepSince.start();
        filling_ = false;
        return;
    }
    loginDone();
}

// ---- Open Link and Explore

void Form1::ImageGo_Click() {
    const QString link = TextLink->text();
    if (link.isEmpty()) {
        MsgBox(EnterLink);
        return;
    }
    // Nothing else on this desktop would tell the user that the link went nowhere.
    if (!platform::shell::open(link))
        MsgBox(cannotOpen(link));
    doEvents();
}

void Form1::ImageExplore_Click() {
    if (!platform::shell::open(Module1::AppPath))
        MsgBox(cannotOpen(Module1::AppPath));
}

// ---- The link box

void Form1::TextLink_OLEDragDrop(const QMimeData* data) {
    // Taken before events run: the drag's data may be gone afterwards.
    QString dropped;
    const QList<QUrl> urls = data->hasUrls() ? data->urls() : QList<QUrl>();
    if (!urls.isEmpty()) {
        const QUrl& first = urls.first();
        dropped = first.isLocalFile() ? QDir::toNativeSeparators(first.toLocalFile()) : first.toString();
    } else if (data->hasText()) {
        // Text dragged from a page, typically an address.
        dropped = data->text().trimmed();
    }
    const QPointer<Form1> self(this);
    TextLink->clear();
    doEvents();
    if (self)
        TextLink->setText(dropped);
}

void Form1::TextLink_MouseMove() {
    // A link too long for the box can be read in full.
    TextLink->setToolTip(look::plainToolTip(TextLink->text()));
}

// ---- Auto submit

void Form1::CheckSubmit_Click() {
    if (Module1::ReadOnlyMode || bAddingRec)
        return;
    // Stored in the record shown, never in whichever row the set has made current.
    try {
        if (!records_->makeShownCurrent())
            return;
        const bool checked = CheckSubmit->isChecked();
        if (rsAccounts()->Fields(QStringLiteral("pSubmit")).Value().toBool() == checked)
            return;
        records_->writeShown({{QStringLiteral("pSubmit"), checked}});
    } catch (const data::DbError&) {
        // The box keeps its new state.
    }
}
