#include "platform/RunningCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::RunningCopy;

class TestRunningCopy : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> runtime;
    std::unique_ptr<QTemporaryDir> programs;

    QString programFolder(const QString& name) const {
        const QString path = programs->filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // A socket file nobody listens on, as a copy that was killed leaves it.
    static bool leaveDeadSocket(const QString& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        if (fd < 0 || size_t(p.size()) >= sizeof(addr.sun_path))
            return false;
        memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        ::close(fd);
        return bound && QFileInfo::exists(path);
    }

private Q_SLOTS:
    void init() {
        runtime = std::make_unique<QTemporaryDir>();
        programs = std::make_unique<QTemporaryDir>();
        qputenv("XDG_RUNTIME_DIR", runtime->path().toUtf8());
    }
    void cleanup() {
        qunsetenv("XDG_RUNTIME_DIR");
        runtime.reset();
        programs.reset();
    }

    // The first start holds the folder; a later start in it does not, and its request reaches the
    // first, which is asked to show itself.
    void laterStartHandsOver() {
        const QString folder = programFolder(QStringLiteral("app"));
        RunningCopy first(folder);
        QSignalSpy asked(&first, &RunningCopy::showRequested);
        QVERIFY(first.claim());
        QVERIFY(first.socketPath().startsWith(runtime->path()));

        RunningCopy second(folder);
        QVERIFY(!second.claim());
        QVERIFY(second.askToShow(2000));
        QTRY_COMPARE(asked.count(), 1);
        QVERIFY(!second.claimOrHandOver());
        QTRY_COMPARE(asked.count(), 2);
    }

    void folderDecidesTheCopy_data() {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        QTest::newRow("another folder") << "other" << false;
        QTest::newRow("a folder whose name only starts alike") << "app2" << false;
        QTest::newRow("the same folder through a link") << "link" << true;
        QTest::newRow("the same folder with a trailing slash") << "app/" << true;
    }
    void folderDecidesTheCopy() {
        QFETCH(QString, other);
        QFETCH(bool, same);
        const QString folder = programFolder(QStringLiteral("app"));
        QVERIFY(QFile::link(folder, programs->filePath(QStringLiteral("link"))));
        const QString otherPath = other == QLatin1String("link") || other.endsWith(QLatin1Char('/'))
                                      ? programs->filePath(other)
                                      : programFolder(other);
        QCOMPARE(RunningCopy::nameFor(otherPath) == RunningCopy::nameFor(folder), same);
        QVERIFY(RunningCopy::nameFor(folder).startsWith(QLatin1String("PelmoraExp-")));
        QVERIFY(!RunningCopy::nameFor(folder).contains(QLatin1Char('/')));
        RunningCopy first(folder);
        QVERIFY(first.claim());
        RunningCopy second(otherPath);
        QCOMPARE(second.claim(), !same);
    }

    // What a copy that was killed leaves behind (its lock with a process that is gone, its socket)
    // does not keep a new start from running, and the new start serves later ones.
    void leftoversOfADeadCopy() {
        const QString folder = programFolder(QStringLiteral("app"));
        RunningCopy next(folder);
        // A child process takes the lock and dies without giving it back.
        const pid_t child = fork();
        if (child == 0) {
            QLockFile held(next.lockPath());
            _exit(held.tryLock(0) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFileInfo::exists(next.lockPath()));
        QVERIFY(leaveDeadSocket(next.socketPath()));
        QVERIFY(!RunningCopy(folder).askToShow(200)); // nobody answers there

        QSignalSpy asked(&next, &RunningCopy::showRequested);
        QVERIFY(next.claim());
        RunningCopy later(folder);
        QVERIFY(!later.claimOrHandOver());
        QTRY_COMPARE(asked.count(), 1);
    }

    // A socket left behind without a lock does not fool a start either.
    void socketWithoutLock() {
        const QString folder = programFolder(QStringLiteral("app"));
        RunningCopy copy(folder);
        QVERIFY(leaveDeadSocket(copy.socketPath()));
        QVERIFY(copy.claim());
    }

    // When the running copy ends, the next start takes over.
    void nextStartAfterTheEnd() {
        const QString folder = programFolder(QStringLiteral("app"));
        {
            RunningCopy first(folder);
            QVERIFY(first.claim());
        }
        RunningCopy next(folder);
        QVERIFY(next.claim());
    }
};

QTEST_GUILESS_MAIN(TestRunningCopy)
#include "tst_runningcopy.moc"
