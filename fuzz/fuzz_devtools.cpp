// libFuzzer target for the browser's side of the DevTools pipe: any bytes, cut into pieces anywhere,
// go through the pipe reader. Every NUL-ended message is handled once, in order: an answer (with an
// "id") is kept for its command, a JSON object with a "method" becomes one event, the rest is dropped;
// bytes after the last NUL are not a message. The windows' event handling runs on the same events.
#include "platform/ChromiumWindow.h"
#include "platform/DevToolsPipe.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

[[noreturn]] void fault(const char* what, const QByteArray& input) {
    std::fprintf(stderr, "%s\n  input: \"%s\"\n", what, input.toPercentEncoding().constData());
    std::abort();
}

// What the reader should make of the whole stream.
void expected(const QByteArray& stream, int* events, QList<int>* ids) {
    qsizetype from = 0;
    for (qsizetype end; (end = stream.indexOf('\0', from)) >= 0; from = end + 1) {
        const QJsonObject json = QJsonDocument::fromJson(stream.mid(from, end - from)).object();
        if (json.contains(QStringLiteral("id")))
            ids->append(json.value(QStringLiteral("id")).toInt());
        else if (!json.value(QStringLiteral("method")).toString().isEmpty())
            ++*events;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte says where the stream is cut: every (n + 1)th byte ends a piece.
    const int piece = data[0] + 1;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    auto pipe = std::make_shared<platform::DevToolsPipe>();
    int events = 0;
    QObject::connect(pipe.get(), &platform::DevToolsPipe::browserEvent,
                     [&events](const QString&, const QJsonObject&, const QString&) { ++events; });
    pipe->attach(fds[0]);
    {
        platform::ChromiumWindow window(pipe, QStringLiteral("target"), QStringLiteral("session"));
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            const QByteArray part = stream.mid(at, piece);
            if (::write(fds[1], part.constData(), size_t(part.size())) != part.size())
                fault("the test could not write", stream);
            pipe->poll();
        }
        ::close(fds[1]);
        if (!pipe->waitClosed(5000))
            fault("the reader did not see the end of the stream", stream);
        (void)window.isOpen();
    }
    int wantEvents = 0;
    QList<int> ids;
    expected(stream, &wantEvents, &ids);
    if (events != wantEvents)
        fault("events lost or made up", stream);
    // Each answer is there once for its command (a later answer with the same id replaces it).
    for (const int id : ids) {
        QJsonObject answer;
        if (!pipe->takeAnswer(id, &answer) && ids.count(id) == 1)
            fault("an answer lost", stream);
    }
    return 0;
}
