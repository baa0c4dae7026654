// Plays logind on a private bus for the end-to-end locking check: owns org.freedesktop.login1, names
// one session for any process that asks (and writes the process id asked for into a file), and on
// each line read from standard input sends "lock" as that session's Lock or "sleep" as the manager's
// PrepareForSleep(true).
// Usage: e2e_logind <bus address> <file for the process id asked for>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {
const QString Session = QStringLiteral("/org/freedesktop/login1/session/e2e");
const QString Manager = QStringLiteral("/org/freedesktop/login1");
} // namespace

class Logind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    explicit Logind(QString pidFile) : pidFile_(std::move(pidFile)) {}

public Q_SLOTS:
    QDBusObjectPath GetSessionByPID(uint pid) {
        QFile f(pidFile_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QByteArray::number(pid) + '\n');
        return QDBusObjectPath(Session);
    }

private:
    QString pidFile_;
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: e2e_logind <bus address> <pid file>\n");
        return 2;
    }
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("bus"));
    Logind logind{QString::fromLocal8Bit(argv[2])};
    if (!bus.isConnected() || !bus.registerObject(Manager, &logind, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "cannot play logind on %s\n", argv[1]);
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        line[n] = '\0';
        for (const QByteArray& command : QByteArray(line).split('\n')) {
            QDBusMessage signal;
            if (command == "lock")
                signal = QDBusMessage::createSignal(Session, QStringLiteral("org.freedesktop.login1.Session"),
                                                    QStringLiteral("Lock"));
            else if (command == "sleep")
                signal = QDBusMessage::createSignal(Manager, QStringLiteral("org.freedesktop.login1.Manager"),
                                                    QStringLiteral("PrepareForSleep"))
                         << true;
            else
                continue;
            bus.send(signal);
        }
    });
    return app.exec();
}

#include "logind.moc"
