/*
 * Puts secrets on the system clipboard and wipes them later. copySecret places the text with a
 * hint format, keeps a copy in secret_ and starts a single-shot timer. When the timer fires, or
 * clearSecret is called, clearIfStillHeld clears the clipboard only if it still shows that exact
 * text, then forgets the copy. instance() makes the one program-wide service lazily, owned by the
 * application object.
 */
#include "windows/common/Clipboard.h"

#include "windows/common/Guarded.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

Clipboard::Clipboard(std::chrono::milliseconds clearDelay, QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(clearDelay);
    connect(&timer_, &QTimer::timeout, this, handlers::guarded(this, &Clipboard::clearIfStillHeld));
}

Clipboard::~Clipboard() = default;

namespace {

QPointer<Clipboard>& programService() {
    static QPointer<Clipboard> service;
    return service;
}

} // namespace

Clipboard* Clipboard::instance() {
    QPointer<Clipboard>& service = programService();
    // The QPointer goes null once the service is deleted, by dropInstance or with the application,
    // so the next call makes a fresh one.
    if (!service)
        service = new Clipboard(DefaultClearDelay, QCoreApplication::instance());
    return service;
}

void Clipboard::dropInstance() {
    delete programService().data();
}

void Clipboard::setClearDelay(std::chrono::milliseconds delay) {
    timer_.setInterval(delay);
}

std::chrono::milliseconds Clipboard::clearDelay() const {
    return timer_.intervalAsDuration();
}

void Clipboard::copySecret(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData(SecretHintFormat, QByteArrayLiteral("secret"));
    clipboard->setMimeData(mime);
    secret_ = text;
    // Starting a running timer restarts it, so the delay counts from the latest copy.
    timer_.start();
}

void Clipboard::clearSecret() {
    timer_.stop();
    // With nothing remembered there is nothing to clear, so only the pending timer is stopped.
    if (!secret_.isEmpty())
        clearIfStillHeld();
}

void Clipboard::clearIfStillHeld() {
    // Whatever the user copied since stays.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->text() == secret_)
        clipboard->clear();
    secret_.clear();
}
