#include "platform/Registry.h"
#include "windows/common/DialogAnswers.h"
#include "windows/common/MsgBox.h"
#include "windows/common/Regidtry.h"
#include "windows/common/ScopedDialogAnswers.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace reg = platform::registry;

class TestRegidtry : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> config;

    QStringList entries() const { return QDir(reg::autostartFolder()).entryList(QDir::Files); }
    QStringList shownTexts() const {
        QStringList texts;
        for (const auto& s : DialogAnswers::shown())
            texts.append(s.text);
        return texts;
    }

private Q_SLOTS:
    void init() {
        config = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_DIRS", (config->path() + QStringLiteral("/xdg:/etc/xdg")).toUtf8());
    }
    void cleanup() {
        qunsetenv("XDG_CONFIG_DIRS");
        config.reset();
    }

    void writeTwiceKeepsOneEntry_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("plain folder") << "/opt/pelmora/PelmoraExp";
        QTest::newRow("blanks") << "/home/me/My Programs/PelmoraExp";
        QTest::newRow("quotes, dollar, backslash") << "/tmp/a \"b\" $c \\d/PelmoraExp";
    }
    void writeTwiceKeepsOneEntry() {
        QFETCH(QString, program);
        ScopedDialogAnswers answers;
        QCOMPARE(reg::autostartFolder(), config->path() + QStringLiteral("/xdg/autostart"));
        for (int i = 0; i < 2; ++i)
            Regidtry::pRegSetValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"),
                                   program, reg::REG_SZ);
        QCOMPARE(entries(), QStringList{QStringLiteral("PelmoraExp.desktop")});
        QCOMPARE(reg::readRunValue(QStringLiteral("PelmoraExp")), program);
        QVERIFY(DialogAnswers::shown().isEmpty());

        // The entry really runs that program with blanks intact: let a shell parse the Exec line the way
        // desktop launchers do (quoted argument, backslash escapes) and compare.
        QFile f(reg::autostartFolder() + QStringLiteral("/PelmoraExp.desktop"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(f.readAll());
        QVERIFY(content.contains(QLatin1String("Type=Application")));
        QString exec = content.section(QStringLiteral("Exec="), 1).section(QLatin1Char('\n'), 0, 0);
        exec.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        QProcess sh;
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + exec});
        QVERIFY(sh.waitForFinished());
        QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), program);
    }

    void deleteRemovesAndIgnoresMissing() {
        ScopedDialogAnswers answers;
        Regidtry::pRegSetValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"),
                               QStringLiteral("/opt/x/PelmoraExp"), reg::REG_SZ);
        Regidtry::pRegDeleteValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"));
        QCOMPARE(entries(), QStringList());
        Regidtry::pRegDeleteValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"));
        QCOMPARE(entries(), QStringList());
        QVERIFY(DialogAnswers::shown().isEmpty());
    }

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
            DialogAnswers::setNextAnswer(vbOK);
            DialogAnswers::setNextAnswer(vbOK);
            Regidtry::pRegSetValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"),
                                   QStringLiteral("/opt/x/PelmoraExp"), reg::REG_SZ);
            QCOMPARE(shownTexts(), (QStringList{"RegOpenKey error - 5", "SetValue error - 6"}));
            QCOMPARE(DialogAnswers::shown().first().buttons, int(vbOKOnly));
            QCOMPARE(DialogAnswers::shown().first().icon, 0);
        }
        {
            ScopedDialogAnswers answers; // deleting reports nothing, even here
            Regidtry::pRegDeleteValue(reg::HKEY_LOCAL_MACHINE, reg::RunKey, QStringLiteral("PelmoraExp"));
            QVERIFY(DialogAnswers::shown().isEmpty());
        }
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {folder});
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(entries(), QStringList());
    }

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
        QCOMPARE(reg::RegSetValueExA(key, QStringLiteral("x"), 0, reg::REG_SZ, "y"),
                 reg::ERROR_INVALID_HANDLE);
    }
};

QTEST_MAIN(TestRegidtry)
#include "tst_regidtry.moc"
