// The desktop's "open": how each kind of link is handled, and a program started on its own.
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using platform::shell::Handling;

namespace {

// An executable script that writes its marker file when it runs.
QString writeProgram(const QString& folder, const QString& name, const QString& marker) {
    // Returns the script's path, or an empty string when the file cannot be created, which callers
    // check.
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The marker path is put inside single quotes so blanks in folder names survive; the path
    // itself must not contain a single quote.
    file.write("#!/bin/sh\necho ran > '" + marker.toLocal8Bit() + "'\n");
    file.close();
    // Only the owner gets the execute bit, and with it resolve() must still treat the script as a
    // program.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    // The fixtures use names with blanks and brackets, which must survive conversion to file URLs.
    // The "tool" script's marker, "unused", is never checked.
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir(dir.path()).mkdir(QStringLiteral("a folder"));
        QFile doc(dir.filePath(QStringLiteral("notes [1].txt")));
        QVERIFY(doc.open(QIODevice::WriteOnly));
        QVERIFY(!writeProgram(dir.path(), QStringLiteral("tool"), dir.filePath(QStringLiteral("unused")))
                     .isEmpty());
        // A document with the executable bit (every file on a FAT stick) and a program without a "#!".
        for (const char* name : {"readme 755.txt", "plain-exec", "empty-exec"}) {
            // readme 755.txt and plain-exec get a line of text, while empty-exec stays at zero
            // bytes; all three get execute bits for everyone, yet resolve_data expects each to be
            // opened as a document, not run.
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (qstrcmp(name, "empty-exec") != 0)
                file.write("Plain text, not a program.\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther));
        }
        // A compiled program, by a link to the one the system has.
        QVERIFY(QFile::link(QStringLiteral("/bin/true"), dir.filePath(QStringLiteral("binary"))));
        // Programs on PATH are found by name.
        qputenv("PATH", dir.path().toLocal8Bit() + ':' + qgetenv("PATH"));
    }

    void resolve_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected"); // the URL opened or the program started
        const auto open = int(Handling::Kind::Open);
        const auto start = int(Handling::Kind::Start);
        const auto none = int(Handling::Kind::None);
        const QString folder = dir.path();
        QTest::newRow("web address") << "https://example.org/login?a=1" << open
                                     << "https://example.org/login?a=1";
        QTest::newRow("web address without scheme")
            << "www.example.org/x" << open << "http://www.example.org/x";
        QTest::newRow("host and port") << "localhost:8080/x" << open << "http://localhost:8080/x";
        QTest::newRow("mail") << "mailto:someone@example.org" << open << "mailto:someone@example.org";
        QTest::newRow("document") << folder + "/notes [1].txt" << open
                                  << QUrl::fromLocalFile(folder + "/notes [1].txt").toString();
        QTest::newRow("folder") << folder + "/a folder" << open
                                << QUrl::fromLocalFile(folder + "/a folder").toString();
        QTest::newRow("file URL") << QUrl::fromLocalFile(folder + "/a folder").toString() << open
                                  << QUrl::fromLocalFile(folder + "/a folder").toString();
        QTest::newRow("executable") << folder + "/tool" << start << folder + "/tool";
        QTest::newRow("compiled program") << folder + "/binary" << start << folder + "/binary";
        QTest::newRow("document of mode 755") << folder + "/readme 755.txt" << open
                                              << QUrl::fromLocalFile(folder + "/readme 755.txt").toString();
        QTest::newRow("text of mode 755 without a name's extension")
            << folder + "/plain-exec" << open << QUrl::fromLocalFile(folder + "/plain-exec").toString();
        QTest::newRow("empty file of mode 755")
            << folder + "/empty-exec" << open << QUrl::fromLocalFile(folder + "/empty-exec").toString();
        QTest::newRow("program on PATH") << "tool" << start << folder + "/tool";
        QTest::newRow("compiled program on PATH") << "binary" << start << folder + "/binary";
        QTest::newRow("text of mode 755 on PATH") << "plain-exec" << none << "";
        QTest::newRow("program on PATH, blanks around") << "  tool " << start << folder + "/tool";
        QTest::newRow("missing path") << folder + "/gone.txt" << none << "";
        QTest::newRow("missing file URL") << QUrl::fromLocalFile(folder + "/gone").toString() << none << "";
        QTest::newRow("word that names no program") << "no-such-program-here" << none << "";
        QTest::newRow("program with arguments") << "tool --help" << none << "";
        QTest::newRow("empty") << "   " << none << "";
    }
    void resolve() {
        QFETCH(QString, target);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        // url is compared only for Open and program only for Start; for None only the kind is
        // checked.
        const Handling handling = platform::shell::resolve(target);
        QCOMPARE(int(handling.kind), kind);
        if (handling.kind == Handling::Kind::Open)
            QCOMPARE(handling.url.toString(), expected);
        if (handling.kind == Handling::Kind::Start)
            QCOMPARE(handling.program, expected);
    }

    // A program link starts the program, which runs on after open() returned.
    void programStartsOnItsOwn_data() {
        QTest::addColumn<bool>("byName");
        QTest::newRow("by path") << false;
        QTest::newRow("by name on PATH") << true;
    }
    void programStartsOnItsOwn() {
        QFETCH(bool, byName);
        // By name, a name without blanks is found through the PATH extended in initTestCase; by
        // path, a name with a blank is passed as a whole path.
        const QString name = byName ? QStringLiteral("named-tool") : QStringLiteral("path tool");
        const QString marker = dir.filePath(name + QStringLiteral(".ran"));
        const QString program = writeProgram(dir.path(), name, marker);
        QVERIFY(platform::shell::open(byName ? name : program));
        // Polls because the marker appears only when the script has run, which can be after open()
        // returned.
        QTRY_VERIFY(QFile::exists(marker));
    }

    void nothingTakesAMissingPath() {
        // Both texts give None in resolve_data, and open() must report false for each.
        QVERIFY(!platform::shell::open(dir.filePath(QStringLiteral("gone.txt"))));
        QVERIFY(!platform::shell::open(QStringLiteral("no-such-program-here")));
    }
};

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
