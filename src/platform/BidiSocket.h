// Firefox driven over WebDriver BiDi: the browser started with its remote port on 127.0.0.1, one
// WebSocket to it, and the browser's single session taken at once and held for its life, so no other
// local process can drive it. Commands are JSON texts with an id; answers and events come back the
// same way.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <sys/types.h>

class QSocketNotifier;

namespace platform {

class BidiSocket : public QObject {
    Q_OBJECT

public:
    BidiSocket();
    ~BidiSocket() override;

    // Starts program with arguments (the port flag is added here) in this process's environment plus
    // the "NAME=value" entries given, its output going to logFile, then connects and opens the session.
    // False with error set on failure.
    [[nodiscard]] bool start(const QString& program, const QStringList& arguments, const QString& logFile,
                             QString* error, const QStringList& environment = {}, int timeoutMs = 30000);
    // Connects to a browser listening on 127.0.0.1:port and opens the session (the bench's client and
    // the tests of a second client use this on their own).
    [[nodiscard]] bool connectTo(quint16 port, QString* error, int timeoutMs = 10000);
    // True while the connection is up.
    bool isOpen() const { return fd_ >= 0; }
    // The port the browser listens on; 0 before it said.
    quint16 port() const { return port_; }
    // The browser's process; -1 when it was not started here.
    pid_t pid() const { return pid_; }

    // Sends one command and waits for its answer, at most timeoutMs. Returns the result object; on
    // failure an empty object with error set (the browser's own message where it gave one).
    QJsonObject call(const QString& method, const QJsonObject& params, QString* error, int timeoutMs = 10000);
    // Sends a command without waiting.
    int send(const QString& method, const QJsonObject& params);
    // The answer to a send(), when it has come: true and *answer filled (and taken out).
    bool takeAnswer(int id, QJsonObject* answer);
    // Reads what the browser has written so far, without waiting.
    void poll();
    // Reads until the connection is closed or timeoutMs passed; true when it is closed.
    bool waitClosed(int timeoutMs);

signals:
    void browserEvent(const QString& method, const QJsonObject& params);
    void closed();

private:
    bool handshake(quint16 port, QString* error, int timeoutMs);
    bool sendFrame(int opcode, const QByteArray& payload);
    void readAvailable(int waitMs);
    void takeFrames();
    void handle(const QByteArray& message);
    void close();

    pid_t pid_ = -1;
    int fd_ = -1;
    quint16 port_ = 0;
    int nextId_ = 1;
    QByteArray buffer_;
    QByteArray fragments_;
    QHash<int, QJsonObject> answers_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace platform
