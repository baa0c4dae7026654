#include "platform/RunningCopy.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace platform {
namespace {
const QByteArray ShowRequest = "show\n";
constexpr int HandOverMs = 3000;
} // namespace

RunningCopy::RunningCopy(const QString& programFolder, QObject* parent)
    : QObject(parent), name_(nameFor(programFolder)),
      // Private to the user (mode 0700): no other user can reach the socket.
      runtimeFolder_(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)) {}

RunningCopy::~RunningCopy() = default;

QString RunningCopy::nameFor(const QString& programFolder) {
    QString folder = QFileInfo(programFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QFileInfo(programFolder).absoluteFilePath();
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("PelmoraExp-") + QString::fromLatin1(digest.left(32));
}

QString RunningCopy::socketPath() const {
    return runtimeFolder_ + QLatin1Char('/') + name_;
}

QString RunningCopy::lockPath() const {
    return runtimeFolder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock");
}

bool RunningCopy::claim() {
    if (server_)
        return true;
    QDir().mkpath(runtimeFolder_);
    auto lock = std::make_unique<QLockFile>(lockPath());
    // Held for as long as the copy runs; one whose process is gone is stale at once.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Held by a live copy. A runtime folder that cannot hold the lock at all must not keep the
        // program from starting: it then runs unguarded.
        return lock->error() != QLockFile::LockFailedError;
    }
    // The lock is ours, so a socket still there was left by a copy that died.
    QLocalServer::removeServer(socketPath());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath())) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &RunningCopy::readRequest);
    server_ = server;
    lock_ = std::move(lock);
    return true;
}

void RunningCopy::readRequest() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto take = [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(64);
            socket->disconnectFromServer();
            if (line == ShowRequest)
                emit showRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, take);
        take();
    }
}

bool RunningCopy::askToShow(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(ShowRequest);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

bool RunningCopy::claimOrHandOver() {
    const QDeadlineTimer deadline(HandOverMs);
    do {
        if (claim())
            return true;
        if (askToShow(int(qBound(qint64(1), deadline.remainingTime(), qint64(500)))))
            return false;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    // A copy holds the folder but does not answer: it is busy or hung; this start is not needed.
    return false;
}

} // namespace platform
