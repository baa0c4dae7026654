#include "platform/LoginForms.h"

#include "platform/BrowserWindow.h"

#include <QJsonObject>

namespace platform::loginforms {
namespace {

// The page's own properties are read through the prototypes' getters: a named element
// (<form name="forms">, <input name="elements">) becomes a property that would hide them.
const QString Getters = QStringLiteral(R"(
    const get = (proto, name, o) => Object.getOwnPropertyDescriptor(proto, name).get.call(o);
    const formsOf = d => Array.from(get(Document.prototype, 'forms', d));
    const elementsOf = f => Array.from(get(HTMLFormElement.prototype, 'elements', f));
    const typeOf = e => e instanceof HTMLInputElement ? get(HTMLInputElement.prototype, 'type', e)
        : e instanceof HTMLButtonElement ? get(HTMLButtonElement.prototype, 'type', e) : '';
)");

// "email" is today's user-ID box; the other types are left alone.
const QString FillFunction = QStringLiteral(R"(function(user, pwd) {)") + Getters + QStringLiteral(R"(
    const setValue = (e, v) => Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(e, v);
    const forms = formsOf(this);
    let passwordForms = 0;
    for (const form of forms) {
        let gotPassword = false;
        for (const e of elementsOf(form)) {
            if (!(e instanceof HTMLInputElement)) continue;
            const type = typeOf(e);
            if (type === 'text' || type === 'email') setValue(e, user);
            else if (type === 'password') { setValue(e, pwd); gotPassword = true; }
        }
        if (gotPassword) ++passwordForms;
    }
    return { forms: forms.length, passwordForms: passwordForms };
})");

// Submitting a second form would cancel the navigation of the first, so a search form beside the
// login form is left alone once a form received the password, and no form is sent twice.
const QString SubmitFunction = QStringLiteral(R"(function() {)") + Getters + QStringLiteral(R"(
    const forms = formsOf(this);
    const withSubmit = forms.filter(f => elementsOf(f).some(e => typeOf(e) === 'submit'));
    const hasPassword = f => elementsOf(f).some(e => typeOf(e) === 'password');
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
