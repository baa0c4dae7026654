// A login page on 127.0.0.1 for the end-to-end scripts: serves /login, writes its address into the
// first file given, and appends each POST it receives ("path body", one a line) to the second.
#include "support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    LocalHttpServer server;
    server.page("/login", R"(<html><body><form action="/session" method="post">
        <input type="text" name="user"><input type="password" name="pass"><input type="submit" value="Log in">
        </form></body></html>)");
    QFile address(QString::fromLocal8Bit(argv[1]));
    if (!address.open(QIODevice::WriteOnly))
        return 1;
    address.write(server.url(QStringLiteral("/login")).toUtf8() + '\n');
    address.close();
    const QString postsFile = QString::fromLocal8Bit(argv[2]);
    qsizetype written = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<LocalHttpServer::Request> posts = server.posts();
        QFile out(postsFile);
        if (written == posts.size() || !out.open(QIODevice::Append))
            return;
        for (; written < posts.size(); ++written)
            out.write(posts[written].path + ' ' + posts[written].body + '\n');
    });
    poll.start(100);
    return app.exec();
}
