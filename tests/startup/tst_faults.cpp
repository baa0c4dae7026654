// Each file step of the compaction and of the version update fails in turn, through the program's own
// routines; the next start must find every record in Pelmora.mdb, and a backup must be complete.
#include "StartupFixture.h"
#include "Version.h"
#include "data/Maintenance.h"
#include "support/RawDatabase.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"
#include "windows/login/Form2.h"
#include "windows/startup/CompactDataBase.h"
#include "windows/startup/Form9.h"

#include <QLabel>
#include <QScopeGuard>
#include <sys/stat.h>

using Module1::StartResult;

namespace {

const QString Key = QStringLiteral("fault test key");
const QStringList SkipOptions{QStringLiteral("Options")};

// How many file steps a routine takes when nothing fails.
int stepsOf(const QString& routine) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Pelmora.mdb"));
    writeUserDatabase(db, Key, QStringLiteral("2009.1"));
    data::FaultInjection::failAtStep(0);
    if (routine == QLatin1String("compaction"))
        data::Maintenance::compactInPlace(dir.path(), Key);
    else
        data::Maintenance::rebuildOnTemplate(dir.path(), Key, [](const QString&) {});
    return data::FaultInjection::stepsSeen();
}

bool injected(const QString& message) {
    return message.contains(QLatin1String("Injected failure"));
}

// Files of ours that hold rows in the clear or that others may read, as "name: why".
QStringList exposed(const QString& folder) {
    QStringList out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (isPlaintextDatabase(f.filePath()))
            out.append(f.fileName() + QStringLiteral(": no key"));
        if (fileMode(f.filePath()) & 077)
            out.append(f.fileName() + QStringLiteral(": mode ") + QString::number(fileMode(f.filePath()), 8));
    }
    return out;
}

// The update's own files besides the database and its backup: what a crash would leave behind.
QStringList temporaryFiles(const QString& folder) {
    QStringList out = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    out.removeAll(QStringLiteral("Pelmora.mdb"));
    out.removeAll(QStringLiteral("PelmoraWas.mdb"));
    return out;
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("PELMORA_DB_PASSWORD", Key.toUtf8()); }
    void cleanupTestCase() { qunsetenv("PELMORA_DB_PASSWORD"); }

    void failingStep_data() {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("fails");
        for (const QString& routine : {QStringLiteral("compaction"), QStringLiteral("update")}) {
            const int steps = stepsOf(routine);
            QVERIFY(steps >= 3);
            for (int k = 1; k <= steps; ++k)
                QTest::addRow("%s, step %d of %d fails", qPrintable(routine), k, steps)
                    << routine << k << true;
            QTest::addRow("%s, no step fails", qPrintable(routine)) << routine << steps + 1 << false;
        }
    }
    void failingStep() {
        QFETCH(QString, routine);
        QFETCH(int, step);
        QFETCH(bool, fails);
        ProgramFolder folder;
        const bool update = routine == QLatin1String("update");
        writeUserDatabase(folder.database(), Key,
                          update ? QStringLiteral("2009.1") : pelmora::version::text());
        const QStringList rows = dump(folder.database(), Key, SkipOptions);
        const QVariant masterPassword = option(folder.database(), Key, QStringLiteral("Options2"));
        // Copied in by the user, readable by everyone.
        QCOMPARE(::chmod(QFile::encodeName(folder.database()).constData(), 0644), 0);

        // At every step nothing lies in the clear or open to others. The files present at the failing
        // step are kept aside: a crash there would have left them.
        QStringList exposedOnTheWay;
        QTemporaryDir aside;
        QStringList leftBehind;
        data::FaultInjection::setObserver([&](const char* name) {
            for (const QString& e : exposed(folder.path()))
                exposedOnTheWay.append(e + QStringLiteral(" before '") + QLatin1String(name) +
                                       QLatin1Char('\''));
            if (data::FaultInjection::stepsSeen() != step)
                return;
            for (const QString& t : temporaryFiles(folder.path())) {
                QFile::copy(folder.file(t), aside.filePath(t));
                leftBehind.append(t);
            }
        });
        const auto stopObserving = qScopeGuard([] { data::FaultInjection::setObserver({}); });

        {
            ScopedDialogAnswers answers;
            if (update) {
                answers.setNextAnswer(vbOK); // the question
                if (fails)
                    answers.setNextAnswer(vbOK); // the failure
                data::FaultInjection::failAtStep(step);
                QCOMPARE(folder.start(), StartResult::Running);
            } else {
                QCOMPARE(folder.start(), StartResult::Running);
                if (fails)
                    answers.setNextAnswer(vbOK);
                data::FaultInjection::failAtStep(step);
                Module1::pCompactDataBase();
            }
            data::FaultInjection::failAtStep(0);

            const QStringList shown = texts(answers.shown()).mid(update ? 1 : 0);
            if (fails) {
                QCOMPARE(shown.size(), 1);
                QVERIFY2(injected(shown[0]), qPrintable(shown[0]));
                if (!update)
                    QVERIFY(shown[0].startsWith(Module1::CompactionFailed + QStringLiteral("\r\n")));
                // No success is reported after a failure.
                QVERIFY(!forms::isLoaded<Form9>());
            } else {
                QVERIFY(shown.isEmpty());
                QCOMPARE(forms::find<Form9>()->Label2->text(),
                         update ? QStringLiteral("Please Check all Records") : QStringLiteral("Done!"));
            }
        }
        data::FaultInjection::setObserver({});
        QCOMPARE(exposedOnTheWay, QStringList());
        QCOMPARE(exposed(folder.path()), QStringList());
        // Whenever a backup exists it holds every record, and the version they were written with.
        const QString backup = folder.file(QStringLiteral("PelmoraWas.mdb"));
        if (QFile::exists(backup)) {
            QCOMPARE(dump(backup, Key, SkipOptions), rows);
            QCOMPARE(option(backup, Key, QStringLiteral("Options1")).toString(),
                     update ? QStringLiteral("2009.1") : pelmora::version::text());
        }
        // As a crash at that step would have left them.
        if (update) {
            for (const QString& t : leftBehind) {
                QFile::remove(folder.file(t));
                QVERIFY(QFile::copy(aside.filePath(t), folder.file(t)));
            }
        }

        // The next start: after a failed update the old version is back, so it offers the update again.
        ScopedDialogAnswers answers;
        const bool askedAgain = update && fails;
        if (askedAgain)
            answers.setNextAnswer(vbOK);
        QCOMPARE(folder.start(), StartResult::Running);
        QCOMPARE(texts(answers.shown()), askedAgain ? QStringList{Form2::UpdateQuestion} : QStringList());
        QCOMPARE(dump(folder.database(), Key, SkipOptions), rows);
        QCOMPARE(option(folder.database(), Key, QStringLiteral("Options1")).toString(),
                 pelmora::version::text());
        QCOMPARE(option(folder.database(), Key, QStringLiteral("Options2")), masterPassword);
        QStringList expectedFiles{QStringLiteral("Pelmora.mdb")};
        if (update)
            expectedFiles.append(QStringLiteral("PelmoraWas.mdb"));
        QCOMPARE(folder.files(), expectedFiles);
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
