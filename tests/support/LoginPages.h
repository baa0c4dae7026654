// Login pages and what the fill and the submit do with each: one table for the browser layer and for
// Go in the records window.
#pragma once

#include "platform/BrowserWindow.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>

namespace loginpages {

using Fields = QList<QPair<QString, QString>>;

inline const QByteArray LoginForm = R"(<form action="/session" method="post"><input type="text" name="user">
    <input type="password" name="pass"><input type="submit" name="submit" value="Log in"></form>)";
inline const QByteArray SearchForm =
    R"(<form action="/search" method="post"><input type="text" name="q"><input type="submit"></form>)";

inline QByteArray page(const QByteArray& body) {
    return "<html><body>" + body + "</body></html>";
}

// The fill runs with user ID "u1" and password "p1", then the submit.
struct LoginPage {
    const char* name;
    QByteArray html;   // the body
    int passwordForms; // forms that receive the password
    QByteArray sentTo; // the one form sent, or none
    Fields sent;       // what it sends
    Fields inputs;     // what the inputs hold after the fill, where nothing is sent (frames included)
};

inline QList<LoginPage> loginPages() {
    const Fields login{{"user", "u1"}, {"pass", "p1"}};
    QByteArray framed = LoginForm;
    framed.replace('"', "&quot;");
    return {
        {"search form before the login form", SearchForm + LoginForm, 1, "/session", login, {}},
        {"search form after the login form", LoginForm + SearchForm, 1, "/session", login, {}},
        {"password and its confirmation",
         R"(<form action="/join" method="post"><input type="email" name="mail">
            <input type="password" name="a"><input type="password" name="b"><input type="hidden" name="h" value="x">
            <button type="submit">Join</button></form>)",
         1,
         "/join",
         {{"mail", "u1"}, {"a", "p1"}, {"b", "p1"}, {"h", "x"}},
         {}},
        {"no password anywhere: the forms that can be sent are", SearchForm, 0, "/search", {{"q", "u1"}}, {}},
        {"login form without a submit element",
         R"(<form action="/session" method="post"><input type="text" name="user">
            <input type="password" name="pass"><button type="button">Log in</button></form>)",
         1,
         {},
         {},
         login},
        {"inputs outside any form",
         R"(<input type="text" name="user"><input type="password" name="pass"><input type="submit">)",
         0,
         {},
         {},
         {{"user", ""}, {"pass", ""}}},
        {"login form in a frame",
         "<iframe srcdoc=\"" + framed + "\"></iframe>",
         0,
         {},
         {},
         {{"user", ""}, {"pass", ""}}},
        // Named elements become properties of the document and the form: they must not hide the
        // document's forms, a form's elements or the document's ready state from the fill.
        {"a form named forms",
         QByteArray(LoginForm).replace("<form ", "<form name=\"forms\" "),
         1,
         "/session",
         login,
         {}},
        {"an input named elements",
         R"(<form action="/session" method="post"><input type="text" name="elements">
            <input type="password" name="pass"><input type="submit"></form>)",
         1,
         "/session",
         {{"elements", "u1"}, {"pass", "p1"}},
         {}},
        {"a picture named readyState",
         R"(<img name="readyState" alt=""><form action="/session" method="post"><input type="text" name="user">
            <input type="password" name="pass"><input type="submit"></form>)",
         1,
         "/session",
         login,
         {}},
    };
}

// What the inputs of the page a window shows hold, those of its frames included (submit buttons left out).
inline Fields inputsOf(platform::BrowserWindow& window) {
    QString error;
    const QJsonValue values = window.callOnDocument(QStringLiteral(R"(function() {
        const out = [];
        const read = d => {
            for (const e of d.querySelectorAll('input:not([type=submit])')) out.push([e.name, e.value]);
            for (const f of d.querySelectorAll('iframe')) read(f.contentDocument);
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
