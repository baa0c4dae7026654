// Finding the login on a page (the password box and the user box that belongs to it, an identifier
// step, a one-time-code step), putting the values in as a person would, and sending it through its
// own control. Values reach the page only as protocol arguments.
#pragma once

#include <QString>

namespace platform {

class BrowserWindow;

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
    QString refused; // the box that did not take its value (its name), after a fill
    QString url;     // the address of the document that holds what was found
};

enum class Sent {
    Clicked,   // the login's own control was clicked
    Requested, // its form was asked to submit
    Enter,     // the Enter key went to the last box filled
    Disabled,  // its control is still disabled (the page has not enabled it yet)
};

// Looks for what `want` names in the window's kept document, its open shadow roots and same-origin
// frames; false with error set when the page cannot be read.
[[nodiscard]] bool find(BrowserWindow& window, Want want, Found* found, QString* error);

// Finds as above and fills what it found: userId and password for a login, userId alone for an
// identifier step, code for a one-time-code step. Values go in through the box's own setter followed
// by input and change events; found->refused names a box that then holds something else.
[[nodiscard]] bool fill(BrowserWindow& window, Want want, const QString& userId, const QString& password,
                        const QString& code, Found* found, QString* error);

// Sends what fill() filled, through its own control only (never another form).
[[nodiscard]] bool submit(BrowserWindow& window, Want want, Sent* sent, QString* error);

} // namespace loginforms
} // namespace platform
