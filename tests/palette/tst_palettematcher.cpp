// The palette's matching: which records match typed text and in which order, without widgets.
#include "app/Module1.h"
#include "data/Template.h"
#include "records/RecordsDb.h"
#include "support/PreparedTemplate.h"
#include "windows/palette/PaletteMatcher.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// "Description|Category|Link", in the records window's order.
QList<PaletteRecord> recordsOf(const QStringList& rows) {
    QList<PaletteRecord> records;
    int id = 1;
    for (const QString& row : rows) {
        const QStringList parts = row.split(QLatin1Char('|'));
        records.append({id++, parts.value(0), parts.value(1, QStringLiteral("Accounts")), parts.value(2)});
    }
    return records;
}

QStringList descriptionsOf(const PaletteMatcher& matcher, const std::vector<int>& rows) {
    QStringList out;
    for (int row : rows)
        out << matcher.records().at(row).description;
    return out;
}

} // namespace

class TestPaletteMatcher : public QObject {
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void typingOnAndBack();
    void hosts_data();
    void hosts();
    void readsTheRecordsWindowsOrder();
    void emptyDatabase();
};

void TestPaletteMatcher::order_data() {
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");

    const QStringList mail{QStringLiteral("Gmail"), QStringLiteral("Mail Box"), QStringLiteral("Hotmail Old"),
                           QStringLiteral("My Mail"), QStringLiteral("Mailer Daemon")};
    QTest::newRow("whole word, then word start, then inside; ties in list order")
        << mail << QStringLiteral("mail")
        << QStringList{QStringLiteral("Mail Box"), QStringLiteral("My Mail"), QStringLiteral("Mailer Daemon"),
                       QStringLiteral("Gmail"), QStringLiteral("Hotmail Old")};
    QTest::newRow("letter case ignored")
        << mail << QStringLiteral("MAILER") << QStringList{QStringLiteral("Mailer Daemon")};
    QTest::newRow("nothing matches") << mail << QStringLiteral("xyz") << QStringList{};
    QTest::newRow("blank text lists every record")
        << QStringList{QStringLiteral("B"), QStringLiteral("A")} << QStringLiteral("   ")
        << QStringList{QStringLiteral("B"), QStringLiteral("A")};
    QTest::newRow("accents ignored both ways")
        << QStringList{QStringLiteral("Caf\u00e9 Cr\u00e8me"), QStringLiteral("Cafeteria"),
                       QStringLiteral("\u00c9cole")}
        << QStringLiteral("cafe")
        << QStringList{QStringLiteral("Caf\u00e9 Cr\u00e8me"), QStringLiteral("Cafeteria")};
    QTest::newRow("accented typing finds plain text")
        << QStringList{QStringLiteral("Ecole"), QStringLiteral("Bank")} << QStringLiteral("\u00e9col")
        << QStringList{QStringLiteral("Ecole")};
    QTest::newRow("description before host")
        << QStringList{QStringLiteral("Work|Accounts|https://bank.example/login"),
                       QStringLiteral("Bank Rates|Links|"),
                       QStringLiteral("Savings|Accounts|https://mybank.example")}
        << QStringLiteral("bank")
        << QStringList{QStringLiteral("Bank Rates"), QStringLiteral("Work"), QStringLiteral("Savings")};
    QTest::newRow("path of a link is not its host")
        << QStringList{QStringLiteral("Docs|Links|https://example.org/bank"),
                       QStringLiteral("Tool|Shortcuts|/opt/bank/run")}
        << QStringLiteral("bank") << QStringList{};
    QTest::newRow("markup is text") << QStringList{QStringLiteral("<b>Bold</b> Site"), QStringLiteral("Bold")}
                                    << QStringLiteral("<b>")
                                    << QStringList{QStringLiteral("<b>Bold</b> Site")};
    QTest::newRow("right-to-left text")
        << QStringList{QStringLiteral("\u05d1\u05e0\u05e7 \u05dc\u05d0\u05d5\u05de\u05d9"),
                       QStringLiteral("Bank")}
        << QStringLiteral("\u05d1\u05e0\u05e7")
        << QStringList{QStringLiteral("\u05d1\u05e0\u05e7 \u05dc\u05d0\u05d5\u05de\u05d9")};
    QTest::newRow("emoji") << QStringList{QStringLiteral("Pizza \U0001F355 Place"), QStringLiteral("Pizza")}
                           << QStringLiteral("\U0001F355")
                           << QStringList{QStringLiteral("Pizza \U0001F355 Place")};
    QTest::newRow("notes are listed too")
        << QStringList{QStringLiteral("Wifi code|Notes|"),
                       QStringLiteral("Wifi router|Accounts|http://192.168.0.1")}
        << QStringLiteral("wifi") << QStringList{QStringLiteral("Wifi code"), QStringLiteral("Wifi router")};
    QTest::newRow("a blank inside the text")
        << QStringList{QStringLiteral("My Bank"), QStringLiteral("Bank My")} << QStringLiteral("my b")
        << QStringList{QStringLiteral("My Bank")};
}

void TestPaletteMatcher::order() {
    QFETCH(QStringList, records);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    PaletteMatcher matcher;
    matcher.setRecords(recordsOf(records));
    QCOMPARE(descriptionsOf(matcher, matcher.match(typed)), expected);
    // Typed one key at a time, the list ends the same as typed at once.
    PaletteMatcher keyByKey;
    keyByKey.setRecords(recordsOf(records));
    for (qsizetype n = 1; n <= typed.size(); ++n)
        keyByKey.match(typed.left(n));
    QCOMPARE(descriptionsOf(keyByKey, keyByKey.match(typed)), expected);
}

void TestPaletteMatcher::typingOnAndBack() {
    PaletteMatcher matcher;
    matcher.setRecords(recordsOf({QStringLiteral("Bank"), QStringLiteral("Band"), QStringLiteral("Bar")}));
    QCOMPARE(descriptionsOf(matcher, matcher.match(QStringLiteral("ban"))),
             (QStringList{QStringLiteral("Bank"), QStringLiteral("Band")}));
    QCOMPARE(descriptionsOf(matcher, matcher.match(QStringLiteral("bank"))),
             QStringList{QStringLiteral("Bank")});
    // Back to a shorter text, the records left out before come back.
    QCOMPARE(descriptionsOf(matcher, matcher.match(QStringLiteral("ba"))),
             (QStringList{QStringLiteral("Bank"), QStringLiteral("Band"), QStringLiteral("Bar")}));
    // A text that is no longer an extension of the last one searches everything again.
    QCOMPARE(descriptionsOf(matcher, matcher.match(QStringLiteral("bar"))),
             QStringList{QStringLiteral("Bar")});
    QCOMPARE(descriptionsOf(matcher, matcher.match(QStringLiteral("band"))),
             QStringList{QStringLiteral("Band")});
    // New records forget the last search.
    matcher.setRecords(recordsOf({QStringLiteral("Banner")}));
    QCOMPARE(descriptionsOf(matcher, matcher.match(QStringLiteral("bann"))),
             QStringList{QStringLiteral("Banner")});
}

void TestPaletteMatcher::hosts_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("host");
    QTest::newRow("url") << QStringLiteral("https://mail.example.com/login?x=1")
                         << QStringLiteral("mail.example.com");
    QTest::newRow("user and port") << QStringLiteral("http://me@bank.example:8080/")
                                   << QStringLiteral("bank.example");
    QTest::newRow("no scheme") << QStringLiteral("www.example.org/path") << QStringLiteral("www.example.org");
    QTest::newRow("ipv6") << QStringLiteral("http://[::1]:80/") << QStringLiteral("::1");
    QTest::newRow("file path") << QStringLiteral("/usr/bin/editor") << QString();
    QTest::newRow("file url") << QStringLiteral("file:///home/me/a.txt") << QString();
    QTest::newRow("program name") << QStringLiteral("editor") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestPaletteMatcher::hosts() {
    QFETCH(QString, link);
    QFETCH(QString, host);
    QCOMPARE(PaletteMatcher::hostOf(link), host);
}

void TestPaletteMatcher::readsTheRecordsWindowsOrder() {
    QTemporaryDir dir;
    Module1::AppPath = dir.path();
    Module1::DbPassword = QStringLiteral("633686833410");
    copyTemplate(dir.filePath(QStringLiteral("Pelmora.mdb")), Module1::DbPassword);
    QList<Note> notes = sampleNotes();
    notes.append({QStringLiteral("Odd One"), QStringLiteral("Contacts"), {}, {}, {}, {}, {}});
    notes.append({QStringLiteral("aardvark lower"),
                  QStringLiteral("Links"),
                  {},
                  QStringLiteral("https://zoo.example"),
                  {},
                  {},
                  {}});
    db::replaceNotes(notes);
    data::Connection cn;
    cn.Open(Module1::connectionString());
    const QList<PaletteRecord> records = PaletteMatcher::read(cn);
    QStringList descriptions;
    for (const PaletteRecord& r : records) {
        descriptions << r.description;
        QCOMPARE(r.id, db::idOf(r.description));
    }
    QStringList expected;
    for (const Note& n : notes)
        if (n.category.toString() != QLatin1String("Contacts"))
            expected << n.description.toString();
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(descriptions, expected);
    const auto zoo = std::find_if(records.begin(), records.end(), [](const PaletteRecord& r) {
        return r.description == QLatin1String("aardvark lower");
    });
    QCOMPARE(zoo->link, QStringLiteral("https://zoo.example"));
    QCOMPARE(zoo->category, QStringLiteral("Links"));
}

void TestPaletteMatcher::emptyDatabase() {
    QTemporaryDir dir;
    Module1::AppPath = dir.path();
    Module1::DbPassword = QStringLiteral("633686833410");
    copyTemplate(dir.filePath(QStringLiteral("Pelmora.mdb")), Module1::DbPassword);
    db::replaceNotes({});
    data::Connection cn;
    cn.Open(Module1::connectionString());
    PaletteMatcher matcher;
    matcher.setRecords(PaletteMatcher::read(cn));
    QVERIFY(matcher.records().isEmpty());
    QVERIFY(matcher.match(QString()).empty());
    QVERIFY(matcher.match(QStringLiteral("a")).empty());
}

QTEST_GUILESS_MAIN(TestPaletteMatcher)
#include "tst_palettematcher.moc"
