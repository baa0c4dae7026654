// A browser process driven over its DevTools pipe: JSON messages separated by NUL bytes, fd 3 into
// the browser and fd 4 out of it. No port is opened, so no other process can reach the browser.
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

class DevToolsPipe : public QObject {
    Q_OBJECT

public:
    DevToolsPipe();
    ~DevToolsPipe() override;

    // Starts program with arguments (the pipe flag is added here) in this process's environment plus
    // the "NAME=value" entries given; false with error set on failure.
    [[nodiscard]] bool start(const QString& program, const QStringList& arguments, QString* error,
                             const QStringList& environment = {});
    // Takes fd as the connection to a browser already running (tests and fuzzing feed it messages).
    void attach(int fd);
    // True while the browser holds its end of the pipe.
    bool isOpen() const { return fd_ >= 0; }

    // Sends one command and waits for its answer, at most timeoutMs. Returns the result object;
    // on failure an empty object with error set (the browser's own message where it gave one).
    QJsonObject call(const QString& method, const QJsonObject& params, const QString& sessionId,
                     QString* error, int timeoutMs = 10000);
    // Sends a command without waiting; its answer arrives later through answered().
    int send(const QString& method, const QJsonObject& params, const QString& sessionId = {});

    // The answer to a send(), when it has come: true and *answer filled (and taken out).
    bool takeAnswer(int id, QJsonObject* answer);
    // Reads what the browser has written so far, without waiting.
    void poll();
    // Reads until the browser has closed its end or timeoutMs passed; true when it is closed.
    bool waitClosed(int timeoutMs);

signals:
    // An event the browser sent (a message without an id); not QObject::event, which it would hide.
    void browserEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void closed();

private:
    void readAvailable(int waitMs);
    void handle(const QByteArray& message);
    void close();

    pid_t pid_ = -1;
    int fd_ = -1;
    int nextId_ = 1;
    QByteArray buffer_;
    QHash<int, QJsonObject> answers_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace platform
