#include "platform/LoginForms.h"

#include "platform/BrowserWindow.h"

#include <QJsonObject>

namespace platform::loginforms {
namespace {

// "email" is today's user-ID box; the other types are left alone.
const QString FillFunction = QStringLiteral(R"(function(user, pwd) {
    let passwordForms = 0;
    for (const form of this.forms) {
        let gotPassword = false;
        for (const e of form.elements) {
            if (!(e instanceof HTMLInputElement)) continue;
            if (e.type === 'text' || e.type === 'email') e.value = user;
            else if (e.type === 'password') { e.value = pwd; gotPassword = true; }
        }
        if (gotPassword) ++passwordForms;
    }
    return { forms: this.forms.length, passwordForms: passwordForms };
})");

// Submitting a second form would cancel the navigation of the first, so a search form beside the
// login form is left alone once a form received the password, and no form is sent twice.
const QString SubmitFunction = QStringLiteral(R"(function() {
    const forms = Array.from(this.forms);
    const withSubmit = forms.filter(f => Array.from(f.elements).some(e => e.type === 'submit'));
    const hasPassword = f => Array.from(f.elements).some(e => e.type === 'password');
    const chosen = forms.some(hasPassword) ? withSubmit.filter(hasPassword) : withSubmit;
    for (const f of chosen) HTMLFormElement.prototype.submit.call(f);
    return chosen.length;
})");

} // namespace

bool fill(BrowserWindow& window, const QString& userId, const QString& password, Filled* filled,
          QString* error) {
    const QJsonObject result = window.callOnDocument(FillFunction, {userId, password}, error).toObject();
    if (!error->isEmpty())
        return false;
    filled->forms = result.value(QStringLiteral("forms")).toInt();
    filled->passwordForms = result.value(QStringLiteral("passwordForms")).toInt();
    return true;
}

bool submit(BrowserWindow& window, int* submitted, QString* error) {
    const int count = window.callOnDocument(SubmitFunction, {}, error).toInt();
    if (!error->isEmpty())
        return false;
    *submitted = count;
    return true;
}

} // namespace platform::loginforms
