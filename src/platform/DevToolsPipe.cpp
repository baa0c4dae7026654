/*
 * Runs a browser with its DevTools pipe on fds 3 and 4 and exchanges NUL-terminated JSON messages
 * with it over one end of a Unix socket pair. start() spawns the process and passes the parent's
 * end to attach(), which watches it with a socket notifier. Every read goes through
 * readAvailable(), whether it comes from the notifier, poll(), call() or waitClosed(); it splits
 * the stream at NULs and lets handle() file each answer by id or emit it as an event. close() is
 * the single teardown path: it drops descriptor and buffer, reaps the child later and emits
 * closed() once.
 */
#include "platform/DevToolsPipe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent's own environment, walked in start() so the child inherits every variable not given
// explicitly.
extern char** environ;

namespace platform {
namespace {

// A connected pair whose ends sit above the descriptors the child is given, closed on exec. A
// socket rather than a pipe, so a write after the browser went away fails instead of raising SIGPIPE.
bool makePair(int fds[2]) {
    int raw[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, raw) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        // Duplicating to the lowest free number from 10 keeps both ends off 0 to 4, which the
        // child's file actions reopen or overwrite; F_DUPFD_CLOEXEC keeps close-on-exec on the
        // copy.
        fds[i] = ::fcntl(raw[i], F_DUPFD_CLOEXEC, 10);
        ::close(raw[i]);
    }
    return fds[0] >= 0 && fds[1] >= 0;
}

QString systemError(const char* what, int code) {
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(code)));
}

// Reaps the finished browser so it leaves no zombie; it may take a moment to exit.
void reapLater(pid_t pid, int attempts = 20) {
    // waitpid gives the pid once reaped, -1 on error and 0 while the child runs; only 0 schedules
    // another look. With the default 20 attempts 500 ms apart, the checks go on for about ten
    // seconds.
    if (pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) != 0 || attempts == 0)
        return;
    QTimer::singleShot(500, [pid, attempts] { reapLater(pid, attempts - 1); });
}

} // namespace

DevToolsPipe::DevToolsPipe() = default;

DevToolsPipe::~DevToolsPipe() {
    close();
}

bool DevToolsPipe::start(const QString& program, const QStringList& arguments, QString* error,
                         const QStringList& environment) {
    close();
    int pair[2] = {-1, -1};
    if (!makePair(pair)) {
        *error = systemError("Cannot create the browser pipe", errno);
        for (int fd : pair)
            if (fd >= 0)
                ::close(fd);
        return false;
    }

    QList<QByteArray> args{QFile::encodeName(program), QByteArrayLiteral("--remote-debugging-pipe")};
    for (const QString& a : arguments)
        args << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The entries given replace variables of the same name.
    QList<QByteArray> env;
    for (const QString& e : environment)
        env << e.toLocal8Bit();
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // The name keeps its '=', so a given "LANG=C" replaces the parent's LANG but not its
        // LANGUAGE, because "LANG=C" does not start with "LANGUAGE=".
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        if (std::none_of(env.cbegin(), env.cend(), [&](const QByteArray& a) { return a.startsWith(name); }))
            env << entry;
    }
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The browser reads commands from fd 3 and writes to fd 4: both are its end of the pair.
    posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 4);
    // Every other descriptor from 5 up is closed in the child, whatever its close-on-exec flag.
    posix_spawn_file_actions_addclosefrom_np(&actions, 5);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: a Ctrl+C in the program's terminal does not reach the browser.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const int rc = ::posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    if (rc != 0) {
        pid_ = -1;
        ::close(pair[0]);
        *error = systemError("Cannot start the browser", rc);
        return false;
    }
    attach(pair[0]);
    return true;
}

void DevToolsPipe::attach(int fd) {
    if (isOpen())
        close();
    fd_ = fd;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readAvailable(0); });
}

int DevToolsPipe::send(const QString& method, const QJsonObject& params, const QString& sessionId) {
    // The id is used up even when nothing is sent; call() then finds the pipe closed instead of
    // waiting for an answer that cannot come.
    const int id = nextId_++;
    if (fd_ < 0)
        return id;
    QJsonObject message{
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    if (!sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), sessionId);
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\0');
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // send may write only part of the message, and the loop moves past what went out;
        // MSG_NOSIGNAL keeps a vanished browser from raising SIGPIPE.
        const ssize_t n = ::send(fd_, p, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close();
            break;
        }
        p += n;
        left -= n;
    }
    return id;
}

QJsonObject DevToolsPipe::call(const QString& method, const QJsonObject& params, const QString& sessionId,
                               QString* error, int timeoutMs) {
    const int id = send(method, params, sessionId);
    QElapsedTimer clock;
    clock.start();
    QJsonObject answer;
    // Each pass waits at most the time left, handling other answers and events meanwhile. Example:
    // timeoutMs 10000 with 9400 ms gone gives a 600 ms wait.
    while (!takeAnswer(id, &answer)) {
        if (!isOpen()) {
            *error = QStringLiteral("The browser was closed.");
            return {};
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            *error = QStringLiteral("The browser did not answer.");
            return {};
        }
        readAvailable(static_cast<int>(left));
    }
    if (answer.contains(QStringLiteral("error"))) {
        *error = answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        if (error->isEmpty())
            *error = QStringLiteral("The browser refused %1.").arg(method);
        return {};
    }
    return answer.value(QStringLiteral("result")).toObject();
}

bool DevToolsPipe::takeAnswer(int id, QJsonObject* answer) {
    const auto it = answers_.constFind(id);
    if (it == answers_.constEnd())
        return false;
    *answer = *it;
    answers_.erase(it);
    return true;
}

void DevToolsPipe::poll() {
    readAvailable(0);
}

bool DevToolsPipe::waitClosed(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (isOpen()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        readAvailable(static_cast<int>(left));
    }
    return true;
}

void DevToolsPipe::readAvailable(int waitMs) {
    if (fd_ < 0)
        return;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    if (ready <= 0)
        return;
    char chunk[65536];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        close();
        return;
    }
    buffer_.append(chunk, n);
    qsizetype end;
    // Each complete message is cut off at its NUL; a partial tail stays in buffer_ for the next
    // read. Example: "x\0y" handles "x" and keeps "y".
    while ((end = buffer_.indexOf('\0')) >= 0) {
        const QByteArray message = buffer_.left(end);
        buffer_.remove(0, end + 1);
        handle(message);
    }
}

void DevToolsPipe::handle(const QByteArray& message) {
    // Text that is not a JSON object parses to an empty object with neither id nor method, and is
    // dropped.
    const QJsonObject json = QJsonDocument::fromJson(message).object();
    if (json.contains(QStringLiteral("id"))) {
        // Answers are filed even when no one waits; a repeated id replaces the older answer.
        answers_.insert(json.value(QStringLiteral("id")).toInt(), json);
        return;
    }
    const QString method = json.value(QStringLiteral("method")).toString();
    if (!method.isEmpty())
        emit browserEvent(method, json.value(QStringLiteral("params")).toObject(),
                          json.value(QStringLiteral("sessionId")).toString());
}

void DevToolsPipe::close() {
    // Read first, so closed() is emitted only by the call that actually ends the connection.
    const bool wasOpen = isOpen();
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    if (pid_ > 0)
        reapLater(pid_);
    pid_ = -1;
    if (wasOpen)
        emit closed();
}

} // namespace platform
