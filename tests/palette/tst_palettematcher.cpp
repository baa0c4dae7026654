// The palette's matching: which records match typed text and in which order, without widgets.
#include "app/Module1.h"
#include "data/Template.h"
#include "records/RecordsDb.h"
#include "support/PreparedTemplate.h"
#include "windows/palette/PaletteMatcher.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "Description|Category|Link", in the records window's order.
QList<PaletteRecord> recordsOf(const QStringList& rows) {
    // Each row becomes one record with ids counting up from 1 in row order. A missing category
    // falls back to "Accounts" and a missing link to an empty string, because QStringList::value
    // returns its default past the end. So "Gmail" gives {1, "Gmail", "Accounts", ""}.
    QList<PaletteRecord> records;
    int id = 1;
    for (const QString& row : rows) {
        const QStringList parts = row.split(QLatin1Char('|'));
        records.append({id++, parts.value(0), parts.value(1, QStringLiteral("Accounts")), parts.value(2)});
    }
    return records;
}

// match returns row indices into records(), not ids, so each index is looked up there to give the
// descriptions in the order the matcher ranked them.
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
    void editsAgreeWithAFreshSearch();
    void typingOnAndBack();
    void hosts_data();
    void hosts();
    void readsTheRecordsWindowsOrder();
    void emptyDatabase();
};

// Each row gives the records, the texts searched earlier on the same matcher, the text now typed
// and the descriptions expected, best first.
void TestPaletteMatcher::order_data() {
    QTest::addColumn<QStringList>("records");
    // Searched first, one after another, as the box held them before the typed text.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");

    // Trace for "mail": "Mail Box" and "My Mail" hold it as a whole word, "Mailer Daemon" only at
    // a word's start, and "Gmail" and "Hotmail Old" only inside a word. Within each group the list
    // order is kept.
    const QStringList mail{QStringLiteral("Gmail"), QStringLiteral("Mail Box"), QStringLiteral("Hotmail Old"),
                           QStringLiteral("My Mail"), QStringLiteral("Mailer Daemon")};
    QTest::newRow("whole word, then word start, then inside; ties in list order")
        << mail << QStringList{} << QStringLiteral("mail")
        << QStringList{QStringLiteral("Mail Box"), QStringLiteral("My Mail"), QStringLiteral("Mailer Daemon"),
                       QStringLiteral("Gmail"), QStringLiteral("Hotmail Old")};
    QTest::newRow("letter case ignored")
        << mail << QStringList{} << QStringLiteral("MAILER") << QStringList{QStringLiteral("Mailer Daemon")};
    QTest::newRow("nothing matches") << mail << QStringList{} << QStringLiteral("xyz") << QStringList{};
    // Blank text is trimmed to nothing, and then every record comes back in list order, not
    // sorted: B stays before A.
    QTest::newRow("blank text lists every record")
        << QStringList{QStringLiteral("B"), QStringLiteral("A")} << QStringList{} << QStringLiteral("   ")
        << QStringList{QStringLiteral("B"), QStringLiteral("A")};
    // Folding works on both sides: "Café" matches "cafe", while "École" folds to "ecole" and does
    // not.
    QTest::newRow("accents ignored both ways")
        << QStringList{QStringLiteral("Caf\u00e9 Cr\u00e8me"), QStringLiteral("Cafeteria"),
                       QStringLiteral("\u00c9cole")}
        << QStringList{} << QStringLiteral("cafe")
        << QStringList{QStringLiteral("Caf\u00e9 Cr\u00e8me"), QStringLiteral("Cafeteria")};
    QTest::newRow("accented typing finds plain text")
        << QStringList{QStringLiteral("Ecole"), QStringLiteral("Bank")} << QStringList{}
        << QStringLiteral("\u00e9col") << QStringList{QStringLiteral("Ecole")};
    // "Bank Rates" matches in its description. The other two match only through their link's host:
    // "bank.example" starts with the text, "mybank.example" holds it inside. So any description
    // match comes before any host match.
    QTest::newRow("description before host")
        << QStringList{QStringLiteral("Work|Accounts|https://bank.example/login"),
                       QStringLiteral("Bank Rates|Links|"),
                       QStringLiteral("Savings|Accounts|https://mybank.example")}
        << QStringList{} << QStringLiteral("bank")
        << QStringList{QStringLiteral("Bank Rates"), QStringLiteral("Work"), QStringLiteral("Savings")};
    // Only the host of a link is searched: "/bank" in a URL path and a bare file path with no host
    // give no match.
    QTest::newRow("path of a link is not its host")
        << QStringList{QStringLiteral("Docs|Links|https://example.org/bank"),
                       QStringLiteral("Tool|Shortcuts|/opt/bank/run")}
        << QStringList{} << QStringLiteral("bank") << QStringList{};
    QTest::newRow("markup is text") << QStringList{QStringLiteral("<b>Bold</b> Site"), QStringLiteral("Bold")}
                                    << QStringList{} << QStringLiteral("<b>")
                                    << QStringList{QStringLiteral("<b>Bold</b> Site")};
    QTest::newRow("right-to-left text")
        << QStringList{QStringLiteral("\u05d1\u05e0\u05e7 \u05dc\u05d0\u05d5\u05de\u05d9"),
                       QStringLiteral("Bank")}
        << QStringList{} << QStringLiteral("\u05d1\u05e0\u05e7")
        << QStringList{QStringLiteral("\u05d1\u05e0\u05e7 \u05dc\u05d0\u05d5\u05de\u05d9")};
    QTest::newRow("emoji") << QStringList{QStringLiteral("Pizza \U0001F355 Place"), QStringLiteral("Pizza")}
                           << QStringList{} << QStringLiteral("\U0001F355")
                           << QStringList{QStringLiteral("Pizza \U0001F355 Place")};
    // The best place of the text counts, not the first. "Gmail Mail" has the whole word "Mail"
    // later on, so it beats "Mailbox". For hosts, "webmail.mail.example" has a whole "mail" label,
    // so Post beats Letters' "mailroom".
    QTest::newRow("a later occurrence ranks better")
        << QStringList{QStringLiteral("Mailbox"), QStringLiteral("Gmail Mail"), QStringLiteral("Hotmail"),
                       QStringLiteral("Letters|Links|https://mailroom.example"),
                       QStringLiteral("Post|Links|https://webmail.mail.example")}
        << QStringList{QStringLiteral("mai")} << QStringLiteral("mail")
        << QStringList{QStringLiteral("Gmail Mail"), QStringLiteral("Mailbox"), QStringLiteral("Hotmail"),
                       QStringLiteral("Post"), QStringLiteral("Letters")};
    // Records of the Notes category are searched like any other.
    QTest::newRow("notes are listed too")
        << QStringList{QStringLiteral("Wifi code|Notes|"),
                       QStringLiteral("Wifi router|Accounts|http://192.168.0.1")}
        << QStringList{} << QStringLiteral("wifi")
        << QStringList{QStringLiteral("Wifi code"), QStringLiteral("Wifi router")};
    // The blank belongs to the text, so "my b" must appear as it is: "My Bank" holds it and "Bank
    // My" does not.
    QTest::newRow("a blank inside the text")
        << QStringList{QStringLiteral("My Bank"), QStringLiteral("Bank My")} << QStringList{}
        << QStringLiteral("my b") << QStringList{QStringLiteral("My Bank")};

    // Texts searched before the typed one: a text that goes on from the last can only match what the
    // last matched, but every one of those is ranked anew; any other text searches everything again.
    QTest::newRow("typed on: a whole word becomes an inner match")
        << QStringList{QStringLiteral("Gmail Mai"), QStringLiteral("Mailbox")}
        << QStringList{QStringLiteral("mai")} << QStringLiteral("mail")
        << QStringList{QStringLiteral("Mailbox"), QStringLiteral("Gmail Mai")};
    // "Shop" matched "sho" in its description but "shoe" only in its host "shoes", so it drops
    // below "Shoe Store".
    QTest::newRow("typed on: a description match becomes a host match")
        << QStringList{QStringLiteral("Shop|Links|https://shoes.example"),
                       QStringLiteral("Shoe Store|Links|")}
        << QStringList{QStringLiteral("sho")} << QStringLiteral("shoe")
        << QStringList{QStringLiteral("Shoe Store"), QStringLiteral("Shop")};
    const QStringList shops{QStringLiteral("Shop"), QStringLiteral("Shuttle"), QStringLiteral("Sale")};
    // After "sho", going back to "sh" and on to "shu" must bring back "Shuttle", which "sho" had
    // left out.
    QTest::newRow("backspace, then another letter")
        << shops
        << QStringList{QStringLiteral("s"), QStringLiteral("sh"), QStringLiteral("sho"), QStringLiteral("sh")}
        << QStringLiteral("shu") << QStringList{QStringLiteral("Shuttle")};
    QTest::newRow("a longer text that does not go on from the last")
        << shops << QStringList{QStringLiteral("sho")} << QStringLiteral("shut")
        << QStringList{QStringLiteral("Shuttle")};
    QTest::newRow("a shorter text matches more again")
        << shops << QStringList{QStringLiteral("sh"), QStringLiteral("shop")} << QStringLiteral("s")
        << QStringList{QStringLiteral("Shop"), QStringLiteral("Shuttle"), QStringLiteral("Sale")};
    QTest::newRow("a blank box between") << shops << QStringList{QStringLiteral("shu"), QStringLiteral("")}
                                         << QStringLiteral("sa") << QStringList{QStringLiteral("Sale")};
    // "ﬁ" folds to "fi", so "ﬁl" searches "fil": "Film" starts with it, "Profile" holds it inside,
    // and "Fig" drops out.
    QTest::newRow("a ligature typed on unfolds to two letters")
        << QStringList{QStringLiteral("Profile"), QStringLiteral("Film"), QStringLiteral("Fig")}
        << QStringList{QStringLiteral("\uFB01")} << QStringLiteral("\uFB01l")
        << QStringList{QStringLiteral("Film"), QStringLiteral("Profile")};
    // The trailing blank plays no part, since "Cafeteria" has no blank after "cafe". Case and
    // accent fold away, so "Cafard", which lacks the "e", is the only record lost.
    QTest::newRow("an accent and a capital typed on")
        << QStringList{QStringLiteral("Caf\u00e9 Cr\u00e8me"), QStringLiteral("Cafard"),
                       QStringLiteral("Cafeteria")}
        << QStringList{QStringLiteral("caf")} << QStringLiteral("CAF\u00c9 ")
        << QStringList{QStringLiteral("Caf\u00e9 Cr\u00e8me"), QStringLiteral("Cafeteria")};
    // "Été" folds to "ete", which "eta" does not match, so a text with its last letter replaced
    // must not keep the earlier result.
    QTest::newRow("an accented letter replaced by a plain one")
        << QStringList{QStringLiteral("\u00c9t\u00e9"), QStringLiteral("Ete"), QStringLiteral("Eta")}
        << QStringList{QStringLiteral("\u00e9t\u00e9")} << QStringLiteral("eta")
        << QStringList{QStringLiteral("Eta")};
}

// Each case runs three ways, and each must give the same list: on a new matcher, after the
// "before" texts, and typed one prefix at a time.
void TestPaletteMatcher::order() {
    QFETCH(QStringList, records);
    QFETCH(QStringList, before);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    // Alone, and among many records that nothing typed here matches (a blank text lists them too), so
    // that a search narrowed down to a few goes on record by record.
    QStringList others;
    // Forty fillers, "7000" to "7039", that no typed text in the cases matches. They make the
    // record list large enough that a narrowed search still has to test records one by one.
    for (int i = 0; i < 40; ++i)
        others << QString::number(7000 + i);
    for (const QStringList& more : {QStringList(), others}) {
        const QList<PaletteRecord> all = recordsOf(records + more);
        // For a blank text the fillers come after the case's own records, since they stand later
        // in the list and blank text keeps list order.
        const QStringList listed = typed.trimmed().isEmpty() ? expected + more : expected;
        PaletteMatcher fresh;
        fresh.setRecords(all);
        QCOMPARE(descriptionsOf(fresh, fresh.match(typed)), listed);
        // After the texts searched before, the list is the one a fresh search gives.
        PaletteMatcher after;
        after.setRecords(all);
        // The results of these searches are dropped. Only what the matcher keeps from them matters
        // to the next call.
        for (const QString& text : before)
            after.match(text);
        QCOMPARE(descriptionsOf(after, after.match(typed)), listed);
        // Typed one key at a time, the list ends the same as typed at once.
        PaletteMatcher keyByKey;
        keyByKey.setRecords(all);
        // Prefixes from one character up to the whole text, blanks included, so a text of blanks
        // is also fed in steps.
        for (qsizetype n = 1; n <= typed.size(); ++n)
            keyByKey.match(typed.left(n));
        QCOMPARE(descriptionsOf(keyByKey, keyByKey.match(typed)), listed);
    }
}

// Random texts are typed, cut back or replaced on one matcher, and after each step its result is
// compared with a new matcher's result for the same text.
void TestPaletteMatcher::editsAgreeWithAFreshSearch() {
    // Texts made of pieces that fold, join and part in many ways: letter case, accents, a ligature,
    // a sharp s, signs, blanks, right-to-left letters and an emoji.
    const QStringList pieces{QStringLiteral("a"),      QStringLiteral("b"),          QStringLiteral("s"),
                             QStringLiteral("Sh"),     QStringLiteral("o"),          QStringLiteral(" "),
                             QStringLiteral("-"),      QStringLiteral("."),          QStringLiteral("\u00e9"),
                             QStringLiteral("\u00c9"), QStringLiteral("e"),          QStringLiteral("\u00df"),
                             QStringLiteral("ss"),     QStringLiteral("\uFB01"),     QStringLiteral("fi"),
                             QStringLiteral("\u05d1"), QStringLiteral("\U0001F355"), QStringLiteral("1")};
    // A fixed seed makes every run build the same records and texts, so a failure can be repeated.
    QRandomGenerator random(2010);
    QStringList few; // a handful of the pieces per round, so that texts repeat one another
    // Picks from this round's five pieces only, so descriptions and texts share pieces and often
    // match.
    const auto piece = [&] { return few.at(random.bounded(int(few.size()))); };
    for (int round = 0; round < 40; ++round) {
        few.clear();
        for (int n = 0; n < 5; ++n)
            few << pieces.at(random.bounded(int(pieces.size())));
        QStringList records;
        for (int i = 0; i < 150; ++i) {
            QString description;
            // Zero to nine pieces, so some descriptions are empty.
            for (int n = random.bounded(10); n > 0; --n)
                description += piece();
            QString host;
            // Zero to three pieces. An empty host leaves the record with no link at all.
            for (int n = random.bounded(4); n > 0; --n)
                host += piece();
            records << description + QStringLiteral("|Links|") +
                           (host.isEmpty() ? QString() : QStringLiteral("https://%1.example/x").arg(host));
        }
        PaletteMatcher typing;
        typing.setRecords(recordsOf(records));
        QString text;
        for (int step = 0; step < 40; ++step) {
            // Values 0 to 3 append a piece, 4 removes the last code unit, and 5 starts a new text
            // from one piece. So the text mostly grows, sometimes shrinks and sometimes jumps.
            switch (random.bounded(6)) {
            case 4:
                text.chop(1); // may cut a surrogate pair or an accent's letter in two
                break;
            case 5:
                text = piece();
                break;
            default:
                text += piece();
            }
            PaletteMatcher fresh;
            fresh.setRecords(recordsOf(records));
            const std::vector<int> expected = fresh.match(text);
            // The index vectors are compared whole, so the order must agree as well as the set.
            QVERIFY2(typing.match(text) == expected,
                     qPrintable(QStringLiteral("after typing \"%1\"").arg(text)));
        }
    }
}

void TestPaletteMatcher::typingOnAndBack() {
    PaletteMatcher matcher;
    matcher.setRecords(recordsOf({QStringLiteral("Bank"), QStringLiteral("Band"), QStringLiteral("Bar")}));
    // "Bar" lacks the "n", so only the two "ban" records match.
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
    // After "bar" had narrowed the list to "Bar", "band" does not go on from it. Only a search of
    // every record can find "Band".
    QCOMPARE(descriptionsOf(matcher, matcher.match(QStringLiteral("band"))),
             QStringList{QStringLiteral("Band")});
    // New records forget the last search.
    matcher.setRecords(recordsOf({QStringLiteral("Banner")}));
    // "bann" does not go on from "band" either. A result of "Banner" shows that the new records
    // were searched.
    QCOMPARE(descriptionsOf(matcher, matcher.match(QStringLiteral("bann"))),
             QStringList{QStringLiteral("Banner")});
}

// Scheme, user, port, path and query are dropped, and an IPv6 address loses its brackets. A link
// with no scheme still yields the text before its first slash. File paths, file URLs, bare program
// names and empty links give an empty host.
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
    // hostOf is static and needs no records.
    QCOMPARE(PaletteMatcher::hostOf(link), host);
}

void TestPaletteMatcher::readsTheRecordsWindowsOrder() {
    QTemporaryDir dir;
    // The app path is pointed at the temporary directory, into which the database template is
    // copied on the following lines, so the test's database goes when the directory does.
    Module1::AppPath = dir.path();
    Module1::DbPassword = QStringLiteral("633686833410");
    copyTemplate(dir.filePath(QStringLiteral("Pelmora.mdb")), Module1::DbPassword);
    QList<Note> notes = sampleNotes();
    // A Contacts record is added so that the expected list, which leaves out Contacts, can show
    // that read skips that category.
    notes.append({QStringLiteral("Odd One"), QStringLiteral("Contacts"), {}, {}, {}, {}, {}});
    // A lower-case description that sorts first only if read orders without regard to letter case.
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
    // read returns the records in the order the records window shows them.
    const QList<PaletteRecord> records = PaletteMatcher::read(cn);
    QStringList descriptions;
    for (const PaletteRecord& r : records) {
        descriptions << r.description;
        // Each record's id must be the database id stored for its description.
        QCOMPARE(r.id, db::idOf(r.description));
    }
    QStringList expected;
    for (const Note& n : notes)
        if (n.category.toString() != QLatin1String("Contacts"))
            expected << n.description.toString();
    // A stable sort keeps descriptions that differ only in letter case in their note order.
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(descriptions, expected);
    // The record is known to be present, since it was written above and is not a Contacts note.
    const auto zoo = std::find_if(records.begin(), records.end(), [](const PaletteRecord& r) {
        return r.description == QLatin1String("aardvark lower");
    });
    // The link and category must come through read unchanged.
    QCOMPARE(zoo->link, QStringLiteral("https://zoo.example"));
    QCOMPARE(zoo->category, QStringLiteral("Links"));
}

void TestPaletteMatcher::emptyDatabase() {
    QTemporaryDir dir;
    Module1::AppPath = dir.path();
    Module1::DbPassword = QStringLiteral("633686833410");
    copyTemplate(dir.filePath(QStringLiteral("Pelmora.mdb")), Module1::DbPassword);
    // An empty list leaves the database with no notes.
    db::replaceNotes({});
    data::Connection cn;
    cn.Open(Module1::connectionString());
    PaletteMatcher matcher;
    matcher.setRecords(PaletteMatcher::read(cn));
    QVERIFY(matcher.records().isEmpty());
    // With no records, both a null text, which would otherwise list everything, and a real letter
    // give no rows.
    QVERIFY(matcher.match(QString()).empty());
    QVERIFY(matcher.match(QStringLiteral("a")).empty());
}

// Runs the tests with a core application only, with no widgets or windowing.
QTEST_GUILESS_MAIN(TestPaletteMatcher)
#include "tst_palettematcher.moc"
