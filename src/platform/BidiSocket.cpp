/*
 * Runs a browser as a child process and drives it over WebDriver BiDi. start forks the browser
 * with remote debugging on a port of its choosing and reads that port from the browser's output in
 * the log file. connectTo then opens a WebSocket to it through handshake and starts the single
 * session. send and call write JSON commands as masked text frames with rising ids. readAvailable
 * and takeFrames reassemble incoming frames, and handle stores answers by id for call to collect
 * while events go out through browserEvent.
 */
#include "platform/BidiSocket.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

QString systemError(const char* what, int code) {
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(code)));
}

// Collects the child's exit status without blocking, checking every 500 ms up to 20 more times so
// an ended child does not stay a zombie. After that it gives up.
void reapLater(pid_t pid, int attempts = 20) {
    if (pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) != 0 || attempts == 0)
        return;
    QTimer::singleShot(500, [pid, attempts] { reapLater(pid, attempts - 1); });
}

// True while the child has not exited: waitpid with WNOHANG returns 0 for a live child, and it
// reaps a child that has ended.
bool running(pid_t pid) {
    return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
        // Short writes loop until every byte is sent.
        const ssize_t n = ::send(fd, p, static_cast<size_t>(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

enum Opcode { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

} // namespace

BidiSocket::BidiSocket() = default;

BidiSocket::~BidiSocket() {
    close();
}

bool BidiSocket::start(const QString& program, const QStringList& arguments, const QString& logFile,
                       QString* error, const QStringList& environment, int timeoutMs) {
    close();
    // Port 0: the browser takes a free one and says which.
    QList<QByteArray> args{QFile::encodeName(program), QByteArrayLiteral("--remote-debugging-port=0")};
    for (const QString& a : arguments)
        args << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QList<QByteArray> env;
    for (const QString& e : environment)
        env << e.toLocal8Bit();
    // An inherited variable is added only when no given entry names it. The name includes the '=',
    // so HOME= does not match HOMEDIR=.
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        if (std::none_of(env.cbegin(), env.cend(), [&](const QByteArray& a) { return a.startsWith(name); }))
            env << entry;
    }
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const QByteArray log = QFile::encodeName(logFile);
    // The executable is looked up before forking; an empty path means it was not found on the
    // search path.
    const QByteArray path = QFile::encodeName(QStandardPaths::findExecutable(program));
    if (path.isEmpty()) {
        *error = systemError("Cannot start the browser", ENOENT);
        return false;
    }
    // Forked rather than spawned: the browser is told to end when the program does, even when the
    // program is killed (Chromium ends with its pipe; Firefox would stay, holding its profile and
    // its session). Only async-signal-safe calls between fork and exec.
    // Emptied here, before the browser starts, so an address said by an earlier run is never read.
    {
        QFile emptied(logFile);
        if (!emptied.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(logFile, emptied.errorString());
            return false;
        }
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    // The child leaves the parent's session and asks for SIGTERM when its parent dies. It exits if
    // the parent had already died before that request took effect.
    if (child == 0) {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        // stdin comes from /dev/null, and stdout and stderr append to the log, where the address
        // line is later read. Every other inherited descriptor is closed before exec.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.constData(), O_WRONLY | O_APPEND);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
            ::_exit(127);
        ::closefrom(3);
        ::execve(path.constData(), argv.data(), envp.data());
        ::_exit(127);
    }
    const int rc = child < 0 ? errno : 0;
    pid_ = child;
    if (rc != 0) {
        pid_ = -1;
        *error = systemError("Cannot start the browser", rc);
        return false;
    }
    // The browser writes the address it listens on to its output once it is up.
    static const QRegularExpression listening(
        QStringLiteral("WebDriver BiDi listening on ws://127\\.0\\.0\\.1:(\\d+)"));
    QElapsedTimer clock;
    clock.start();
    // Rereads the whole log every 5 ms until the address line appears. If the child exits or the
    // timeout passes, the wait ends and the child is killed and reaped.
    while (port_ == 0) {
        QFile out(logFile);
        if (out.open(QIODevice::ReadOnly)) {
            const QRegularExpressionMatch m = listening.match(QString::fromLocal8Bit(out.readAll()));
            if (m.hasMatch())
                port_ = quint16(m.captured(1).toUInt());
        }
        if (port_ != 0)
            break;
        if (!running(pid_) || clock.elapsed() > timeoutMs) {
            if (running(pid_))
                ::kill(pid_, SIGKILL);
            reapLater(pid_);
            pid_ = -1;
            *error = QStringLiteral("The browser \"%1\" did not start.").arg(program);
            return false;
        }
        QThread::msleep(5);
    }
    // The pid is kept aside because a failing connectTo closes the socket, which clears pid_. The
    // connection gets what is left of the timeout, but at least one second.
    const pid_t pid = pid_;
    if (!connectTo(port_, error, int(std::max<qint64>(1000, timeoutMs - clock.elapsed())))) {
        ::kill(pid, SIGKILL);
        reapLater(pid);
        pid_ = -1;
        return false;
    }
    pid_ = pid;
    return true;
}

bool BidiSocket::connectTo(quint16 port, QString* error, int timeoutMs) {
    // close() resets pid_, so the child's pid is saved and restored, and reconnecting keeps the
    // running browser.
    const pid_t pid = pid_;
    if (fd_ >= 0)
        close();
    pid_ = pid;
    port_ = port;
    if (!handshake(port, error, timeoutMs)) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return false;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readAvailable(0); });
    // The browser allows one session: ours from now on, for as long as it runs.
    call(QStringLiteral("session.new"), {{QStringLiteral("capabilities"), QJsonObject{}}}, error, timeoutMs);
    // Any text in error after the session call counts as a refused session and closes the
    // connection.
    if (!error->isEmpty()) {
        close();
        return false;
    }
    return true;
}

bool BidiSocket::handshake(quint16 port, QString* error, int timeoutMs) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        *error = systemError("Cannot reach the browser", errno);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *error = systemError("Cannot reach the browser", errno);
        return false;
    }
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A 16-byte random nonce, base64-encoded, becomes the Sec-WebSocket-Key the server must
    // answer.
    QByteArray nonce(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), 4);
    const QByteArray key = nonce.toBase64();
    const QByteArray request = "GET /session HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                               "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                               "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!writeAll(fd_, request)) {
        *error = systemError("Cannot reach the browser", errno);
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    QByteArray head;
    qsizetype end = -1;
    // Reads until the blank line that ends the HTTP head, waiting at most the remaining time for
    // each read.
    while ((end = head.indexOf("\r\n\r\n")) < 0) {
        const qint64 left = timeoutMs - clock.elapsed();
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) {
            *error = QStringLiteral("The browser did not answer.");
            return false;
        }
        char chunk[4096];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = QStringLiteral("The browser closed its remote connection.");
            return false;
        }
        head.append(chunk, n);
    }
    // Bytes past the head may already hold the first frames, so they stay in buffer_ for
    // takeFrames.
    buffer_ = head.mid(end + 4);
    head.truncate(end);
    // The expected Sec-WebSocket-Accept is the base64 of the SHA-1 of the key followed by the
    // protocol's fixed suffix. The answer must start with status 101 and contain this value.
    const QByteArray accept =
        QCryptographicHash::hash(QByteArray(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
                                 QCryptographicHash::Sha1)
            .toBase64();
    if (!head.startsWith("HTTP/1.1 101") || !head.contains(accept)) {
        *error = QStringLiteral("The browser refused the remote connection: %1")
                     .arg(QString::fromLatin1(head.left(head.indexOf('\r'))));
        return false;
    }
    return true;
}

bool BidiSocket::sendFrame(int opcode, const QByteArray& payload) {
    if (fd_ < 0)
        return false;
    // A client masks what it sends.
    QByteArray frame;
    // The first byte sets the final-fragment bit, so every message goes out as a single frame.
    frame.append(char(0x80 | opcode));
    const qsizetype size = payload.size();
    // A length under 126 fits in the second byte, a length up to 65535 takes 126 plus two bytes,
    // and anything larger takes 127 plus eight. Each form has the mask bit set. A 300-byte text
    // payload gives header bytes 0x81, 0xFE, 0x01, 0x2C.
    if (size < 126) {
        frame.append(char(0x80 | size));
    } else if (size <= 0xFFFF) {
        frame.append(char(0x80 | 126));
        frame.append(char(size >> 8)).append(char(size & 0xFF));
    } else {
        frame.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(size) >> shift) & 0xFF));
    }
    const quint32 maskWord = QRandomGenerator::global()->generate();
    const char mask[4] = {char(maskWord >> 24), char(maskWord >> 16), char(maskWord >> 8), char(maskWord)};
    frame.append(mask, 4);
    const qsizetype at = frame.size();
    frame.append(payload);
    for (qsizetype i = 0; i < size; ++i)
        frame[at + i] = char(frame[at + i] ^ mask[i % 4]);
    if (!writeAll(fd_, frame)) {
        close();
        return false;
    }
    return true;
}

int BidiSocket::send(const QString& method, const QJsonObject& params) {
    // Ids rise by one per command. The id is returned even when the frame could not be sent, and
    // call then finds the connection closed.
    const int id = nextId_++;
    const QJsonObject message{
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    sendFrame(Text, QJsonDocument(message).toJson(QJsonDocument::Compact));
    return id;
}

QJsonObject BidiSocket::call(const QString& method, const QJsonObject& params, QString* error,
                             int timeoutMs) {
    const int id = send(method, params);
    QElapsedTimer clock;
    clock.start();
    QJsonObject answer;
    // Waits only for this id's answer. Events and other answers read in the meantime are emitted
    // or stored by handle.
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
    // An error answer yields the first non-empty of its message and error fields, or else a
    // generic text naming the method, and the returned object is empty.
    if (answer.value(QStringLiteral("type")).toString() == QLatin1String("error")) {
        *error = answer.value(QStringLiteral("message")).toString();
        if (error->isEmpty())
            *error = answer.value(QStringLiteral("error")).toString();
        if (error->isEmpty())
            *error = QStringLiteral("The browser refused %1.").arg(method);
        return {};
    }
    return answer.value(QStringLiteral("result")).toObject();
}

bool BidiSocket::takeAnswer(int id, QJsonObject* answer) {
    const auto it = answers_.constFind(id);
    if (it == answers_.constEnd())
        return false;
    *answer = *it;
    answers_.erase(it);
    return true;
}

void BidiSocket::poll() {
    readAvailable(0);
}

bool BidiSocket::waitClosed(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // Keeps reading, and answering pings, until a close frame or a failed read closes the socket;
    // returns false on timeout.
    while (isOpen()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        readAvailable(static_cast<int>(left));
    }
    return true;
}

void BidiSocket::readAvailable(int waitMs) {
    if (fd_ < 0)
        return;
    pollfd p{fd_, POLLIN, 0};
    // Waits up to waitMs for data, and a waitMs of 0 only checks. A timeout or poll error leaves
    // everything as it was.
    if (::poll(&p, 1, waitMs) <= 0)
        return;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // A read of 0 bytes means the browser closed the connection; any other read error also closes
    // it.
    if (n <= 0) {
        close();
        return;
    }
    buffer_.append(chunk, n);
    takeFrames();
}

void BidiSocket::takeFrames() {
    // The fd_ check stops parsing once handling a frame has closed the connection.
    while (fd_ >= 0 && buffer_.size() >= 2) {
        const auto byte = [this](qsizetype i) { return quint8(buffer_.at(i)); };
        const bool fin = byte(0) & 0x80;
        const int opcode = byte(0) & 0x0F;
        const bool masked = byte(1) & 0x80;
        quint64 size = byte(1) & 0x7F;
        qsizetype at = 2;
        // A length field of 126 or 127 announces a 2-byte or 8-byte length. With too few bytes
        // buffered, parsing waits for the next read, and an incomplete payload also stays in
        // buffer_.
        if (size == 126) {
            if (buffer_.size() < 4)
                return;
            size = (quint64(byte(2)) << 8) | byte(3);
            at = 4;
        } else if (size == 127) {
            if (buffer_.size() < 10)
                return;
            size = 0;
            for (int i = 0; i < 8; ++i)
                size = (size << 8) | byte(2 + i);
            at = 10;
        }
        if (masked)
            at += 4;
        if (size > quint64(256) * 1024 * 1024) {
            close(); // no answer of ours is this big: the stream is not the browser's
            return;
        }
        if (quint64(buffer_.size() - at) < size)
            return;
        QByteArray payload = buffer_.mid(at, qsizetype(size));
        if (masked)
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = char(payload[i] ^ buffer_[at - 4 + (i % 4)]);
        buffer_.remove(0, at + qsizetype(size));
        switch (opcode) {
        case Continuation:
        case Text:
        case Binary:
            // Data frames and any continuation frames are joined until one carries the final bit,
            // and the whole message then goes to handle.
            fragments_.append(payload);
            if (fin) {
                const QByteArray message = std::exchange(fragments_, {});
                handle(message);
            }
            break;
        case Ping:
            sendFrame(Pong, payload);
            break;
        case Close:
            // The reply echoes the two-byte status code of the peer's close frame before closing.
            sendFrame(Close, payload.left(2));
            close();
            return;
        default:
            break;
        }
    }
}

void BidiSocket::handle(const QByteArray& message) {
    const QJsonObject json = QJsonDocument::fromJson(message).object();
    const QString type = json.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("event")) {
        emit browserEvent(json.value(QStringLiteral("method")).toString(),
                          json.value(QStringLiteral("params")).toObject());
        return;
    }
    // Answers stay keyed by id until call takes them. A message that is not an event and has no
    // id, or a null id, is dropped, as is anything that does not parse as a JSON object.
    if (json.contains(QStringLiteral("id")) && !json.value(QStringLiteral("id")).isNull())
        answers_.insert(json.value(QStringLiteral("id")).toInt(), json);
}

void BidiSocket::close() {
    // closed is emitted only when the connection was open on entry. The rest runs every time and
    // leaves the object ready for another start.
    const bool wasOpen = isOpen();
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    fragments_.clear();
    // The child is not killed here; it is only reaped if it has ended or ends within the retries.
    if (pid_ > 0)
        reapLater(pid_);
    pid_ = -1;
    if (wasOpen)
        emit closed();
}

} // namespace platform
