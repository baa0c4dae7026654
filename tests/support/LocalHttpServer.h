// A small web server on 127.0.0.1 for the browser tests: serves fixed pages by path, can hold a
// path's answer forever or for a while, and records every request it received. It runs in a thread of its
// own, so it answers while the test waits on the browser.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWaitCondition>

// Runs a QTcpServer on an ephemeral loopback port inside this thread's event loop and answers each
// complete request from tables that the test fills in. The constructor blocks until run() has
// published the port, so url() is valid as soon as construction returns. Each socket's readyRead
// calls read(), which buffers bytes per socket until the headers and the whole body are in. It
// then records the request and chooses, in order, no answer, a redirect or a page, sent at once or
// after a delay. Every table is guarded by one mutex, because the test thread writes the tables
// while the server thread reads them.
class LocalHttpServer : public QThread {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        // The form fields of a form-encoded body, in order.
        QList<QPair<QString, QString>> fields() const {
            // '+' becomes a space before percent-decoding, so a literal plus survives only when
            // sent as %2B: "a=b+c&d=%2B" gives ("a","b c") and ("d","+").
            QByteArray plus = body;
            plus.replace('+', ' ');
            QList<QPair<QString, QString>> out;
            for (const QByteArray& pair : plus.split('&')) {
                if (pair.isEmpty())
                    continue;
                const qsizetype eq = pair.indexOf('=');
                out.append(
                    {QUrl::fromPercentEncoding(pair.left(eq)), QUrl::fromPercentEncoding(pair.mid(eq + 1))});
            }
            return out;
        }
    };

    LocalHttpServer() {
        // The lock is taken before start(), so run() cannot publish the port and wake before this
        // thread waits; the loop also covers spurious wakeups.
        QMutexLocker lock(&mutex_);
        start();
        while (port_ == 0)
            started_.wait(&mutex_);
    }
    ~LocalHttpServer() override {
        // quit() ends exec() in run(), and wait() joins the thread, so the QTcpServer and its
        // sockets are destroyed in their own thread before the members here.
        quit();
        wait();
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }
    void page(const QByteArray& path, const QByteArray& html) {
        QMutexLocker lock(&mutex_);
        pages_.insert(path, html);
    }
    // Requests for path get no answer: the page that asked never finishes loading.
    void hold(const QByteArray& path) {
        QMutexLocker lock(&mutex_);
        held_.append(path);
    }
    // Requests for path are answered after ms milliseconds.
    void delay(const QByteArray& path, int ms) {
        QMutexLocker lock(&mutex_);
        delays_.insert(path, ms);
    }
    // Requests for path are sent on to location (a redirect, 302).
    void redirect(const QByteArray& path, const QByteArray& location) {
        QMutexLocker lock(&mutex_);
        redirects_.insert(path, location);
    }
    QList<Request> requests() const {
        QMutexLocker lock(&mutex_);
        return requests_;
    }
    QList<Request> posts() const {
        QList<Request> out;
        for (const Request& r : requests())
            if (r.method == "POST")
                out.append(r);
        return out;
    }

protected:
    void run() override {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which serverPort() reads back.
        server.listen(QHostAddress::LocalHost, 0);
        // The server is the context object, so the lambda runs in the server thread's event loop.
        connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        });
        {
            QMutexLocker lock(&mutex_);
            port_ = server.serverPort();
            started_.wakeAll();
        }
        exec();
    }

private:
    void read(QTcpSocket* socket) {
        QMutexLocker lock(&mutex_);
        QByteArray& data = buffers_[socket];
        data += socket->readAll();
        // Until the blank line ending the headers has arrived, nothing is parsed and the bytes
        // stay buffered.
        const qsizetype headerEnd = data.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = data.left(headerEnd);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // Waits for the full body: with the headers ending at 100 and a length of 11, 115 bytes
        // are needed.
        if (data.size() < headerEnd + 4 + length)
            return;
        const QList<QByteArray> first = head.left(head.indexOf('\r')).split(' ');
        Request request{first.value(0), first.value(1), data.mid(headerEnd + 4, length)};
        // Only the consumed bytes are dropped, so a following request already in the buffer stays
        // for the next read.
        data.remove(0, headerEnd + 4 + length);
        // Recorded before the hold and redirect checks, so held and redirected requests still
        // appear in requests().
        requests_.append(request);
        // The query is cut off, so "/news?since=5" matches the path "/news".
        const QByteArray path = request.path.left(request.path.indexOf('?') < 0 ? request.path.size()
                                                                                : request.path.indexOf('?'));
        if (held_.contains(path))
            return;
        if (redirects_.contains(path)) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirects_.value(path) +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        // Paths with no page of their own get a small default page.
        const QByteArray body = pages_.value(path, QByteArrayLiteral("<html><body>ok</body></html>"));
        if (const int ms = delays_.value(path, 0); ms > 0)
            QTimer::singleShot(ms, socket, [socket, body] { answer(socket, body); });
        else
            answer(socket, body);
    }

    static void answer(QTcpSocket* socket, const QByteArray& body) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                      "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    mutable QMutex mutex_;
    QWaitCondition started_;
    // Zero means not yet listening; the constructor waits on this.
    quint16 port_ = 0;
    QHash<QByteArray, QByteArray> pages_;
    QList<QByteArray> held_;
    QHash<QByteArray, int> delays_;
    QHash<QByteArray, QByteArray> redirects_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<Request> requests_;
};
