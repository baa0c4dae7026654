/*
 * Tests Regidtry's registry-style calls, which here store Run values as autostart desktop entries
 * in an XDG autostart folder. Before each test, init puts a fresh temporary folder at the front of
 * XDG_CONFIG_DIRS, so reg::autostartFolder() resolves inside it. The write test checks the files,
 * their modes and content, passes the entry through desktop-file-validate, and then launches it
 * with gio to prove the stored program really runs. Other tests cover deletion, replacing a value,
 * a read-only folder that reports errors through message boxes, and the raw key functions.
 */
#include "platform/DesktopEntry.h"
#include "platform/Registry.h"
#include "support/Required.h"
#include "windows/common/DialogAnswers.h"
#include "windows/common/MsgBox.h"
#include "windows/common/Regidtry.h"
#include "windows/common/ScopedDialogAnswers.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace reg = platform::registry;

class TestRegidtry : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> config;

    // Links whose program is not there yet are listed too.
    QStringList entries() const {
        // Hidden also lists dot-files, so any stray file left in the folder makes the comparisons
        // fail.
        return QDir(reg::autostartFolder()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    }
    // Collects only the text of each box recorded by DialogAnswers, in the order the boxes were
    // shown.
    QStringList shownTexts() const {
        QStringList texts;
        for (const auto& s : DialogAnswers::shown())
            texts.append(s.text);
        return texts;
    }

    // Masking with 07777 keeps only the permission bits and drops the file-type bits. A failed
    // stat gives mode_t(-1), which never equals an expected mode.
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    }

private Q_SLOTS:
    // init runs before every test function and every data row, so each row starts with an empty
    // config tree. The temporary xdg folder comes first, and /etc/xdg stays second in the list.
    void init() {
        config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_DIRS", (config->path() + QStringLiteral("/xdg:/etc/xdg")).toUtf8());
    }
    // Resetting the pointer deletes the temporary folder and everything written into it.
    void cleanup() {
        qunsetenv("XDG_CONFIG_DIRS");
        config.reset();
    }

    // Folder names with every character the entry format treats specially: the entry stays one valid
    // entry and a desktop launcher runs exactly the program in that folder.
    void writeTwiceKeepsOneEntry_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "pelmora";
        QTest::newRow("blanks") << "My Programs";
        QTest::newRow("percent") << "100% sure %f %u";
        QTest::newRow("quotes") << "a \"b\" 'c'";
        QTest::newRow("backslashes") << "back\\slash\\\\two \\s \\n";
        QTest::newRow("dollar and backtick") << "$HOME `id` $(id)";
        QTest::newRow("line break") << "two\nlines\nX-Extra=1";
        QTest::newRow("tab and return") << "tab\there\rreturn";
        QTest::newRow("control characters") << "bell\a escape\x1b delete\x7f";
        QTest::newRow("semicolon, hash, brackets") << "a;b #c [Desktop Entry] ]";
        QTest::newRow("non-ASCII") << "Programme \u00e9t\u00e9 \u65e5\u672c";
    }
    void writeTwiceKeepsOneEntry() {
        QFETCH(QString, folder);
        // Under umask 077, files would be created as 0600 by default. The checks of 0644 and 0755
        // below therefore require the writer to set these modes itself. The old mask is restored
        // once the writes are done.
        const mode_t oldMask = umask(077); // a strict umask must not hide the entry from other users
        const QString programFolder = config->filePath(folder);
        const QString program = programFolder + QStringLiteral("/PelmoraExp");
        {
            ScopedDialogAnswers answers;
            QCOMPARE(reg::autostartFolder(), config->path() + QStringLiteral("/xdg/autostart"));
            // The value is written twice: the second write must replace the entry, not add one,
            // and neither write may show a box.
            for (int i = 0; i < 2; ++i)
                Regidtry::pRegSetValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"),
                                       program, reg::REG_SZ);
            QVERIFY(DialogAnswers::shown().isEmpty());
        }
        umask(oldMask);
        // GLib looks the program up before it turns "%%" into "%", and the format has no escape for
        // control characters: such a folder is reached through
        // a link without one, kept beside the entry.
        const bool throughLink = !platform::desktopentry::carries(program);
        const QStringList expected = throughLink ? QStringList{QStringLiteral("PelmoraExp.desktop"),
                                                               QStringLiteral("PelmoraExp.program")}
                                                 : QStringList{QStringLiteral("PelmoraExp.desktop")};
        QCOMPARE(entries(), expected);
        // The exact program path must be read back, even when the entry reaches it through the
        // link.
        QCOMPARE(reg::readRunValue(QStringLiteral("PelmoraExp")), program);

        const QString entry = reg::autostartFolder() + QStringLiteral("/PelmoraExp.desktop");
        QCOMPARE(modeOf(entry), mode_t(0644));
        QCOMPARE(modeOf(reg::autostartFolder()), mode_t(0755));

        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        QCOMPARE(content.count("\nExec="), 1);
        // Four newlines mean one group line and three keys. A folder name with a line break, such
        // as the "X-Extra=1" row, must not create extra lines.
        QCOMPARE(content.count('\n'), 4); // the group line and three keys: nothing leaked into new keys
        QVERIFY(content.contains("\nType=Application\n"));

        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        PELMORA_REQUIRE(!validator.isEmpty(), "desktop-file-validate");
        QProcess check;
        check.start(validator, {entry});
        QVERIFY(check.waitForFinished());
        const QByteArray said = check.readAllStandardOutput() + check.readAllStandardError();
        // A pass needs both a zero exit code and no "error" in the combined output; that output is
        // printed when the check fails.
        QVERIFY2(check.exitCode() == 0 && !said.contains("error"), said.constData());

        // A desktop launcher really starts the program: a small script in its place writes its own path.
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("gio"));
        PELMORA_REQUIRE(!launcher.isEmpty(), "gio");
        const QString ranFile = config->filePath(QStringLiteral("ran"));
        const auto writeScript = [](const QString& path, const QByteArray& says) {
            QDir().mkpath(QFileInfo(path).path());
            QFile script(path);
            if (!script.open(QIODevice::WriteOnly))
                return false;
            // The says text sits inside double quotes in the script, so "$(readlink -f "$0")"
            // expands when the script runs. It writes the script's own resolved path into the file
            // named by PELMORA_RAN.
            script.write("#!/bin/sh\nprintf %s \"" + says + "\" > \"$PELMORA_RAN\"\n");
            script.close();
            // The permissions are owner-only but executable, which is enough for gio to run the
            // script as the same user.
            return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        // The script is written at the program path itself, so whatever the entry's Exec line
        // starts is this script.
        QVERIFY(writeScript(program, "$(readlink -f \"$0\")"));
        QProcess launch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELMORA_RAN"), ranFile);
        launch.setProcessEnvironment(env);
        launch.start(launcher, {QStringLiteral("launch"), entry});
        QVERIFY(launch.waitForFinished());
        QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
        // Polls until the file has content, because the script's write is not tied to the moment
        // gio exits.
        QTRY_VERIFY(QFileInfo(ranFile).size() > 0);
        QFile ran(ranFile);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        // canonicalFilePath resolves links just as readlink -f does, so the paths match whether
        // the entry ran the program directly or through the link.
        QCOMPARE(QString::fromUtf8(ran.readAll()), QFileInfo(program).canonicalFilePath());
    }

    // The second row contains "%", so its value is stored with a link beside the entry. The delete
    // must remove both files.
    void deleteRemovesAndIgnoresMissing_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain") << "/opt/x/PelmoraExp";
        QTest::newRow("percent, through a link") << "/opt/100%/PelmoraExp";
    }
    void deleteRemovesAndIgnoresMissing() {
        QFETCH(QString, program);
        ScopedDialogAnswers answers;
        Regidtry::pRegSetValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"), program,
                               reg::REG_SZ);
        Regidtry::pRegDeleteValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"));
        QCOMPARE(entries(), QStringList());
        // Deleting a value that is no longer there must change nothing and show no box.
        Regidtry::pRegDeleteValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"));
        QCOMPARE(entries(), QStringList());
        QVERIFY(DialogAnswers::shown().isEmpty());
    }

    // Writing the value again for a folder without "%" leaves no link of the earlier one behind.
    void aLaterValueDropsTheLink() {
        ScopedDialogAnswers answers;
        // The first path, with "%", leaves a link. The second write, without "%", must remove that
        // link and keep only the entry.
        for (const QString& program :
             {QStringLiteral("/opt/100%/PelmoraExp"), QStringLiteral("/opt/x/PelmoraExp")})
            Regidtry::pRegSetValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"),
                                   program, reg::REG_SZ);
        QCOMPARE(entries(), QStringList{QStringLiteral("PelmoraExp.desktop")});
        QCOMPARE(reg::readRunValue(QStringLiteral("PelmoraExp")), QStringLiteral("/opt/x/PelmoraExp"));
        QVERIFY(DialogAnswers::shown().isEmpty());
    }

    // Makes the autostart folder unwritable. As root, permission bits do not stop writes, so the
    // folder is bind-mounted read-only instead; any other user simply loses the owner write bit.
    // The write must then report both codes, each in its own box.
    void unwritableFolderShowsBothCodes() {
        const QString folder = reg::autostartFolder();
        QDir().mkpath(folder);
        bool mounted = false;
        if (geteuid() == 0) {
            mounted =
                QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), QStringLiteral("-o"),
                                                            QStringLiteral("ro"), folder, folder}) == 0;
            if (!mounted)
                QSKIP("this machine cannot make a read-only folder");
        } else {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        {
            ScopedDialogAnswers answers;
            // Two boxes are expected, so one OK answer is queued for each.
            DialogAnswers::setNextAnswer(vbOK);
            DialogAnswers::setNextAnswer(vbOK);
            Regidtry::pRegSetValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"),
                                   QStringLiteral("/opt/x/PelmoraExp"), reg::REG_SZ);
            QCOMPARE(shownTexts(), (QStringList{"RegOpenKey error - 5", "SetValue error - 6"}));
            // The first box offers only an OK button and shows no icon.
            QCOMPARE(DialogAnswers::shown().first().buttons, int(vbOKOnly));
            QCOMPARE(DialogAnswers::shown().first().icon, 0);
        }
        {
            ScopedDialogAnswers answers; // deleting reports nothing, even here
            Regidtry::pRegDeleteValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"));
            QVERIFY(DialogAnswers::shown().isEmpty());
        }
        // Write access is restored so that cleanup can delete the temporary folder. The failed
        // write must have left no entry.
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {folder});
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(entries(), QStringList());
    }

    // Only RunKey opens; any other path gives ERROR_FILE_NOT_FOUND. Under RunKey, a value of type
    // 3 is accepted but writes no entry, while a REG_DWORD value named Count becomes
    // Count.desktop.
    void otherKeysAndTypes() {
        reg::HKEY key = 0;
        QCOMPARE(
            reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Other"), 0, 0x3F, &key),
            reg::ERROR_FILE_NOT_FOUND);
        QCOMPARE(reg::RegOpenKeyExA(reg::HKEY_LOCAL_MACHINE, reg::RunKey, 0, 0x3F, &key), reg::ERROR_SUCCESS);
        QCOMPARE(Regidtry::pRegWriteValue(key, QStringLiteral("Other"), 3, QStringLiteral("x")),
                 reg::ERROR_SUCCESS);
        QCOMPARE(entries(), QStringList());
        QCOMPARE(Regidtry::pRegWriteValue(key, QStringLiteral("Count"), reg::REG_DWORD, 7),
                 reg::ERROR_SUCCESS);
        QCOMPARE(entries(), QStringList{QStringLiteral("Count.desktop")});
        QCOMPARE(reg::RegCloseKey(key), reg::ERROR_SUCCESS);
        // Once the key is closed, its handle is rejected.
        QCOMPARE(reg::RegSetValueExA(key, QStringLiteral("x"), 0, reg::REG_SZ, "y"),
                 reg::ERROR_INVALID_HANDLE);
    }
};

QTEST_MAIN(TestRegidtry)
#include "tst_regidtry.moc"
