#include "platform/ChromiumWindow.h"

#include <QUrl>

namespace platform {
namespace {
const QString WindowClosed = QStringLiteral("The browser window was closed.");
constexpr int ClosingBrowserMs = 2000;
const QString AnotherPage = QStringLiteral("The browser window shows another page by now.");
} // namespace

// A request that sends something (a form's post, a script's POST), or a navigation of the window's own
// document. A page's polling, pictures and beacons are none: they would hide a sending that never was.
bool ChromiumWindow::sends(const QString& method, const QJsonObject& params) const {
    const bool mainFrame = params.value(QStringLiteral("frameId")).toString() == targetId_;
    if (method == QLatin1String("Network.requestWillBeSent")) {
        const QString type = params.value(QStringLiteral("type")).toString();
        const QString verb = params.value(QStringLiteral("request"))
                                 .toObject()
                                 .value(QStringLiteral("method"))
                                 .toString()
                                 .toUpper();
        if (type == QLatin1String("Document") && mainFrame)
            return true;
        return type != QLatin1String("Ping") && type != QLatin1String("CSPViolationReport") &&
               verb != QLatin1String("GET") && verb != QLatin1String("HEAD") &&
               verb != QLatin1String("OPTIONS");
    }
    return mainFrame && (method == QLatin1String("Page.frameRequestedNavigation") ||
                         method == QLatin1String("Page.frameStartedLoading") ||
                         method == QLatin1String("Page.navigatedWithinDocument"));
}

ChromiumWindow::ChromiumWindow(std::shared_ptr<DevToolsPipe> pipe, QString targetId, QString sessionId)
    : pipe_(std::move(pipe)), targetId_(std::move(targetId)), sessionId_(std::move(sessionId)) {
    connect(pipe_.get(), &DevToolsPipe::closed, this, [this] { closed_ = true; });
    connect(pipe_.get(), &DevToolsPipe::browserEvent, this,
            [this](const QString& method, const QJsonObject& params, const QString& session) {
                if ((method == QLatin1String("Target.detachedFromTarget") &&
                     params.value(QStringLiteral("sessionId")).toString() == sessionId_) ||
                    (method == QLatin1String("Target.targetDestroyed") &&
                     params.value(QStringLiteral("targetId")).toString() == targetId_))
                    closed_ = true;
                else if (session != sessionId_)
                    return;
                else if (method == QLatin1String("Page.loadEventFired"))
                    emit loaded();
                else if (sends(method, params))
                    ++activity_;
            });
}

ChromiumWindow::~ChromiumWindow() {
    // The window stays on the screen for the user; only our session on it ends.
    if (!closed_ && pipe_->isOpen())
        pipe_->send(QStringLiteral("Target.detachFromTarget"), {{QStringLiteral("sessionId"), sessionId_}});
}

bool ChromiumWindow::isOpen() const {
    pipe_->poll();
    return !closed_ && pipe_->isOpen();
}

bool ChromiumWindow::checkOpen(QString* error) const {
    if (isOpen())
        return true;
    // An ending browser closes its windows first and its pipe right after: wait for that, so the
    // answer does not depend on which of the two was read first.
    if (pipe_->isOpen())
        pipe_->waitClosed(ClosingBrowserMs);
    *error = pipe_->isOpen() ? WindowClosed : QStringLiteral("The browser was closed.");
    return false;
}

QJsonObject ChromiumWindow::call(const QString& method, const QJsonObject& params, QString* error) {
    if (!checkOpen(error))
        return {};
    error->clear();
    const QJsonObject result = pipe_->call(method, params, sessionId_, error);
    if (!error->isEmpty() && !isOpen())
        checkOpen(error);
    return result;
}

void ChromiumWindow::close() {
    if (isOpen())
        pipe_->send(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), targetId_}});
}

bool ChromiumWindow::navigate(const QString& address, QString* error) {
    if (!checkOpen(error))
        return false;
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid() || url.isEmpty()) {
        *error = QStringLiteral("The link \"%1\" is not a web address.").arg(address);
        return false;
    }
    navigateError_.clear();
    documentLoaderId_.clear();
    documentObjectId_.clear();
    // The answer comes once the new document is committed, which may take as long as the server does;
    // busy() watches for it so the program stays responsive meanwhile.
    navigateCall_ = pipe_->send(QStringLiteral("Page.navigate"),
                                {{QStringLiteral("url"), QString::fromUtf8(url.toEncoded())}}, sessionId_);
    return true;
}

bool ChromiumWindow::show(QString* error) {
    const QJsonObject window =
        call(QStringLiteral("Browser.getWindowForTarget"), {{QStringLiteral("targetId"), targetId_}}, error);
    if (!error->isEmpty())
        return false;
    call(QStringLiteral("Browser.setWindowBounds"),
         {{QStringLiteral("windowId"), window.value(QStringLiteral("windowId"))},
          {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("windowState"), QStringLiteral("normal")}}}},
         error);
    if (!error->isEmpty())
        return false;
    call(QStringLiteral("Page.bringToFront"), {}, error);
    return error->isEmpty();
}

QRect ChromiumWindow::bounds(QString* error) {
    const QJsonObject window =
        call(QStringLiteral("Browser.getWindowForTarget"), {{QStringLiteral("targetId"), targetId_}}, error);
    if (!error->isEmpty())
        return {};
    const QJsonObject b = window.value(QStringLiteral("bounds")).toObject();
    return QRect(b.value(QStringLiteral("left")).toInt(), b.value(QStringLiteral("top")).toInt(),
                 b.value(QStringLiteral("width")).toInt(), b.value(QStringLiteral("height")).toInt());
}

bool ChromiumWindow::busy(QString* error) {
    error->clear();
    if (!checkOpen(error))
        return false;
    if (navigateCall_ == 0)
        return false;
    QJsonObject answer;
    if (!pipe_->takeAnswer(navigateCall_, &answer))
        return true;
    navigateCall_ = 0;
    if (answer.contains(QStringLiteral("error"))) {
        navigateError_ =
            answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        *error = navigateError_;
        return false;
    }
    return false;
}

QString ChromiumWindow::currentLoaderId(QString* error) {
    const QJsonObject tree = call(QStringLiteral("Page.getFrameTree"), {}, error);
    return tree.value(QStringLiteral("frameTree"))
        .toObject()
        .value(QStringLiteral("frame"))
        .toObject()
        .value(QStringLiteral("loaderId"))
        .toString();
}

bool ChromiumWindow::keepDocument(QString* error) {
    error->clear();
    // The loader is read before and after the document, so both belong to one page even if the page
    // moved on in between.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString before = currentLoaderId(error);
        const QJsonObject evaluated =
            call(QStringLiteral("Runtime.evaluate"),
                 {{QStringLiteral("expression"), QStringLiteral("document")}}, error);
        const QString after = currentLoaderId(error);
        if (!error->isEmpty())
            return false;
        if (before != after)
            continue;
        documentObjectId_ =
            evaluated.value(QStringLiteral("result")).toObject().value(QStringLiteral("objectId")).toString();
        documentLoaderId_ = after;
        if (!documentObjectId_.isEmpty())
            return true;
    }
    *error = QStringLiteral("The page has no document.");
    return false;
}

bool ChromiumWindow::showsKeptDocument(QString* error) {
    error->clear();
    const QString shown = currentLoaderId(error);
    return error->isEmpty() && shown == documentLoaderId_;
}

QString ChromiumWindow::documentUrl(QString* error) {
    return callOnDocument(
               QStringLiteral("function() { return Object.getOwnPropertyDescriptor(Document.prototype, "
                              "'URL').get.call(this); }"),
               {}, error)
        .toString();
}

bool ChromiumWindow::pressEnter(QString* error) {
    // A key reaches the page's focused box only while the page has the focus: another window of ours or
    // the browser's may have taken it since the box was focused.
    call(QStringLiteral("Emulation.setFocusEmulationEnabled"), {{QStringLiteral("enabled"), true}}, error);
    if (!error->isEmpty())
        return false;
    for (const char* type : {"keyDown", "keyUp"}) {
        QJsonObject key{{QStringLiteral("type"), QString::fromLatin1(type)},
                        {QStringLiteral("key"), QStringLiteral("Enter")},
                        {QStringLiteral("code"), QStringLiteral("Enter")},
                        {QStringLiteral("windowsVirtualKeyCode"), 13},
                        {QStringLiteral("nativeVirtualKeyCode"), 13}};
        if (qstrcmp(type, "keyDown") == 0)
            key.insert(QStringLiteral("text"), QStringLiteral("\r"));
        call(QStringLiteral("Input.dispatchKeyEvent"), key, error);
        if (!error->isEmpty())
            return false;
    }
    return true;
}

QString ChromiumWindow::readyState(QString* error) {
    const QJsonValue state = callOnDocument(
        QStringLiteral("function() { return Object.getOwnPropertyDescriptor(Document.prototype, "
                       "'readyState').get.call(this); }"),
        {}, error);
    return error->isEmpty() ? state.toString() : QString();
}

QJsonValue ChromiumWindow::callOnDocument(const QString& function, const QJsonArray& arguments,
                                          QString* error) {
    error->clear();
    if (documentObjectId_.isEmpty()) {
        *error = QStringLiteral("No page has been loaded.");
        return {};
    }
    if (!checkOpen(error))
        return {};
    // The document kept must still be the one shown. The function only ever runs on the kept document,
    // never on a later page; the question which one is shown goes out first and its answer is read
    // after, so the check costs no extra round trip.
    const int frames = pipe_->send(QStringLiteral("Page.getFrameTree"), {}, sessionId_);
    QJsonArray wrapped;
    for (const QJsonValue& argument : arguments)
        wrapped.append(QJsonObject{{QStringLiteral("value"), argument}});
    const QJsonObject result = call(QStringLiteral("Runtime.callFunctionOn"),
                                    {{QStringLiteral("objectId"), documentObjectId_},
                                     {QStringLiteral("functionDeclaration"), function},
                                     {QStringLiteral("arguments"), wrapped},
                                     {QStringLiteral("returnByValue"), true}},
                                    error);
    QJsonObject tree;
    const bool answered = pipe_->takeAnswer(frames, &tree);
    const QString shown = tree.value(QStringLiteral("result"))
                              .toObject()
                              .value(QStringLiteral("frameTree"))
                              .toObject()
                              .value(QStringLiteral("frame"))
                              .toObject()
                              .value(QStringLiteral("loaderId"))
                              .toString();
    if (!error->isEmpty()) {
        // The page went away between the check above and the call: its objects went with it.
        if (isOpen() && (error->startsWith(QLatin1String("Cannot find context")) ||
                         error->startsWith(QLatin1String("Could not find object"))))
            *error = AnotherPage;
        return {};
    }
    if (!answered || shown != documentLoaderId_) {
        *error = isOpen() ? AnotherPage : QStringLiteral("The browser window was closed.");
        return {};
    }
    const QJsonObject exception = result.value(QStringLiteral("exceptionDetails")).toObject();
    if (!exception.isEmpty()) {
        *error = exception.value(QStringLiteral("exception"))
                     .toObject()
                     .value(QStringLiteral("description"))
                     .toString();
        if (error->isEmpty())
            *error = exception.value(QStringLiteral("text")).toString();
        return {};
    }
    return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

} // namespace platform
