// Finding the login on a page (the password box and the user box that belongs to it, an identifier
// step, a one-time-code step), putting the values in as a person would, and sending it through its
// own control. Values reach the page only as protocol arguments.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QUrl>
#include <functional>

namespace platform {

class BrowserWindow;

// The steps of a login, never its values: QT_LOGGING_RULES="pelmora.login.debug=true" shows them.
Q_DECLARE_LOGGING_CATEGORY(loginLog)

namespace loginforms {

// What a look at the page is for.
enum class Want {
    Login,    // a password box (with its user box), else an identifier step (user box alone)
    Password, // a password box only: the step after an identifier step
    Code,     // a one-time-code box, or a row of one-character boxes
};

enum class Kind { None, Login, Identifier, Password, Code };

struct Found {
    Kind kind = Kind::None;
    QString refused;       // the box that did not take its value (its name), after a fill
    QString url;           // the address of the top document
    bool loading = false;  // the document is not complete yet: nothing was looked at
    bool held = false;     // found on a page of another origin than the one agreed: nothing was filled
    bool withCode = false; // the login's own one-time-code box was filled with it
};

enum class Sent {
    NotSent,   // not asked to, or nothing was found
    Clicked,   // the login's own control was clicked
    Requested, // its form was asked to submit
    Enter,     // the Enter key went to the last box filled
    Disabled,  // its control is still disabled (the page has not enabled it yet)
};

enum class Reaction {
    Reacted, // a request went out, the window moved on, or the page shows another step
    Nothing, // the page did nothing with the sending
    GivenUp, // the wait was given up
};

struct Values {
    QString userId;
    QString password;
    QString code;
};

// "scheme://host[:port]" of url, as a page's location.origin reads.
QString originOf(const QUrl& url);

// Looks for what `want` names in the window's kept document once it is complete, in its open shadow
// roots and same-origin frames; false with error set when the page cannot be read.
[[nodiscard]] bool find(BrowserWindow& window, Want want, Found* found, QString* error);

// Finds as above and, when the page's origin is `origin`, fills what it found (userId and password
// for a login, userId alone for an identifier step, code for a one-time-code step) and, with send,
// sends it, all in one go. Values go in through the box's own setter followed by input and change
// events; found->refused names a box that then holds something else (nothing is sent then).
[[nodiscard]] bool fill(BrowserWindow& window, Want want, const Values& values, const QString& origin,
                        bool send, Found* found, Sent* sent, QString* error);

// Sends what fill() filled, through its own control only (never another form).
[[nodiscard]] bool submit(BrowserWindow& window, Want want, Sent* sent, QString* error);

// For a page that shows no login: clicks its own visible log-in control (never a sign-up, a forgotten
// password, another provider's or a search control); *clicked says whether there was one.
[[nodiscard]] bool openLogin(BrowserWindow& window, bool* clicked, QString* error);

// After a send of a login of kind `kind`: waits until the page reacted to it (a request went out or
// the window began to move on since the window's activity() was `mark`, or a look for `want` finds
// another step), at most a few seconds. An Enter that changed nothing is followed by the form's own
// submit (*sent says so). wait lets events run a short while and returns false once the login is
// given up. False with error set when the page cannot be read.
[[nodiscard]] bool awaitReaction(BrowserWindow& window, Want want, Kind kind, quint64 mark, Sent* sent,
                                 const std::function<bool()>& wait, Reaction* reaction, QString* error);

} // namespace loginforms
} // namespace platform
