#include "platform/LoginForms.h"

#include "platform/BrowserWindow.h"

#include <QJsonArray>
#include <QJsonObject>

namespace platform::loginforms {
namespace {

// One page function for looking, filling and sending, so the three agree on what the login is.
// The page's own properties are read through the prototypes: a named element (<form name="forms">,
// <input name="elements">, <input name="submit">) becomes a property that would hide them.
const QString StepFunction = QStringLiteral(R"(function(want, act, user, pwd, code, origin, send) {
    const own = (proto, name) => Object.getOwnPropertyDescriptor(proto, name);
    const get = (proto, name, o) => own(proto, name).get.call(o);
    if (get(Document.prototype, 'readyState', this) !== 'complete') return { kind: '', loading: true };
    const In = HTMLInputElement.prototype;
    const attr = (e, n) => Element.prototype.getAttribute.call(e, n) || '';
    const all = (root, sel) => Array.from((root.nodeType === 9 ? Document.prototype
        : root.nodeType === 11 ? DocumentFragment.prototype : Element.prototype).querySelectorAll.call(root, sel));
    const isInput = e => e.localName === 'input';
    const typeOf = e => isInput(e) ? get(In, 'type', e) : '';
    const formOf = e => isInput(e) ? get(In, 'form', e) : e.closest('form');
    const elementsOf = f => Array.from(get(HTMLFormElement.prototype, 'elements', f));
    const before = (a, b) => !!(Node.prototype.compareDocumentPosition.call(a, b) & Node.DOCUMENT_POSITION_FOLLOWING);
    const view = e => e.ownerDocument.defaultView;

    // The top document, the open shadow roots and the frames whose document we may read (a frame of
    // another origin gives none).
    const roots = [];
    const visit = root => {
        roots.push(root);
        for (const e of all(root, '*')) {
            if (e.shadowRoot) visit(e.shadowRoot);
            if (e.localName === 'iframe' || e.localName === 'frame') {
                let d = null;
                try { d = e.contentDocument; } catch (x) {}
                if (d) visit(d);
            }
        }
    };
    visit(this);

    const shown = e => {
        const r = e.getBoundingClientRect();
        if (r.width <= 0 || r.height <= 0) return false;
        const s = view(e).getComputedStyle(e);
        return s.visibility !== 'hidden' && s.display !== 'none';
    };
    const usable = e => shown(e) && !get(In, 'disabled', e) && !get(In, 'readOnly', e);
    const inputs = roots.flatMap(r => all(r, 'input')).filter(e => typeOf(e) !== 'hidden' && usable(e));
    const texty = e => ['text', 'email', 'tel'].includes(typeOf(e));
    const words = e => [attr(e, 'name'), attr(e, 'id'), attr(e, 'class'), attr(e, 'placeholder'),
        attr(e, 'aria-label')].join(' ').toLowerCase();
    const formWords = f => f ? [attr(f, 'action'), attr(f, 'id'), attr(f, 'name'), attr(f, 'class')].join(' ').toLowerCase() : '';
    const buttonish = 'button, input[type=submit], input[type=button], input[type=image], [role=button]';
    const label = e => ((isInput(e) ? get(In, 'value', e) : e.textContent) + ' ' + attr(e, 'aria-label') + ' '
        + attr(e, 'title')).replace(/\s+/g, ' ').trim().toLowerCase();
    const goWords = /sign\s*-?\s*in|log\s*-?\s*in|next|continue|submit|verify|confirm/;
    // "Continue with Google" is another way in; "Continue with e-mail" is this one.
    const otherWay = /forgot|reset|recover|sign\s*-?\s*up|register|create|subscribe|newsletter|search|passkey|\bwith\s+(?!e-?mail|password|user|phone|your\b)/;
    // Boxes that are no login's: a search, a newsletter, a forgotten password, a sign-up.
    const decoy = e => {
        if (typeOf(e) === 'search' || e.closest('[role=search]')) return true;
        if (/search|query|newsletter|subscri/.test(words(e)) || attr(e, 'name') === 'q') return true;
        const f = formOf(e);
        if (!f) return false;
        if (attr(f, 'role') === 'search' || /search|newsletter|subscri|forgot|reset|recover|regist|sign-?up/.test(formWords(f))) return true;
        if (elementsOf(f).filter(x => typeOf(x) === 'password').length > 1) return true;
        const controls = all(f, buttonish).filter(shown);
        return controls.length > 0 && controls.every(c => otherWay.test(label(c)));
    };
    // The login's container: its form, else the nearest element around it that holds a control.
    const containerOf = e => {
        const f = formOf(e);
        if (f) return f;
        for (let a = e.parentElement; a; a = a.parentElement)
            if (all(a, buttonish).some(b => b !== e && !formOf(b) && shown(b))) return a;
        const root = e.getRootNode();
        return root.nodeType === 9 ? root.documentElement : root;
    };
    const within = c => c.localName === 'form' ? elementsOf(c).filter(e => inputs.includes(e))
        : all(c, 'input').filter(e => inputs.includes(e) && !formOf(e));
    const userWords = /user|login|e-?mail|account|ident/;
    // What the user reads beside the box: its placeholder, its label, its spoken name.
    const caption = e => [attr(e, 'placeholder'), attr(e, 'aria-label'),
        ...Array.from(get(In, 'labels', e) || [], l => l.textContent)].join(' ').toLowerCase();
    const userScore = e => {
        if (/\b(username|email)\b/.test(attr(e, 'autocomplete').toLowerCase())) return 3;
        if (userWords.test((attr(e, 'name') + ' ' + attr(e, 'id')).toLowerCase())) return 2;
        return typeOf(e) === 'email' || userWords.test(caption(e)) ? 1 : 0;
    };
    const best = list => list.reduce((b, e) => !b || userScore(e) >= userScore(b) ? e : b, null);

    const findLogin = () => {
        const logins = [];
        for (const p of inputs.filter(e => typeOf(e) === 'password')) {
            const c = containerOf(p);
            const mine = within(c);
            if (mine.filter(e => typeOf(e) === 'password').length > 1) continue; // a sign-up or a change
            if (decoy(p)) continue;
            const box = best(mine.filter(e => texty(e) && before(e, p) && !decoy(e)));
            logins.push({ kind: box ? 'login' : 'password', fields: box ? [box, p] : [p], values: box ? [user, pwd] : [pwd], container: c,
                rank: /current-password/.test(attr(p, 'autocomplete')) ? 0 : /new-password/.test(attr(p, 'autocomplete')) ? 2 : 1 });
        }
        logins.sort((a, b) => a.rank - b.rank);
        return logins[0] || null;
    };
    const findIdentifier = () => {
        const users = inputs.filter(e => texty(e) && !decoy(e));
        // Only a box that says it is for the user: a comment or a name box is no login.
        const box = users.find(e => userScore(e) > 0);
        return box ? { kind: 'identifier', fields: [box], values: [user], container: containerOf(box) } : null;
    };
    const findCode = () => {
        const codeLike = e => /\bone-time-code\b/.test(attr(e, 'autocomplete'))
            || /otp|totp|one.?time|2fa|mfa|passcode|\bcode\b/.test((attr(e, 'name') + ' ' + attr(e, 'id')).toLowerCase());
        const boxes = inputs.filter(e => ['text', 'tel', 'number', 'password'].includes(typeOf(e)));
        const single = boxes.find(e => codeLike(e) && get(In, 'maxLength', e) !== 1);
        if (single) return { kind: 'code', fields: [single], values: [code], container: containerOf(single) };
        // A row of one-character boxes sharing one parent.
        const ones = boxes.filter(e => get(In, 'maxLength', e) === 1);
        for (const e of ones) {
            const row = ones.filter(o => o.parentElement === e.parentElement);
            if (row.length >= 4)
                return { kind: 'code', fields: row, values: row.map((o, i) => code.charAt(i)), container: containerOf(e) };
        }
        return null;
    };
    const found = want === 'code' ? findCode() : findLogin() || (want === 'login' ? findIdentifier() : null);
    if (!found) return { kind: '' };
    // The site check looks at the top document: a frame we may read is of the same origin.
    const result = { kind: found.kind, url: get(Document.prototype, 'URL', this) };

    // A page of another origin than the one agreed waits for the user's word.
    if (act === 'fill' && origin && this.location.origin !== origin) return Object.assign(result, { held: true });

    const sendIt = () => {
        const c = found.container;
        const form = c.localName === 'form' ? c : null;
        const on = b => shown(b) && !otherWay.test(label(b));
        let control = null;
        if (form) {
            const submits = elementsOf(form).filter(e => ((e.localName === 'button' && get(HTMLButtonElement.prototype, 'type', e) === 'submit')
                || ['submit', 'image'].includes(typeOf(e))) && on(e));
            control = submits.find(e => goWords.test(label(e))) || submits[0] || null;
        }
        if (!control)
            control = all(c, buttonish).filter(b => on(b) && (form ? formOf(b) === form : !formOf(b)))
                .find(b => goWords.test(label(b))) || null;
        if (control) {
            if (control.disabled || attr(control, 'aria-disabled') === 'true') return 'disabled';
            HTMLElement.prototype.click.call(control);
            return 'clicked';
        }
        if (form) {
            HTMLFormElement.prototype.requestSubmit.call(form);
            return 'requested';
        }
        HTMLElement.prototype.focus.call(found.fields[found.fields.length - 1]);
        return 'enter';
    };

    if (act === 'fill') {
        for (let i = 0; i < found.fields.length; ++i) {
            const e = found.fields[i], v = found.values[i], w = view(e);
            HTMLElement.prototype.focus.call(e);
            own(In, 'value').set.call(e, v);
            e.dispatchEvent(new w.InputEvent('input', { bubbles: true, composed: true, inputType: 'insertText', data: v }));
            e.dispatchEvent(new w.Event('change', { bubbles: true }));
            // What a one-line box keeps of a value: no line breaks, and no blanks around an e-mail address.
            let expected = v.replace(/[\r\n]/g, '');
            if (typeOf(e) === 'email') expected = expected.replace(/^[\t\n\f\r ]+|[\t\n\f\r ]+$/g, '');
            // A value the box's form will not send (a user ID that is no e-mail address in an e-mail
            // box) would stop the sending without a word.
            const f = formOf(e);
            const unsendable = f && !get(HTMLFormElement.prototype, 'noValidate', f)
                && !own(ValidityState.prototype, 'valid').get.call(get(In, 'validity', e));
            if ((get(In, 'value', e) !== expected || unsendable) && !result.refused)
                result.refused = attr(e, 'name') || attr(e, 'id') || typeOf(e);
        }
        if (send && !result.refused) result.sent = sendIt();
    } else if (act === 'submit') {
        result.sent = sendIt();
    }
    return result;
})");

const char* wantName(Want want) {
    switch (want) {
    case Want::Password:
        return "password";
    case Want::Code:
        return "code";
    case Want::Login:
        break;
    }
    return "login";
}

Kind kindOf(const QString& name) {
    if (name == QLatin1String("login"))
        return Kind::Login;
    if (name == QLatin1String("identifier"))
        return Kind::Identifier;
    if (name == QLatin1String("password"))
        return Kind::Password;
    if (name == QLatin1String("code"))
        return Kind::Code;
    return Kind::None;
}

QJsonObject step(BrowserWindow& window, Want want, const char* act, const QString& userId,
                 const QString& password, const QString& code, const QString& origin, bool send,
                 QString* error) {
    return window
        .callOnDocument(StepFunction,
                        {QString::fromLatin1(wantName(want)), QString::fromLatin1(act), userId, password,
                         code, origin, send},
                        error)
        .toObject();
}

void read(const QJsonObject& result, Found* found) {
    found->kind = kindOf(result.value(QStringLiteral("kind")).toString());
    found->url = result.value(QStringLiteral("url")).toString();
    found->refused = result.value(QStringLiteral("refused")).toString();
    found->loading = result.value(QStringLiteral("loading")).toBool();
    found->held = result.value(QStringLiteral("held")).toBool();
}

// What the page said of its sending; the Enter key is pressed here, as the keyboard would.
bool sentBy(BrowserWindow& window, const QJsonObject& result, Sent* sent, QString* error) {
    const QString how = result.value(QStringLiteral("sent")).toString();
    if (how == QLatin1String("disabled"))
        *sent = Sent::Disabled;
    else if (how == QLatin1String("enter"))
        *sent = Sent::Enter;
    else if (how == QLatin1String("requested"))
        *sent = Sent::Requested;
    else if (how == QLatin1String("clicked"))
        *sent = Sent::Clicked;
    else
        *sent = Sent::NotSent;
    return *sent != Sent::Enter || window.pressEnter(error);
}

} // namespace

QString originOf(const QUrl& url) {
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString origin = url.scheme().toLower() + QStringLiteral("://") + host;
    if (url.port() != -1)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

bool find(BrowserWindow& window, Want want, Found* found, QString* error) {
    const QJsonObject result = step(window, want, "find", {}, {}, {}, {}, false, error);
    if (!error->isEmpty())
        return false;
    read(result, found);
    return true;
}

bool fill(BrowserWindow& window, Want want, const Values& values, const QString& origin, bool send,
          Found* found, Sent* sent, QString* error) {
    const QJsonObject result =
        step(window, want, "fill", values.userId, values.password, values.code, origin, send, error);
    if (!error->isEmpty())
        return false;
    read(result, found);
    return sentBy(window, result, sent, error);
}

bool submit(BrowserWindow& window, Want want, Sent* sent, QString* error) {
    const QJsonObject result = step(window, want, "submit", {}, {}, {}, {}, false, error);
    if (!error->isEmpty())
        return false;
    if (!sentBy(window, result, sent, error))
        return false;
    if (*sent == Sent::NotSent) {
        *error = QStringLiteral("The login went away before it was sent.");
        return false;
    }
    return true;
}

} // namespace platform::loginforms
