// Filling and submitting the login forms of a page: the user ID goes into every text input and the
// password into every password input of every form, as protocol arguments only.
#pragma once

#include <QString>

namespace platform {

class BrowserWindow;

namespace loginforms {

struct Filled {
    int forms = 0;         // forms on the page
    int passwordForms = 0; // forms that received the password
};

// Fills the forms of the window's kept document; false with error set when the page cannot be read.
[[nodiscard]] bool fill(BrowserWindow& window, const QString& userId, const QString& password, Filled* filled,
                        QString* error);

// Submits each form that has a submit-type element once; where forms received the password, only
// those. *submitted counts the forms sent.
[[nodiscard]] bool submit(BrowserWindow& window, int* submitted, QString* error);

} // namespace loginforms
} // namespace platform
