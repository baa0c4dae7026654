/*
 * Tests that opening, reading and writing fail with exact, readable messages when files are
 * damaged, passwords are wrong, permissions deny access, the folder is read-only, text is too long
 * or a connection string is malformed. Each test works on a fresh TestDb, often damaging its file
 * on disk before opening it. Permission cases change mode bits with chmod and open while an
 * UnprivilegedUser object exists, skipping the row when that cannot take effect. Expected messages
 * may contain %1, which is replaced by the file's path before comparing. After each failure the
 * tests also check that the connection stayed closed or that no file was changed or created.
 */
#include "TestDb.h"
#include "Version.h"
#include "data/DBEngine.h"
#include "support/ReadOnlyFolder.h"
#include "support/UnprivilegedUser.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using data::Recordset;

namespace {

// Replaces the file's contents; an empty array leaves a zero-length file.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestFailures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openErrors_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("password");
        // The damage column names what is done to the file before opening; empty means the file is
        // left intact.
        QTest::addColumn<QString>("error"); // %1 stands for the path
        QTest::newRow("wrong password") << ""
                                        << "000000000000" << data::ErrorText::NotValidPassword;
        QTest::newRow("password differs in one digit") << ""
                                                       << "271828182846" << data::ErrorText::NotValidPassword;
        // The encrypted file opened with no password reads as an unrecognized format, not as a
        // password error.
        QTest::newRow("no password given") << ""
                                           << ""
                                           << "Unrecognized database format '%1'.";
        QTest::newRow("missing file") << "remove"
                                      << ""
                                      << "Could not find file '%1'.";
        QTest::newRow("empty file") << "empty"
                                    << ""
                                    << "Unrecognized database format '%1'.";
        QTest::newRow("cut mid-page") << "cut"
                                      << ""
                                      << "Unrecognized database format '%1'.";
        // 8192 copies of one byte give NotValidPassword, not a format error.
        QTest::newRow("random bytes") << "random"
                                      << "" << data::ErrorText::NotValidPassword;
        QTest::newRow("file the user may not read") << "unreadable"
                                                    << ""
                                                    << "Cannot open file '%1': Permission denied.";
        QTest::newRow("folder the user may not enter") << "closed folder"
                                                       << ""
                                                       << "Cannot open file '%1': Permission denied.";
    }
    void openErrors() {
        QFETCH(QString, damage);
        QFETCH(QString, password);
        QFETCH(QString, error);
        TestDb db;
        // With no damage an empty password cell stays empty; with damage it is replaced by the
        // real one, so only the damage causes the error.
        if (password.isEmpty() && damage.isEmpty())
            password = QStringLiteral("");
        else if (password.isEmpty())
            password = db.password;
        if (damage == QLatin1String("remove"))
            QFile::remove(db.path);
        else if (damage == QLatin1String("empty"))
            writeBytes(db.path, {});
        else if (damage == QLatin1String("cut"))
            QFile::resize(db.path, 3000);
        else if (damage == QLatin1String("random"))
            writeBytes(db.path, QByteArray(8192, '\x5a'));

        const bool denied = damage == QLatin1String("unreadable") || damage == QLatin1String("closed folder");
        if (denied) {
            // Only the file (or only the folder) shuts the user out.
            const bool folder = damage == QLatin1String("closed folder");
            // Folder case: folder 0600 has no search bit, so it cannot be entered, while the file
            // stays 0644; file case: folder 0755 and file 0.
            QCOMPARE(::chmod(QFile::encodeName(db.dir.path()).constData(), folder ? 0600 : 0755), 0);
            QCOMPARE(::chmod(QFile::encodeName(db.path).constData(), folder ? 0644 : 0), 0);
        }
        // Held in an optional so it is constructed only for permission rows and can be reset as
        // soon as the open has been tried.
        std::optional<UnprivilegedUser> user;
        if (denied) {
            user.emplace();
            if (!user->ok())
                QSKIP("permissions cannot be made to apply here");
        }
        data::Connection cn;
        const QString shown = errorOf([&] { cn.Open(TestDb::connectionStringFor(db.path, password)); });
        // The user is dropped before mode 0700 is restored, so the temporary folder can be cleaned
        // up.
        user.reset();
        ::chmod(QFile::encodeName(db.dir.path()).constData(), 0700);
        QCOMPARE(shown, error.arg(db.path));
        // A failed Open must leave the connection closed.
        QCOMPARE(cn.State(), int(data::Connection::adStateClosed));
    }

    // A file whose first pages are intact but whose later pages are garbage opens, then fails clearly.
    void damagedPagesFailClearly() {
        // 300 rows of 200 characters each make the file larger than 40 KiB, so its middle lies
        // past the first pages.
        TestDb db;
        {
            data::Connection cn;
            cn.Open(db.connectionString());
            Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
            for (int i = 0; i < 300; ++i)
                addNote(rs, QString(200, QLatin1Char('a' + i % 26)), QStringLiteral("Notes"));
        }
        QFile f(db.path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        QVERIFY(size > 40 * 1024);
        f.seek(size / 2);
        // Overwrites 8 KiB in the middle of the file with zeros.
        f.write(QByteArray(8 * 1024, '\x00'));
        f.close();

        data::Connection cn;
        QString error;
        // Either step may fail; catching both lets the test require the same format error
        // whichever one does.
        try {
            cn.Open(db.connectionString());
            Recordset rs;
            rs.Open(QStringLiteral("Select * from Notes"), cn);
        } catch (const data::DbError& e) {
            error = e.description();
        }
        QCOMPARE(error, QStringLiteral("Unrecognized database format '%1'.").arg(db.path));
    }

    void readOnlyMedium() {
        TestDb db;
        const QByteArray before = fileHash(db.path);
        // The folder is made read-only; the test is skipped where that cannot be arranged.
        ReadOnlyFolder ro(db.dir.path());
        if (!ro.ok())
            QSKIP("this machine cannot make a read-only folder");
        const QString path = ro.filePath(QStringLiteral("Pelmora.mdb"));

        data::Connection cn;
        cn.Open(TestDb::connectionStringFor(path, db.password));
        Recordset rs;
        rs.Open(QStringLiteral("Select * from Options"), cn);
        // Reading works: Options1 holds the program's version text.
        QCOMPARE(rs.Fields(QStringLiteral("Options1")).Value().toString(), pelmora::version::text());

        rs.Fields(QStringLiteral("Options4")).setValue(QStringLiteral("N0"));
        QCOMPARE(errorOf([&] { rs.Update(); }), data::ErrorText::ReadOnly);
        // After the failed Update the field shows its stored value "Yes" again, not the rejected
        // one.
        QCOMPARE(rs.Fields(QStringLiteral("Options4")).Value().toString(), QStringLiteral("Yes"));

        Recordset notes;
        notes.Open(QStringLiteral("Select * from Notes"), cn);
        const int count = notes.RecordCount();
        QCOMPARE(errorOf([&] { addNote(notes, QStringLiteral("x"), QStringLiteral("Notes")); }),
                 data::ErrorText::ReadOnly);
        // Neither the failed add nor the failed delete changes the record count.
        QCOMPARE(notes.RecordCount(), count);
        QCOMPARE(errorOf([&] { notes.Delete(); }), data::ErrorText::ReadOnly);
        QCOMPARE(notes.RecordCount(), count);

        // Compacting into the read-only folder fails with ReadOnly instead of a file error.
        QCOMPARE(errorOf([&] {
                     data::DBEngine::CompactDatabase(path, ro.filePath(QStringLiteral("PelmoraC.mdb")),
                                                     QStringLiteral(";pwd=") + db.password, 2,
                                                     QStringLiteral(";pwd=") + db.password);
                 }),
                 data::ErrorText::ReadOnly);
        QCOMPARE(errorOf([&] { data::Template::write(ro.filePath(QStringLiteral("New.mdb")), db.password); }),
                 data::ErrorText::ReadOnly);
        cn.Close();
        // The source's bytes are unchanged and neither new file was created.
        QCOMPARE(fileHash(db.path), before);
        QVERIFY(!QFile::exists(db.dir.filePath(QStringLiteral("PelmoraC.mdb"))));
        QVERIFY(!QFile::exists(db.dir.filePath(QStringLiteral("New.mdb"))));
    }

    // Each row gives a text column and its maximum length in characters.
    void tooLongTextIsRejectedBeforeWriting_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("limit");
        QTest::newRow("Notes.Description") << "Notes"
                                           << "Description" << 250;
        QTest::newRow("Notes.UserID") << "Notes"
                                      << "UserID" << 50;
        QTest::newRow("Options.Options5") << "Options"
                                          << "Options5" << 255;
        QTest::newRow("SubCategory.Description") << "SubCategory"
                                                 << "Description" << 100;
        QTest::newRow("FrmFill.LabelFiel9") << "FrmFill"
                                            << "LabelFiel9" << 50;
    }
    void tooLongTextIsRejectedBeforeWriting() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, limit);
        TestDb db;
        data::Connection cn;
        cn.Open(db.connectionString());
        Recordset rs;
        rs.Open(QStringLiteral("Select * from ") + table, cn);
        const int count = rs.RecordCount();
        rs.AddNew();
        rs.Fields(column).setValue(QString(limit, QLatin1Char('x')));
        // The length check runs in setValue itself: limit characters are accepted, limit+1 raises
        // FieldTooSmall before anything is written.
        QCOMPARE(errorOf([&] { rs.Fields(column).setValue(QString(limit + 1, QLatin1Char('x'))); }),
                 data::ErrorText::FieldTooSmall);
        // The earlier value of exactly limit characters is still in place and is stored.
        rs.Update();
        QCOMPARE(rs.Fields(column).ActualSize(), qint64(limit));
        Recordset again;
        again.Open(QStringLiteral("Select * from ") + table, cn);
        // Exactly one row was added, so the rejected value did not cause a second write.
        QCOMPARE(again.RecordCount(), count + 1);
    }

    void connectionStringParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("password");
        QTest::newRow("program's own") << "Provider=Microsoft.Jet.OLEDB.4.0;Data "
                                          "Source=/opt/app/Pelmora.mdb;Persist Security Info=False;"
                                          "Jet OLEDB:Database Password=123456789012"
                                       << "/opt/app/Pelmora.mdb"
                                       << "123456789012";
        // An unquoted value may hold blanks and a semicolon; the part after the semicolon is not
        // taken as a new key.
        QTest::newRow("semicolon and blanks in the folder")
            << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/home/a b;c/Pelmora.mdb;Persist Security "
               "Info=False;"
               "Jet OLEDB:Database Password=42"
            << "/home/a b;c/Pelmora.mdb"
            << "42";
        QTest::newRow("no password") << "Data Source=/x.mdb"
                                     << "/x.mdb"
                                     << "";
        // Quotes keep "Data Source=x" inside the value instead of starting a second key.
        QTest::newRow("quoted folder that names another key")
            << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/home/a;Data Source=x/Pelmora.mdb\";Persist "
               "Security Info=False;Jet OLEDB:Database Password=42"
            << "/home/a;Data Source=x/Pelmora.mdb"
            << "42";
        // Inside double quotes a doubled quote stands for one quote, and semicolons belong to the
        // value.
        QTest::newRow("doubled quote inside quotes") << "Data Source=\"/a\"\"b;c/P.mdb\";Jet OLEDB:Database "
                                                        "Password=\"x;\"\"y\""
                                                     << "/a\"b;c/P.mdb"
                                                     << "x;\"y";
        // Apostrophes work as quotes too, with a doubled apostrophe standing for one.
        QTest::newRow("apostrophes as quotes") << "Data Source='/it''s;here/P.mdb'"
                                               << "/it's;here/P.mdb"
                                               << "";
    }
    void connectionStringParsing() {
        QFETCH(QString, text);
        QFETCH(QString, source);
        QFETCH(QString, password);
        const auto cs = data::ConnectionString::parse(text);
        QCOMPARE(cs.dataSource, source);
        QCOMPARE(cs.password, password);
        // Written back the way the program writes its own, the values read the same again.
        const auto again = data::ConnectionString::parse(connectionStringFor(source, password));
        QCOMPARE(again.dataSource, source);
        QCOMPARE(again.password, password);
        // An unclosed quote and a string with no Data Source key are both rejected with messages
        // naming the problem.
        QVERIFY(errorOf([] {
                    data::ConnectionString::parse(QStringLiteral("Data Source=\"/a;b"));
                }).contains(QLatin1String("closing quote")));
        QVERIFY(errorOf([] {
                    data::ConnectionString::parse(QStringLiteral("Provider=x"));
                }).contains(QLatin1String("Data Source")));
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestFailures)
#include "tst_failures.moc"
