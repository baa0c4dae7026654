/*
 * Drives one Firefox window, a top-level browsing context, over a WebDriver BiDi socket that the
 * driver's windows share. Each window receives all of the socket's events and keeps only those for
 * its own context or the frames under it, which fill the set of settled navigations, the activity
 * counter and the frame set. navigate() sends without waiting; busy() then takes the navigation's
 * answer and waits until an event settles that navigation. keepDocument() pins the shown document
 * by handle and realm, and callOnDocument() runs a function on it only while that realm is still
 * the one shown. The bidi helpers convert between plain JSON and BiDi serialized values.
 */
#include "platform/FirefoxWindow.h"

#include <QUrl>

namespace platform {
namespace {
const QString WindowClosed = QStringLiteral("The browser window was closed.");
constexpr int ClosingBrowserMs = 2000;
const QString AnotherPage = QStringLiteral("The browser window shows another page by now.");
// Where our own small scripts run: a sandbox of the page, out of the reach of its scripts.
const QString Sandbox = QStringLiteral("pelmora");
} // namespace

namespace bidi {

// Turns plain JSON into a BiDi local value recursively; an object becomes a list of key and value
// pairs. Example: {"a": [true]} gives type object with value [["a", {type array, value [{type
// boolean, value true}]}]].
QJsonObject localValue(const QJsonValue& value) {
    const QString type = QStringLiteral("type");
    const QString v = QStringLiteral("value");
    switch (value.type()) {
    case QJsonValue::Null:
        return {{type, QStringLiteral("null")}};
    case QJsonValue::Bool:
        return {{type, QStringLiteral("boolean")}, {v, value.toBool()}};
    case QJsonValue::Double:
        return {{type, QStringLiteral("number")}, {v, value.toDouble()}};
    case QJsonValue::String:
        return {{type, QStringLiteral("string")}, {v, value.toString()}};
    case QJsonValue::Array: {
        QJsonArray items;
        for (const QJsonValue& item : value.toArray())
            items.append(localValue(item));
        return {{type, QStringLiteral("array")}, {v, items}};
    }
    case QJsonValue::Object: {
        QJsonArray pairs;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            pairs.append(QJsonArray{it.key(), localValue(it.value())});
        return {{type, QStringLiteral("object")}, {v, pairs}};
    }
    case QJsonValue::Undefined:
        break;
    }
    return {{type, QStringLiteral("undefined")}};
}

QJsonValue fromRemote(const QJsonObject& remote) {
    const QString type = remote.value(QStringLiteral("type")).toString();
    const QJsonValue value = remote.value(QStringLiteral("value"));
    if (type == QLatin1String("string") || type == QLatin1String("boolean"))
        return value;
    if (type == QLatin1String("null"))
        return QJsonValue::Null;
    // Ordinary numbers arrive as JSON numbers; of the word forms, only "-0" keeps a number (0),
    // and the rest become null.
    if (type == QLatin1String("number")) {
        // NaN and the infinities come as words; JSON has none of them, as a page's JSON.stringify.
        if (value.isString())
            return value.toString() == QLatin1String("-0") ? QJsonValue(0.0) : QJsonValue(QJsonValue::Null);
        return value;
    }
    // The decimal string is read as a double, so large values lose precision; text that is not a
    // number gives 0.
    if (type == QLatin1String("bigint"))
        return value.toString().toDouble();
    if (type == QLatin1String("array") || type == QLatin1String("set")) {
        QJsonArray items;
        for (const QJsonValue& item : value.toArray())
            items.append(fromRemote(item.toObject()));
        return items;
    }
    // Entries come as [key, value] pairs. A key that is itself a serialized value, such as a map's
    // number key, is converted and turned into text; keys that end up equal keep the last value.
    if (type == QLatin1String("object") || type == QLatin1String("map")) {
        QJsonObject object;
        for (const QJsonValue& pair : value.toArray()) {
            const QJsonArray kv = pair.toArray();
            const QString key = kv.at(0).isString() ? kv.at(0).toString()
                                                    : fromRemote(kv.at(0).toObject()).toVariant().toString();
            object.insert(key, fromRemote(kv.at(1).toObject()));
        }
        return object;
    }
    if (type == QLatin1String("undefined"))
        return QJsonValue::Undefined;
    // Nodes, functions and the like have no value to hand over.
    return QJsonObject();
}

} // namespace bidi

// The shared pointer keeps the socket object alive as long as the window; the browser's end
// reaches the window through closed().
FirefoxWindow::FirefoxWindow(std::shared_ptr<BidiSocket> socket, QString context)
    : socket_(std::move(socket)), context_(std::move(context)) {
    connect(socket_.get(), &BidiSocket::closed, this, [this] { closed_ = true; });
    connect(socket_.get(), &BidiSocket::browserEvent, this, &FirefoxWindow::browserEvent);
}

FirefoxWindow::~FirefoxWindow() = default;

// A context is ours when it is this window or one of the frames recorded under it.
bool FirefoxWindow::ours(const QJsonObject& params) const {
    const QString context = params.value(QStringLiteral("context")).toString();
    return context == context_ || frames_.contains(context);
}

// A request that sends something (a form's post, a script's POST), or a navigation of the window's own
// document, as the Chromium window counts them: a page's polling, pictures and beacons are none.
void FirefoxWindow::browserEvent(const QString& method, const QJsonObject& params) {
    const QString context = params.value(QStringLiteral("context")).toString();
    if (method == QLatin1String("browsingContext.contextCreated")) {
        const QString parent = params.value(QStringLiteral("parent")).toString();
        // Frames are recorded transitively: a frame is recorded only if its parent already was, so
        // nested frames inside recorded frames are ours too.
        if (parent == context_ || frames_.contains(parent))
            frames_.insert(context);
        return;
    }
    if (method == QLatin1String("browsingContext.contextDestroyed")) {
        if (context == context_)
            closed_ = true;
        frames_.remove(context);
        return;
    }
    if (method == QLatin1String("network.beforeRequestSent")) {
        if (!ours(params))
            return;
        const QJsonObject request = params.value(QStringLiteral("request")).toObject();
        const QString verb = request.value(QStringLiteral("method")).toString().toUpper();
        const QString initiator = request.value(QStringLiteral("initiatorType")).toString();
        const QString destination = request.value(QStringLiteral("destination")).toString();
        // A request carrying a navigation id in this very context is the window loading its own
        // document, and it counts whatever its method.
        if (context == context_ && !params.value(QStringLiteral("navigation")).toString().isEmpty()) {
            ++activity_;
            return;
        }
        if (initiator == QLatin1String("beacon") || initiator == QLatin1String("ping") ||
            destination == QLatin1String("report"))
            return;
        // Anything else counts only when it may send data. Example: a form's POST from a frame
        // counts; a GET for a picture or a HEAD request does not.
        if (verb != QLatin1String("GET") && verb != QLatin1String("HEAD") && verb != QLatin1String("OPTIONS"))
            ++activity_;
        return;
    }
    // Navigation events of frames are ignored: only the top document's navigations settle busy().
    if (context != context_)
        return;
    const QString navigation = params.value(QStringLiteral("navigation")).toString();
    // committed_ collects each navigation id that reached load, commit, DOMContentLoaded, failure
    // or abort; busy() needs any one of them, so a failed navigation also ends the wait. Only load
    // emits loaded().
    if (method == QLatin1String("browsingContext.load")) {
        committed_.insert(navigation);
        emit loaded();
    } else if (method == QLatin1String("browsingContext.navigationCommitted") ||
               method == QLatin1String("browsingContext.domContentLoaded") ||
               method == QLatin1String("browsingContext.navigationFailed") ||
               method == QLatin1String("browsingContext.navigationAborted")) {
        committed_.insert(navigation);
    } else if (method == QLatin1String("browsingContext.navigationStarted") ||
               method == QLatin1String("browsingContext.fragmentNavigated") ||
               method == QLatin1String("browsingContext.historyUpdated")) {
        ++activity_;
    }
}

bool FirefoxWindow::isOpen() const {
    // poll() reads what the browser has sent so far, so a contextDestroyed or an end of connection
    // already in the pipe is applied before answering.
    socket_->poll();
    return !closed_ && socket_->isOpen();
}

bool FirefoxWindow::checkOpen(QString* error) const {
    if (isOpen())
        return true;
    // An ending browser closes its windows first and its connection right after: wait for that, so
    // the answer does not depend on which of the two was read first.
    if (socket_->isOpen())
        socket_->waitClosed(ClosingBrowserMs);
    *error = socket_->isOpen() ? WindowClosed : QStringLiteral("The browser was closed.");
    return false;
}

QJsonObject FirefoxWindow::call(const QString& method, const QJsonObject& params, QString* error) {
    if (!checkOpen(error))
        return {};
    // Cleared first so that an empty error means this call succeeded; on failure with the window
    // gone, the browser's message is replaced by the closed-window or closed-browser one.
    error->clear();
    const QJsonObject result = socket_->call(method, params, error);
    if (!error->isEmpty() && !isOpen())
        checkOpen(error);
    return result;
}

void FirefoxWindow::close() {
    if (isOpen())
        socket_->send(QStringLiteral("browsingContext.close"), {{QStringLiteral("context"), context_}});
}

bool FirefoxWindow::navigate(const QString& address, QString* error) {
    if (!checkOpen(error))
        return false;
    // Trimmed text is read as a user would type it: QUrl::fromUserInput turns "example.org" into
    // an http address.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid() || url.isEmpty()) {
        *error = QStringLiteral("The link \"%1\" is not a web address.").arg(address);
        return false;
    }
    // The previous document's state is dropped, so busy() waits for the new navigation and
    // callOnDocument() refuses until keepDocument() runs again.
    navigation_.clear();
    committed_.clear();
    realm_.clear();
    handle_.clear();
    // The answer comes once the navigation has started; busy() then waits for its document, so the
    // program stays responsive meanwhile.
    navigateCall_ = socket_->send(QStringLiteral("browsingContext.navigate"),
                                  {{QStringLiteral("context"), context_},
                                   {QStringLiteral("url"), QString::fromUtf8(url.toEncoded())},
                                   {QStringLiteral("wait"), QStringLiteral("none")}});
    return true;
}

bool FirefoxWindow::show(QString* error) {
    call(QStringLiteral("browsingContext.activate"), {{QStringLiteral("context"), context_}}, error);
    return error->isEmpty();
}

QRect FirefoxWindow::bounds(QString* error) {
    const QJsonObject result =
        call(QStringLiteral("script.evaluate"),
             {{QStringLiteral("expression"), QStringLiteral("[screenX, screenY, outerWidth, outerHeight]")},
              {QStringLiteral("target"),
               QJsonObject{{QStringLiteral("context"), context_}, {QStringLiteral("sandbox"), Sandbox}}},
              {QStringLiteral("awaitPromise"), false}},
             error);
    if (!error->isEmpty())
        return {};
    // The sandbox's array comes back serialized; fromRemote makes it four plain numbers, read as
    // x, y, width and height.
    const QJsonArray b = bidi::fromRemote(result.value(QStringLiteral("result")).toObject()).toArray();
    if (b.size() != 4) {
        *error = QStringLiteral("The browser did not say where its window is.");
        return {};
    }
    return QRect(b.at(0).toInt(), b.at(1).toInt(), b.at(2).toInt(), b.at(3).toInt());
}

bool FirefoxWindow::busy(QString* error) {
    error->clear();
    if (!checkOpen(error))
        return false;
    // Nothing to wait for: no navigate() since the last settled one.
    if (navigateCall_ == 0 && navigation_.isEmpty())
        return false;
    // There are two stages. First the navigate command's answer, taken from the socket once it has
    // arrived, names the navigation; then the wait is for an event that settles that name. Each
    // call moves on without blocking, so the caller polls busy().
    if (navigateCall_ != 0) {
        QJsonObject answer;
        if (!socket_->takeAnswer(navigateCall_, &answer))
            return true;
        navigateCall_ = 0;
        // A refusal ends the wait at once; its message, or else its error code, becomes the error.
        if (answer.value(QStringLiteral("type")).toString() == QLatin1String("error")) {
            *error = answer.value(QStringLiteral("message")).toString();
            if (error->isEmpty())
                *error = answer.value(QStringLiteral("error")).toString();
            return false;
        }
        navigation_ =
            answer.value(QStringLiteral("result")).toObject().value(QStringLiteral("navigation")).toString();
        // A navigation the browser did not name (a fragment of the page shown) has nothing to wait for.
        if (navigation_.isEmpty())
            return false;
    }
    // Events fill committed_ whether or not the answer was taken, so one read earlier still
    // counts. Example: load for navigation N arrives, then the answer naming N; this same call
    // returns false.
    if (!committed_.contains(navigation_))
        return true;
    navigation_.clear();
    return false;
}

QString FirefoxWindow::currentRealm(QString* error) {
    const QJsonArray realms =
        call(QStringLiteral("script.getRealms"),
             {{QStringLiteral("context"), context_}, {QStringLiteral("type"), QStringLiteral("window")}},
             error)
            .value(QStringLiteral("realms"))
            .toArray();
    // The page's own realm, not a sandbox of ours.
    for (const QJsonValue& r : realms) {
        const QJsonObject realm = r.toObject();
        // The first realm without a sandbox key is taken as the page's own; on error or when there
        // is none, the result is empty.
        if (!realm.contains(QStringLiteral("sandbox")))
            return realm.value(QStringLiteral("realm")).toString();
    }
    return {};
}

bool FirefoxWindow::keepDocument(QString* error) {
    error->clear();
    // The realm is read before and after the document, so both belong to one page even if the page
    // moved on in between.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString before = currentRealm(error);
        if (!error->isEmpty())
            return false;
        // No page realm yet, as between two documents: the next attempt asks again at once.
        if (before.isEmpty())
            continue;
        // Root ownership makes the browser keep the document object behind the handle, so later
        // calls can pass it as this.
        const QJsonObject evaluated =
            call(QStringLiteral("script.evaluate"),
                 {{QStringLiteral("expression"), QStringLiteral("document")},
                  {QStringLiteral("target"), QJsonObject{{QStringLiteral("realm"), before}}},
                  {QStringLiteral("awaitPromise"), false},
                  {QStringLiteral("resultOwnership"), QStringLiteral("root")}},
                 error);
        // A failed evaluation is not final: it leaves the handle empty, and the loop tries again
        // while attempts remain.
        error->clear();
        const QString after = currentRealm(error);
        if (!error->isEmpty())
            return false;
        // The realm changed while the document was read, so the handle may belong to the old page
        // and is not kept.
        if (before != after)
            continue;
        handle_ =
            evaluated.value(QStringLiteral("result")).toObject().value(QStringLiteral("handle")).toString();
        realm_ = after;
        if (!handle_.isEmpty())
            return true;
    }
    *error = QStringLiteral("The page has no document.");
    return false;
}

bool FirefoxWindow::showsKeptDocument(QString* error) {
    error->clear();
    const QString shown = currentRealm(error);
    // Also false on error, with error set.
    return error->isEmpty() && shown == realm_;
}

QString FirefoxWindow::documentUrl(QString* error) {
    // The getter is taken from Document.prototype, so a URL property that the page defines on the
    // document object itself is bypassed.
    return callOnDocument(
               QStringLiteral("function() { return Object.getOwnPropertyDescriptor(Document.prototype, "
                              "'URL').get.call(this); }"),
               {}, error)
        .toString();
}

bool FirefoxWindow::pressEnter(QString* error) {
    // U+E007 is the WebDriver key value for Enter; a keyDown and keyUp pair makes one press in
    // whatever has focus in the window.
    const QString enter = QString(QChar(0xE007));
    call(QStringLiteral("input.performActions"),
         {{QStringLiteral("context"), context_},
          {QStringLiteral("actions"),
           QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("key")},
                                  {QStringLiteral("id"), QStringLiteral("keyboard")},
                                  {QStringLiteral("actions"),
                                   QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("keyDown")},
                                                          {QStringLiteral("value"), enter}},
                                              QJsonObject{{QStringLiteral("type"), QStringLiteral("keyUp")},
                                                          {QStringLiteral("value"), enter}}}}}}}},
         error);
    return error->isEmpty();
}

QString FirefoxWindow::readyState(QString* error) {
    const QJsonValue state = callOnDocument(
        QStringLiteral("function() { return Object.getOwnPropertyDescriptor(Document.prototype, "
                       "'readyState').get.call(this); }"),
        {}, error);
    return error->isEmpty() ? state.toString() : QString();
}

QJsonValue FirefoxWindow::callOnDocument(const QString& function, const QJsonArray& arguments,
                                         QString* error) {
    error->clear();
    // keepDocument() must have succeeded since the last navigate(), which clears the handle.
    if (handle_.isEmpty()) {
        *error = QStringLiteral("No page has been loaded.");
        return {};
    }
    if (!checkOpen(error))
        return {};
    // The function only ever runs in the kept document's realm; which realm is shown is asked first
    // and its answer read after, so the check costs no extra round trip.
    const int realms = socket_->send(
        QStringLiteral("script.getRealms"),
        {{QStringLiteral("context"), context_}, {QStringLiteral("type"), QStringLiteral("window")}});
    QJsonArray values;
    for (const QJsonValue& argument : arguments)
        values.append(bidi::localValue(argument));
    // The function runs with the kept document as this, in the kept realm where the handle is
    // valid; ownership none keeps no handle for the result.
    const QJsonObject result =
        call(QStringLiteral("script.callFunction"),
             {{QStringLiteral("functionDeclaration"), function},
              {QStringLiteral("this"), QJsonObject{{QStringLiteral("handle"), handle_}}},
              {QStringLiteral("arguments"), values},
              {QStringLiteral("target"), QJsonObject{{QStringLiteral("realm"), realm_}}},
              {QStringLiteral("awaitPromise"), false},
              {QStringLiteral("resultOwnership"), QStringLiteral("none")}},
             error);
    QJsonObject shownAnswer;
    // The realms answer was asked for before the function call and is read now; if it has not
    // arrived by the time the function's answer has, the call counts as made on another page.
    const bool answered = socket_->takeAnswer(realms, &shownAnswer);
    QString shown;
    for (const QJsonValue& r :
         shownAnswer.value(QStringLiteral("result")).toObject().value(QStringLiteral("realms")).toArray())
        if (!r.toObject().contains(QStringLiteral("sandbox")))
            shown = r.toObject().value(QStringLiteral("realm")).toString();
    if (!error->isEmpty()) {
        // The page went away between the check above and the call: its realm went with it.
        if (isOpen() && (error->contains(QLatin1String("realm"), Qt::CaseInsensitive) ||
                         error->contains(QLatin1String("handle"), Qt::CaseInsensitive) ||
                         error->contains(QLatin1String("no such frame"), Qt::CaseInsensitive)))
            *error = AnotherPage;
        return {};
    }
    if (!answered || shown != realm_) {
        *error = isOpen() ? AnotherPage : WindowClosed;
        return {};
    }
    // A thrown exception comes back as a result of type exception rather than as an error; its
    // text becomes the error.
    if (result.value(QStringLiteral("type")).toString() == QLatin1String("exception")) {
        const QJsonObject details = result.value(QStringLiteral("exceptionDetails")).toObject();
        *error = details.value(QStringLiteral("text")).toString();
        if (error->isEmpty())
            *error = QStringLiteral("The page function failed.");
        return {};
    }
    return bidi::fromRemote(result.value(QStringLiteral("result")).toObject());
}

} // namespace platform
