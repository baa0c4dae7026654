// Login pages on 127.0.0.1 for the end-to-end scripts: serves /login and each kind of login page of
// the tests' table at /kind/<its name in lower case, words joined by "-">, writes the address of
// /login into the first file given, appends each POST it receives ("path body", one a line) to the
// second, and, given a third, writes there what each kind must send ("name path field=value&...",
// one a line per request, values as they stand, the current one-time code as "{code}") and
// appends each POST in that form to a fourth.
#include "support/LocalHttpServer.h"
#include "support/LoginPages.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

namespace {

QByteArray slug(const char* name) {
    return QString::fromUtf8(name)
        .toLower()
        .replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"))
        .toUtf8();
}

QByteArray fieldsLine(const loginpages::Fields& fields) {
    QStringList pairs;
    for (const auto& [name, value] : fields)
        pairs.append(name + QLatin1Char('=') + value);
    return pairs.join(QLatin1Char('&')).toUtf8();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3 && argc != 5)
        return 2;
    LocalHttpServer server;
    server.page("/login", R"(<html><body><form action="/session" method="post">
        <input type="text" name="user"><input type="password" name="pass"><input type="submit" value="Log in">
        </form></body></html>)");
    loginpages::serveStepPages(server);
    QByteArray expected;
    for (const loginpages::LoginPage& p : loginpages::loginPages()) {
        server.page("/kind/" + slug(p.name), loginpages::served(p, server));
        for (const auto& [path, fields] : p.posts)
            expected += slug(p.name) + ' ' + path + ' ' + fieldsLine(fields) + '\n';
    }
    QFile address(QString::fromLocal8Bit(argv[1]));
    if (!address.open(QIODevice::WriteOnly))
        return 1;
    address.write(server.url(QStringLiteral("/login")).toUtf8() + '\n');
    address.close();
    if (argc == 5) {
        QFile kinds(QString::fromLocal8Bit(argv[3]));
        if (!kinds.open(QIODevice::WriteOnly))
            return 1;
        kinds.write(expected);
    }
    const QString postsFile = QString::fromLocal8Bit(argv[2]);
    const QString fieldsFile = argc == 5 ? QString::fromLocal8Bit(argv[4]) : QString();
    qsizetype written = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<LocalHttpServer::Request> posts = server.posts();
        QFile out(postsFile);
        QFile decoded(fieldsFile);
        if (written == posts.size() || !out.open(QIODevice::Append))
            return;
        if (!fieldsFile.isEmpty() && !decoded.open(QIODevice::Append))
            return;
        for (; written < posts.size(); ++written) {
            out.write(posts[written].path + ' ' + posts[written].body + '\n');
            if (decoded.isOpen())
                decoded.write(posts[written].path + ' ' +
                              fieldsLine(loginpages::withCodeStandIn(posts[written].fields())) + '\n');
        }
    });
    poll.start(100);
    return app.exec();
}
