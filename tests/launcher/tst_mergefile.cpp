// The launcher's "Merge With Another File…": file dialog, password, summary and errors, on a real
// program folder and a second copy of its database.
#include "LauncherFixture.h"
#include "data/KeyRing.h"
#include "data/Maintenance.h"
#include "support/DatabaseFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>

namespace {

QAction* toolsItem(Form4* f, const QString& name) {
    for (QAction* a : f->mFile->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QString passwordOf(const QString& description) {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Notes"), cn);
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        if (rs.Fields(QStringLiteral("Description")).Value().toString() == description)
            return rs.Fields(QStringLiteral("Pwd")).Value().toString();
    return QStringLiteral("<none>");
}

} // namespace

class TestMergeFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void merge_data() {
        QTest::addColumn<QString>("other");    // how the other copy differs from the database
        QTest::addColumn<QString>("password"); // typed when asked; empty: not asked
        QTest::addColumn<QString>("message");  // the last box's text starts so
        QTest::addColumn<QString>("gmail");    // Gmail's password in the database afterwards
        QTest::newRow("copy under the same key")
            << "same key"
            << ""
            << "Merged: 0 record(s) added, 1 changed, 0 deleted, 0 kept twice"
            << "changed";
        QTest::newRow("copy keyed by a master password") << "master password"
                                                         << "Tulip 4 ever"
                                                         << "Merged: 0 record(s) added, 1 changed"
                                                         << "changed";
        QTest::newRow("wrong password") << "master password"
                                        << "tulip"
                                        << "Incorrect Password"
                                        << "YourPwd";
        QTest::newRow("damaged copy") << "cut short"
                                      << ""
                                      << "Unrecognized database format"
                                      << "YourPwd";
        QTest::newRow("read-only medium") << "read-only"
                                          << "" << data::ErrorText::ReadOnly << "YourPwd";
        QTest::newRow("nothing new") << "unchanged"
                                     << ""
                                     << "The file holds nothing the database does not have"
                                     << "YourPwd";
    }
    void merge() {
        QFETCH(QString, other);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, gmail);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // The other copy: Pelmora.mdb of another folder, as a sync engine would put it beside ours.
        QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("elsewhere")));
        const QString elsewhere = folder.dir.filePath(QStringLiteral("elsewhere"));
        const QString copy = elsewhere + QStringLiteral("/Pelmora.mdb");
        QVERIFY(QFile::copy(folder.database(), copy));
        if (other != QLatin1String("unchanged")) {
            data::Connection cn;
            cn.Open(connectionStringFor(copy, Module1::DbPassword));
            data::Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            rs.MoveFirst();
            QCOMPARE(rs.Fields(QStringLiteral("Description")).Value().toString(), QStringLiteral("Gmail"));
            rs.Fields(QStringLiteral("Pwd")).setValue(QStringLiteral("changed"));
            rs.Update();
        }
        if (other == QLatin1String("master password")) {
            data::KeyRing ring;
            ring.deriveWithNewSalt(QStringLiteral("Tulip 4 ever"));
            data::Maintenance::rekeyInPlace(elsewhere, Module1::DbPassword, ring.token(),
                                            QStringLiteral("hash"));
        } else if (other == QLatin1String("cut short")) {
            QVERIFY(QFile::resize(copy, 1500));
        }
        Module1::ReadOnlyMode = other == QLatin1String("read-only");

        Form4* f = forms::get<Form4>();
        QAction* item = toolsItem(f, QStringLiteral("mMergeFile"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Merge With Another File\u2026"));
        if (!Module1::ReadOnlyMode)
            answers.setNextFileName(copy);
        if (!password.isEmpty())
            answers.setNextInput(password);
        answers.setNextAnswer(vbOK);
        item->trigger();

        const QList<DialogAnswers::Shown> shown = answers.shown();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.last().text.startsWith(message), qPrintable(shown.last().text));
        if (!password.isEmpty())
            QCOMPARE(shown[shown.size() - 2].kind, DialogAnswers::Kind::InputBox);
        QCOMPARE(passwordOf(QStringLiteral("Gmail")), gmail);
        // The launcher reads the file again, through a connection of its own.
        QCOMPARE(f->rs.State(), int(data::Recordset::adStateOpen));
    }
};

QTEST_MAIN(TestMergeFile)
#include "tst_mergefile.moc"
