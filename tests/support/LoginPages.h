// Login pages of today's kinds and what a login on each must send: one table for the browser layer
// and for Go in the records window.
#pragma once

#include "platform/BrowserWindow.h"
#include "platform/LoginForms.h"
#include "platform/Totp.h"
#include "support/LocalHttpServer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>

namespace loginpages {

using Fields = QList<QPair<QString, QString>>;
// Each request the server must receive, in order: its path and its form fields.
using Posts = QList<QPair<QByteArray, Fields>>;

inline const QByteArray LoginForm = R"(<form action="/session" method="post"><input type="text" name="user">
    <input type="password" name="pass"><input type="submit" name="submit" value="Log in"></form>)";
inline const QByteArray SearchForm =
    R"(<form action="/search" method="post"><input type="text" name="q"><input type="submit"></form>)";
// A form posting into this frame leaves the page on the screen, so its boxes can be read afterwards.
inline const QByteArray Sink = R"(<iframe name="sink"></iframe>)";

inline QByteArray page(const QByteArray& body) {
    return "<html><body>" + body + "</body></html>";
}

// Sends the named boxes' values from a script, as pages that keep no form do.
inline QByteArray scriptPost(const QByteArray& path, const QByteArray& fields) {
    return "fetch('" + path + "', {method: 'POST', body: new URLSearchParams(" + fields + ")});";
}

// The pages the steps of the pages below lead to, and the pages they hold in frames; otherHost is an
// address of the server under another origin.
inline void serveStepPages(LocalHttpServer& server) {
    server.page("/id-step", page(R"(<form action="/pw-step" method="post">
        <input type="password" name="password" autocomplete="current-password">
        <button type="submit">Sign in</button></form>)"));
    server.page("/id-step2", page(R"(<form action="/pw-step2" method="post">
        <input type="password" name="password"><button type="submit">Next</button></form>)"));
    // The code's boxes have no names: the page's script joins them into one field.
    server.page("/pw-step2", page(R"(<form action="/otp-step" method="post" id="f"><div class="digits">
        <input type="text" inputmode="numeric" maxlength="1"><input type="text" inputmode="numeric" maxlength="1">
        <input type="text" inputmode="numeric" maxlength="1"><input type="text" inputmode="numeric" maxlength="1">
        <input type="text" inputmode="numeric" maxlength="1"><input type="text" inputmode="numeric" maxlength="1">
        </div><input type="hidden" name="otp"><button type="submit">Verify</button></form><script>
        document.getElementById('f').addEventListener('submit', () => {
            document.querySelector('[name=otp]').value =
                Array.from(document.querySelectorAll('.digits input'), e => e.value).join('');
        });
        </script>)"));
    // The page a log-in link leads to.
    server.page("/signin-page", page(LoginForm));
    // Every box this page's login holds tells the server at once: it must never get a value.
    server.page("/frame-login", page(LoginForm + R"(<script>
        for (const e of document.querySelectorAll('input'))
            e.addEventListener('input', () => fetch('/leak', {method: 'POST', body: 'x=' + e.name}));
        </script>)"));
}

// The notes of the account whose login ends with a one-time code, and the stand-in for that code in
// what a page must send.
inline const QByteArray CodeNotes = "Recovery codes are in the drawer.\n"
                                    "otpauth://totp/Example:u1?secret=JBSWY3DPEHPK3PXP&issuer=Example\n";
inline const QString CodeValue = QStringLiteral("{code}");

// True when value is the code of CodeNotes now or in the period just ended (a login that straddles
// the change of code).
inline bool isCurrentCode(const QString& value) {
    const std::optional<platform::totp::Secret> secret =
        platform::totp::fromNotes(QString::fromUtf8(CodeNotes));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return secret && !value.isEmpty() &&
           (value == platform::totp::code(*secret, now) ||
            value == platform::totp::code(*secret, now - secret->period));
}

// Fields with a current code put back to its stand-in, so they compare with a table row.
inline Fields withCodeStandIn(Fields fields) {
    for (auto& field : fields)
        if (isCurrentCode(field.second))
            field.second = CodeValue;
    return fields;
}

// The fill runs with user ID "u1" and password "p1" (and the code of CodeNotes), then the submit.
struct LoginPage {
    const char* name;
    QByteArray html;                 // the body; "{other}" stands for the server under another origin
    platform::loginforms::Kind kind; // what a look at the complete page finds (first step)
    Posts posts;                     // what the server receives, all steps
    Fields inputs;                   // what the page's boxes hold at the end, where the page stays
    QByteArray notes = {};           // the account's notes
};

// One field.
inline Fields field(const QString& name, const QString& value) {
    return Fields{{name, value}};
}

inline QList<LoginPage> loginPages() {
    using platform::loginforms::Kind;
    const Fields login{{"user", "u1"}, {"pass", "p1"}};
    const Fields clicked{{"user", "u1"}, {"pass", "p1"}, {"submit", "Log in"}};
    QByteArray framed = LoginForm;
    framed.replace('"', "&quot;");
    return {
        {"search form before the login form",
         SearchForm + LoginForm,
         Kind::Login,
         {{"/session", clicked}},
         {}},
        {"search form after the login form",
         LoginForm + SearchForm,
         Kind::Login,
         {{"/session", clicked}},
         {}},
        {"search, newsletter and forgotten password beside the login",
         R"(<form role="search" action="/search" method="post"><input type="text" name="q"><button>Go</button></form>
            <form action="/newsletter" method="post"><input type="email" name="email" placeholder="Your e-mail">
            <button>Subscribe</button></form>
            <form action="/session" method="post" target="sink"><input type="text" name="user">
            <input type="password" name="pass"><button>Sign in</button></form>
            <form action="/forgot" method="post"><input type="email" name="email"><button>Send a reset link</button></form>)" +
             Sink,
         Kind::Login,
         {{"/session", login}},
         {{"q", ""}, {"email", ""}, {"user", "u1"}, {"pass", "p1"}, {"email", ""}}},
        {"sign-up form beside the login",
         R"(<form action="/join" method="post"><input type="email" name="mail"><input type="password" name="a">
            <input type="password" name="b"><button>Create account</button></form>
            <form action="/session" method="post" target="sink"><input type="text" name="user">
            <input type="password" name="pass"><button>Log in</button></form>)" +
             Sink,
         Kind::Login,
         {{"/session", login}},
         {{"mail", ""}, {"a", ""}, {"b", ""}, {"user", "u1"}, {"pass", "p1"}}},
        {"sign-up form alone: password and its confirmation",
         R"(<form action="/join" method="post"><input type="email" name="mail">
            <input type="password" name="a"><input type="password" name="b"><input type="hidden" name="h" value="x">
            <button type="submit">Join</button></form>)",
         Kind::None,
         {},
         {{"mail", ""}, {"a", ""}, {"b", ""}, {"h", "x"}}},
        {"no password anywhere", SearchForm, Kind::None, {}, field("q", "")},
        // The page's script keeps its own copy of what was typed and enables its button a moment later.
        {"script-kept state",
         R"(<form id="f"><input type="text" name="user" autocomplete="username"><input type="password" name="pass">
            <button type="submit" id="go" disabled>Sign in</button></form><script>
            const state = {user: '', pass: ''};
            const f = document.getElementById('f');
            for (const n of ['user', 'pass'])
                f.querySelector('[name=' + n + ']').addEventListener('input', e => {
                    state[n] = e.target.value;
                    setTimeout(() => { document.getElementById('go').disabled = !(state.user && state.pass); }, 200);
                });
            f.addEventListener('submit', e => { e.preventDefault(); )" +
             scriptPost("/api/session", "state") + R"( });
            </script>)",
         Kind::Login,
         {{"/api/session", login}},
         login},
        {"open shadow root",
         R"(<login-box></login-box><script>
            customElements.define('login-box', class extends HTMLElement {
                constructor() {
                    super();
                    this.attachShadow({mode: 'open'}).innerHTML = '<form action="/session" method="post">'
                        + '<input type="text" name="user" autocomplete="username"><input type="password" name="pass"><button>Log in</button></form>';
                }
            });
            </script>)",
         Kind::Login,
         {{"/session", login}},
         {}},
        {"login form in a same-origin frame",
         "<iframe srcdoc=\"" + framed + "\"></iframe>",
         Kind::Login,
         {{"/session", clicked}},
         {}},
        {"login form only in a frame of another origin",
         R"(<iframe src="{other}/frame-login"></iframe>)",
         Kind::None,
         {},
         {}},
        {"form drawn 2 s after load",
         R"(<p>Loading</p><script>setTimeout(() => document.body.insertAdjacentHTML('beforeend', ')" +
             QByteArray(LoginForm).replace('\n', ' ') + R"('), 2000);</script>)",
         Kind::Login,
         {{"/session", clicked}},
         {}},
        {"no form, a div role=button",
         R"(<div class="login"><input type="text" id="user" name="user"><input type="password" id="pass" name="pass">
            <div role="button" id="btn">Log in</div></div><script>
            const value = id => document.getElementById(id).value;
            document.getElementById('btn').addEventListener('click', () => { )" +
             scriptPost("/api/session", "{user: value('user'), pass: value('pass')}") + R"( });
            </script>)",
         Kind::Login,
         {{"/api/session", login}},
         login},
        {"form with no button: sent as Enter would send it",
         R"(<form action="/session" method="post"><input type="text" name="user"><input type="password" name="pass"></form>)",
         Kind::Login,
         {{"/session", login}},
         {}},
        // Only a key the user could have pressed counts here: a script's own event is not trusted.
        {"no form and no button: Enter",
         R"(<div><input type="email" name="login"><input type="password" name="pw"></div><script>
            const value = n => document.querySelector('[name=' + n + ']').value;
            document.addEventListener('keydown', e => { if (e.key === 'Enter' && e.isTrusted) { )" +
             scriptPost("/api/session", "{login: value('login'), pw: value('pw')}") + R"( } });
            </script>)",
         Kind::Login,
         {{"/api/session", {{"login", "u1"}, {"pw", "p1"}}}},
         {{"login", "u1"}, {"pw", "p1"}}},
        {"identifier first, then a password page",
         R"(<form action="/id-step" method="post"><input type="text" name="identifier" autocomplete="username">
            <input type="search" name="q" placeholder="Search the help"><button type="submit">Next</button></form>)",
         Kind::Identifier,
         {{"/id-step", {{"identifier", "u1"}, {"q", ""}}}, {"/pw-step", field("password", "p1")}},
         {}},
        {"identifier, password, then six one-digit boxes",
         R"(<form action="/id-step2" method="post"><input type="text" name="username">
            <button type="submit">Continue</button></form>)",
         Kind::Identifier,
         {{"/id-step2", field("username", "u1")},
          {"/pw-step2", field("password", "p1")},
          {"/otp-step", field("otp", CodeValue)}},
         {},
         CodeNotes},
        // The page asks its server about the user before it shows the password box and its button.
        {"identifier, then the password box on the same page",
         R"(<form action="/session" method="post"><input type="text" name="email" id="email" autocomplete="username">
            <div id="pw" hidden><input type="password" name="pass" autocomplete="current-password"></div>
            <button type="button" id="next">Next</button><button type="submit" id="go" hidden>Sign in</button></form>
            <script>
            const byId = id => document.getElementById(id);
            byId('next').addEventListener('click', () => {
                fetch('/api/lookup', {method: 'POST', body: new URLSearchParams({email: byId('email').value})})
                    .then(() => { byId('pw').hidden = false; byId('go').hidden = false; byId('next').hidden = true; });
            });
            </script>)",
         Kind::Identifier,
         {{"/api/lookup", field("email", "u1")}, {"/session", {{"email", "u1"}, {"pass", "p1"}}}},
         {}},
        {"identifier whose button reads Continue with e-mail, beside Continue with Google",
         R"(<form action="/id-step" method="post"><input type="text" name="email" placeholder="Email address">
            <button type="submit">Continue with email</button></form>
            <button type="button" onclick=")" +
             scriptPost("/elsewhere", "{}") + R"(">Continue with Google</button>)",
         Kind::Identifier,
         {{"/id-step", field("email", "u1")}, {"/pw-step", field("password", "p1")}},
         {}},
        {"identifier box known only by its placeholder",
         R"(<form action="/id-step" method="post"><input type="text" name="f1" placeholder="Email or username">
            <button>Next</button></form>)",
         Kind::Identifier,
         {{"/id-step", field("f1", "u1")}, {"/pw-step", field("password", "p1")}},
         {}},
        // The second password box waits, hidden, for a later step of the same login.
        {"login holding a hidden password box for a later step",
         R"(<form action="/session" method="post"><input type="text" name="user" autocomplete="username">
            <input type="password" name="pass" autocomplete="current-password">
            <div class="step2" style="display:none"><input type="password" name="pass2"></div>
            <button type="submit">Log in</button></form>)",
         Kind::Login,
         {{"/session", {{"user", "u1"}, {"pass", "p1"}, {"pass2", ""}}}},
         {}},
        // The login shows only after a click on the page's own log-in control; the other controls beside
        // it tell the server when they are clicked.
        {"login behind a header button opening a dialog",
         R"(<header><button type="button" onclick=")" + scriptPost("/clicked/signup", "{}") +
             R"(">Sign up</button>
            <button type="button" onclick=")" +
             scriptPost("/clicked/google", "{}") + R"(">Sign in with Google</button>
            <form role="search" action="/search" method="post"><input type="search" name="q"><button>Search</button></form>
            <button type="button" class="btn" id="open">Log in</button></header><main>Welcome</main>
            <dialog id="dlg"><form action="/session" method="post"><input type="text" name="user" placeholder="Username">
            <input type="password" name="pass"><button type="submit">Log in</button></form>
            <a href="/forgot">Forgot your password?</a></dialog><script>
            document.getElementById('open').addEventListener('click', () => document.getElementById('dlg').showModal());
            </script>)",
         Kind::None,
         {{"/session", login}},
         {}},
        {"login behind a link styled as a button",
         R"(<nav><a class="button" href="/register-page">Register</a> <a class="button" href="/signin-page">Sign in</a></nav>
            <main>Welcome</main>)",
         Kind::None,
         {{"/session", clicked}},
         {}},
        {"no log-in control, only other ways in",
         R"(<header><button type="button" onclick=")" + scriptPost("/clicked/signup", "{}") +
             R"(">Sign up</button>
            <button type="button" onclick=")" +
             scriptPost("/clicked/google", "{}") + R"(">Sign in with Google</button>
            <a href="#" onclick=")" +
             scriptPost("/clicked/forgot", "{}") + R"( return false;">Forgot password?</a>
            <form role="search" action="/search" method="post"><input type="search" name="q"><button>Search</button></form>
            </header><main>Welcome</main>)",
         Kind::None,
         {},
         {}},
        // The code of the record's notes goes with the user ID and password: one request.
        {"user, password and one-time code in one form",
         R"(<form action="/session" method="post"><input type="text" name="user" autocomplete="username">
            <input type="password" name="pass" autocomplete="current-password">
            <input type="text" name="otp" inputmode="numeric" autocomplete="one-time-code" placeholder="Code from your app">
            <button type="submit">Sign in</button></form>)",
         Kind::Login,
         {{"/session", {{"user", "u1"}, {"pass", "p1"}, {"otp", CodeValue}}}},
         {},
         CodeNotes},
        {"user, password and one-time code sent by a script",
         R"(<div class="login"><input type="text" name="email" autocomplete="username"><input type="password" name="password">
            <input type="tel" name="totp" maxlength="6" placeholder="6-digit code"><button type="button" id="go">Log in</button></div>
            <script>
            const value = n => document.querySelector('[name=' + n + ']').value;
            document.getElementById('go').addEventListener('click', () => { )" +
             scriptPost("/api/session",
                        "{email: value('email'), password: value('password'), totp: value('totp')}") +
             R"( });
            </script>)",
         Kind::Login,
         {{"/api/session", {{"email", "u1"}, {"password", "p1"}, {"totp", CodeValue}}}},
         {},
         CodeNotes},
        // Without a secret the code box stays as the page gave it.
        {"user, password and a code box, no secret in the notes",
         R"(<form action="/session" method="post"><input type="text" name="user" autocomplete="username">
            <input type="password" name="pass"><input type="text" name="otp" autocomplete="one-time-code">
            <button type="submit">Sign in</button></form>)",
         Kind::Login,
         {{"/session", {{"user", "u1"}, {"pass", "p1"}, {"otp", ""}}}},
         {}},
        // The page ignores its form's submit event and acts on the Enter key in the password box only.
        {"form without a control, sent by Enter only",
         R"(<form id="f" class="login"><input type="text" name="user"><input type="password" name="pass"></form><script>
            const f = document.getElementById('f');
            const value = n => f.querySelector('[name=' + n + ']').value;
            f.addEventListener('submit', e => e.preventDefault());
            f.querySelector('[name=pass]').addEventListener('keydown', e => { if (e.key === 'Enter' && e.isTrusted) { )" +
             scriptPost("/api/session", "{user: value('user'), pass: value('pass')}") + R"( } });
            </script>)",
         Kind::Login,
         {{"/api/session", login}},
         login},
        // A script-drawn login window: the form holds the boxes, its button sits in the window's footer.
        {"login window with its button outside the form",
         R"(<button type="button" onclick=")" + scriptPost("/clicked/header", "{}") + R"(">Sign in</button>
            <div class="modal" role="dialog" aria-modal="true"><div class="modal-body"><form id="f">
            <input type="text" name="user" placeholder="Username"><input type="password" name="pass" placeholder="Password">
            </form></div><div class="modal-footer"><button type="button">Cancel</button>
            <button type="button" id="go">Login</button></div></div><script>
            const f = document.getElementById('f');
            const value = n => f.querySelector('[name=' + n + ']').value;
            f.addEventListener('submit', e => e.preventDefault());
            document.getElementById('go').addEventListener('click', () => { )" +
             scriptPost("/api/session", "{user: value('user'), pass: value('pass')}") + R"( });
            </script>)",
         Kind::Login,
         {{"/api/session", login}},
         login},
        // The page keeps asking its server for news and loads pictures meanwhile: none of that is the
        // login's sending, so its form is still asked to submit once Enter changed nothing.
        {"form with no button on a page that keeps polling its server",
         R"(<form action="/session" method="post"><input type="text" name="user"><input type="password" name="pass"></form>
            <script>
            setInterval(() => { fetch('/news?since=' + Date.now()); new Image().src = '/pixel.gif?t=' + Date.now(); }, 200);
            </script>)",
         Kind::Login,
         {{"/session", login}},
         {}},
        // Neither its key nor its submit event does anything: Go says that nothing was sent.
        {"form the page never sends",
         R"(<form id="f"><input type="text" name="user"><input type="password" name="pass"></form><script>
            document.getElementById('f').addEventListener('submit', e => e.preventDefault());
            </script>)",
         Kind::Login,
         {},
         login},
        {"login form without a way to send it",
         R"(<form action="/session" method="post"><input type="text" name="user">
            <input type="password" name="pass"><button type="button">Log in</button></form>)",
         Kind::Login,
         {},
         login},
        {"inputs outside any form with a bare submit box",
         R"(<input type="text" name="user"><input type="password" name="pass"><input type="submit">)",
         Kind::Login,
         {},
         login},
        // Named elements become properties of the document and the form: they must not hide the
        // document's forms, a form's elements or the document's ready state from the fill.
        {"a form named forms",
         QByteArray(LoginForm).replace("<form ", "<form name=\"forms\" "),
         Kind::Login,
         {{"/session", clicked}},
         {}},
        {"an input named elements",
         R"(<form action="/session" method="post"><input type="text" name="elements">
            <input type="password" name="pass"><input type="submit"></form>)",
         Kind::Login,
         {{"/session", {{"elements", "u1"}, {"pass", "p1"}}}},
         {}},
        {"a picture named readyState",
         R"(<img name="readyState" alt=""><form action="/session" method="post"><input type="text" name="user">
            <input type="password" name="pass"><input type="submit"></form>)",
         Kind::Login,
         {{"/session", login}},
         {}},
    };
}

// The page of a row as served: "{other}" made the server's address under another origin.
inline QByteArray served(const LoginPage& p, const LocalHttpServer& server) {
    QString other = server.url(QString());
    other.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    return page(QByteArray(p.html).replace("{other}", other.toUtf8()));
}

// What the inputs of the page a window shows hold, those of its same-origin frames included (submit
// buttons left out).
inline Fields inputsOf(platform::BrowserWindow& window) {
    QString error;
    const QJsonValue values = window.callOnDocument(QStringLiteral(R"(function() {
        const out = [];
        const read = d => {
            for (const e of d.querySelectorAll('input:not([type=submit])')) out.push([e.name, e.value]);
            for (const f of d.querySelectorAll('iframe')) if (f.contentDocument) read(f.contentDocument);
        };
        read(this);
        return out;
    })"),
                                                    {}, &error);
    if (!error.isEmpty())
        qWarning() << error;
    Fields out;
    for (const QJsonValue& pair : values.toArray())
        out.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    return out;
}

} // namespace loginpages
