#include "platform/LoginForms.h"

#include "platform/BrowserWindow.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

namespace platform {
Q_LOGGING_CATEGORY(loginLog, "pelmora.login", QtWarningMsg)
}

namespace platform::loginforms {
namespace {

// How long a page has to react to a sending, and to an Enter before its form is asked to submit.
constexpr qint64 ReactionMs = 5000;
constexpr qint64 EnterReactionMs = 1500;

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
    const codeLike = e => /\bone-time-code\b/.test(attr(e, 'autocomplete'))
        || /otp|totp|one.?time|2fa|mfa|passcode|\bcode\b/.test((attr(e, 'name') + ' ' + attr(e, 'id')).toLowerCase());
    // A one-time-code box beside a login's password: one that says so (a box hidden as a password only
    // when it names a one-time code, not a pass code), never a captcha's.
    const oneTime = e => codeLike(e) && !/captcha/.test(words(e)) && (typeOf(e) !== 'password'
        || /\bone-time-code\b/.test(attr(e, 'autocomplete')) || /otp|one.?time|2fa|mfa/.test((attr(e, 'name') + ' ' + attr(e, 'id')).toLowerCase()));
    // A password box a person can see and type into: one hidden for a later step is no second password.
    const passwordBox = e => typeOf(e) === 'password' && inputs.includes(e) && !oneTime(e);
    // Boxes that are no login's: a search, a newsletter, a forgotten password, a sign-up.
    const decoy = e => {
        if (typeOf(e) === 'search' || e.closest('[role=search]')) return true;
        if (/search|query|newsletter|subscri/.test(words(e)) || attr(e, 'name') === 'q') return true;
        const f = formOf(e);
        if (!f) return false;
        if (attr(f, 'role') === 'search' || /search|newsletter|subscri|forgot|reset|recover|regist|sign-?up/.test(formWords(f))) return true;
        if (elementsOf(f).filter(passwordBox).length > 1) return true;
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

    // The boxes of a one-time code among list: one box, or a row of one-character boxes sharing a parent.
    const codeBoxes = list => {
        const boxes = list.filter(e => ['text', 'tel', 'number', 'password'].includes(typeOf(e)));
        const ones = boxes.filter(e => get(In, 'maxLength', e) === 1);
        for (const e of ones) {
            const row = ones.filter(o => o.parentElement === e.parentElement);
            if (row.length >= 4) return row;
        }
        const single = boxes.find(e => oneTime(e) && get(In, 'maxLength', e) !== 1);
        return single ? [single] : [];
    };
    const findLogin = () => {
        const logins = [];
        for (const p of inputs.filter(passwordBox)) {
            const c = containerOf(p);
            const mine = within(c);
            if (mine.filter(passwordBox).length > 1) continue; // a sign-up or a change
            if (decoy(p)) continue;
            const box = best(mine.filter(e => texty(e) && before(e, p) && !decoy(e)));
            const login = { kind: box ? 'login' : 'password', fields: box ? [box, p] : [p], values: box ? [user, pwd] : [pwd], container: c,
                rank: /current-password/.test(attr(p, 'autocomplete')) ? 0 : /new-password/.test(attr(p, 'autocomplete')) ? 2 : 1 };
            // The code box of the same login goes with it, where the record has the code: one sending.
            const codes = code ? codeBoxes(mine.filter(e => e !== p && e !== box && !decoy(e))) : [];
            if (codes.length) {
                login.fields.push(...codes);
                login.values.push(...(codes.length > 1 ? codes.map((o, i) => code.charAt(i)) : [code]));
                login.withCode = true;
            }
            logins.push(login);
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
    // The page's own control that shows its login (a button opening a dialog, a link to a login page),
    // for a page that shows none: never a sign-up, a forgotten password, another provider or a search.
    const openLogin = () => {
        const loginWord = /^(?:log\s*-?\s*in|sign\s*-?\s*in|log\s*-?\s*on|sign\s*-?\s*on)\b/;
        const exact = /^(?:log\s*-?\s*in|sign\s*-?\s*in)$/;
        const notThis = /forgot|reset|recover|search|passkey|\bwith\s+(?!e-?mail|password|user|phone|your\b)/;
        let pick = null, pickRank = 3;
        for (const r of roots)
            for (const e of all(r, 'a[href], button, input[type=button], input[type=submit], [role=button], [role=link], [role=menuitem]')) {
                if (!shown(e) || e.disabled || attr(e, 'aria-disabled') === 'true') continue;
                // A new window of its own would leave this one without the login.
                if (e.localName === 'a' && attr(e, 'target').toLowerCase() === '_blank') continue;
                const f = formOf(e);
                if (e.closest('[role=search]') || (f && (attr(f, 'role') === 'search'
                    || /search|newsletter|subscri|forgot|reset|recover|regist|sign-?up/.test(formWords(f))))) continue;
                const text = label(e);
                if (text.length > 40 || notThis.test(text)) continue;
                // A link drawn as a picture only says where it goes.
                const rank = exact.test(text) ? 0 : loginWord.test(text) ? 1
                    : !text && e.localName === 'a' && /\/(?:log-?in|sign-?in)\b/i.test(attr(e, 'href')) ? 2 : 3;
                if (rank < pickRank) { pick = e; pickRank = rank; }
            }
        if (!pick) return false;
        HTMLElement.prototype.click.call(pick);
        return true;
    };

    const found = want === 'code' ? findCode() : findLogin() || (want === 'login' ? findIdentifier() : null);
    if (act === 'open' && !found) return { kind: '', opened: openLogin() };
    if (!found) return { kind: '' };
    // The site check looks at the top document: a frame we may read is of the same origin.
    const result = { kind: found.kind, url: get(Document.prototype, 'URL', this), withCode: !!found.withCode };
    if (act === 'open') return result;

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
        // A form of boxes only in a script-drawn login window: its button is the window's own, in its
        // footer.
        const dialog = form && c.closest('dialog, [role=dialog], [role=alertdialog], [aria-modal=true], .modal');
        if (!control && dialog)
            control = all(dialog, buttonish).filter(b => on(b) && (!formOf(b) || formOf(b) === form))
                .find(b => goWords.test(label(b))) || null;
        if (control) {
            if (control.disabled || attr(control, 'aria-disabled') === 'true') return 'disabled';
            HTMLElement.prototype.click.call(control);
            return 'clicked';
        }
        // No control: Enter in the last box filled, as a person would; the form's own submit only when
        // the key changed nothing (act 'request').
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
    } else if (act === 'focus') {
        // Again just before the Enter key: the browser may have moved the focus since the fill (its
        // window given the focus puts it on the page's first box).
        const e = found.fields[found.fields.length - 1], root = Node.prototype.getRootNode.call(e);
        result.moved = root.activeElement !== e;
        HTMLElement.prototype.focus.call(e);
        result.focused = root.activeElement === e;
    } else if (act === 'request') {
        const c = found.container;
        if (c.localName === 'form') {
            HTMLFormElement.prototype.requestSubmit.call(c);
            result.sent = 'requested';
        }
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
    found->withCode = result.value(QStringLiteral("withCode")).toBool();
}

// What the page said of its sending; the Enter key is pressed here, as the keyboard would.
bool sentBy(BrowserWindow& window, Want want, const QJsonObject& result, Sent* sent, QString* error) {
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
    qCDebug(loginLog) << "sending:" << (how.isEmpty() ? QStringLiteral("none") : how);
    if (*sent != Sent::Enter)
        return true;
    const QJsonObject focus = step(window, want, "focus", {}, {}, {}, {}, false, error);
    if (!error->isEmpty())
        return false;
    qCDebug(loginLog) << "focus moved away since the fill:" << focus.value(QStringLiteral("moved")).toBool()
                      << "box focused before Enter:" << focus.value(QStringLiteral("focused")).toBool();
    const bool pressed = window.pressEnter(error);
    qCDebug(loginLog) << "Enter pressed:" << pressed << *error;
    return pressed;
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
    qCDebug(loginLog) << "fill: kind" << result.value(QStringLiteral("kind")).toString() << "loading"
                      << found->loading << "held" << found->held << "refused" << !found->refused.isEmpty();
    return sentBy(window, want, result, sent, error);
}

bool submit(BrowserWindow& window, Want want, Sent* sent, QString* error) {
    const QJsonObject result = step(window, want, "submit", {}, {}, {}, {}, false, error);
    if (!error->isEmpty())
        return false;
    if (!sentBy(window, want, result, sent, error))
        return false;
    if (*sent == Sent::NotSent) {
        *error = QStringLiteral("The login went away before it was sent.");
        return false;
    }
    return true;
}

bool openLogin(BrowserWindow& window, bool* clicked, QString* error) {
    const QJsonObject result = step(window, Want::Login, "open", {}, {}, {}, {}, false, error);
    *clicked = result.value(QStringLiteral("opened")).toBool();
    return error->isEmpty();
}

bool awaitReaction(BrowserWindow& window, Want want, Kind kind, quint64 mark, Sent* sent,
                   const std::function<bool()>& wait, Reaction* reaction, QString* error) {
    error->clear();
    *reaction = Reaction::Nothing;
    if (*sent == Sent::NotSent || *sent == Sent::Disabled)
        return true;
    QElapsedTimer clock;
    clock.start();
    bool requested = false;
    for (;;) {
        // A request or a navigation of any kind: a form's post, a script's fetch, a new address.
        if (window.activity() != mark) {
            qCDebug(loginLog) << "reaction: a request or navigation after" << clock.elapsed() << "ms";
            *reaction = Reaction::Reacted;
            return true;
        }
        QString shown;
        if (!window.showsKeptDocument(&shown)) {
            if (!shown.isEmpty()) {
                *error = shown;
                return false;
            }
            qCDebug(loginLog) << "reaction: another document after" << clock.elapsed() << "ms";
            *reaction = Reaction::Reacted;
            return true;
        }
        // The login went away, or the page shows its next step, without a word to its server.
        Found now;
        if (!find(window, want, &now, error)) {
            if (!window.isOpen())
                return false;
            error->clear();
            *reaction = Reaction::Reacted;
            return true;
        }
        if (!now.loading && now.kind != kind) {
            qCDebug(loginLog) << "reaction: the login changed after" << clock.elapsed() << "ms";
            *reaction = Reaction::Reacted;
            return true;
        }
        if (*sent == Sent::Enter && !requested && clock.elapsed() >= EnterReactionMs) {
            requested = true;
            const QJsonObject result = step(window, want, "request", {}, {}, {}, {}, false, error);
            if (!error->isEmpty())
                return false;
            if (result.value(QStringLiteral("sent")).toString() == QLatin1String("requested"))
                *sent = Sent::Requested;
            qCDebug(loginLog) << "no reaction to Enter: submit requested" << (*sent == Sent::Requested);
        }
        if (clock.elapsed() >= ReactionMs) {
            qCDebug(loginLog) << "no reaction in" << clock.elapsed() << "ms";
            return true;
        }
        if (!wait()) {
            qCDebug(loginLog) << "reaction no longer awaited: the login was given up";
            *reaction = Reaction::GivenUp;
            return true;
        }
    }
}

} // namespace platform::loginforms
