// Import of browser and password-manager exports, and export to CSV, on a real database file.
#include "ImportDb.h"
#include "TestImport.h"
#include "data/DbError.h"
#include "transfer/CsvReader.h"
#include "transfer/Exporter.h"
#include "transfer/ImportFormats.h"
#include "transfer/Importer.h"

#include <QFile>
#include <QStringEncoder>
#include <sys/stat.h>
#include <unistd.h>

using namespace transfer;

namespace {

// Puts the byte-order mark of the chosen order first (FF FE for little-endian, FE FF for
// big-endian), then the encoded text, so the reader must detect UTF-16 from the mark. For example,
// "a" in little-endian becomes FF FE 61 00.
QByteArray utf16(const QString& text, bool littleEndian) {
    QStringEncoder enc(littleEndian ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    return out + QByteArray(enc.encode(text));
}

// Holds every character that needs care in CSV, JSON or SQL: a double quote, comma, apostrophe,
// backslash, percent sign, semicolon, space and tab, plus characters outside ASCII. The last one
// lies outside the Basic Multilingual Plane, so it takes a surrogate pair in UTF-16 and four bytes
// in UTF-8.
const QString Tricky = QStringLiteral("p\"a,s's\\w%rd; \t\u00e9\u4e2d\U0001F511");
// The same, as a quoted CSV field holds it.
const QString TrickyCsv = QString(Tricky).replace(QLatin1Char('"'), QLatin1String("\"\""));

// Firefox's header ends in CRLF, while the Bitwarden and KeePassXC headers below end in LF.
// Several rows and tests reuse each header, so the header is kept once as a constant.
const QByteArray FirefoxHeader =
    "url,username,password,httpRealm,formActionOrigin,guid,timeCreated,timeLastUsed,timePasswordChanged\r\n";
const QByteArray BitwardenHeader =
    "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\n";
// KeePassXC quotes every name in its header, so header matching has to see through the quotes.
const QByteArray KeePassXcHeader =
    "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\",\"Last Modified\","
    "\"Created\"\n";

// Reads, plans and writes, as the launcher's Import does; returns the error or "".
QString importInto(ImportDb& db, const QByteArray& bytes, bool skipDuplicates = true) {
    // A file that cannot be read returns its message before the database is touched. Otherwise the
    // plan is made against the current rows and written with skipDuplicates. The count writeImport
    // returns is dropped, so the callers check results with ImportDb::records, and "" means
    // success.
    ImportFile file;
    QString error;
    if (!readImportFile(bytes, &file, &error))
        return error;
    const ImportPlan plan = planImport(db.db(), file.records);
    writeImport(db.db(), file.records, plan, skipDuplicates);
    return {};
}

} // namespace

// Each row gives the raw bytes, the format name readImportFile must report, the records expected
// after writing (as rec writes them, in file order) and the notices, which are leftOut followed by
// unresolved.
void TestImport::formats_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("notices"); // what the summary says is left out or kept as written

    const QString chromeText = QStringLiteral(
        "name,url,username,password,note\r\n"
        "Mail,https://mail.example.com/login,ann@example.com,\"a,b\"\"c\",\"line 1\r\nline 2\"\r\n"
        "\r\n"
        ",https://shop.example.org:8443/x,bob,pw2,\r\n");
    // Chromium exports carry no category, so both records are expected under "Accounts" with a
    // Null subcategory, and an empty note cell becomes Null.
    const QStringList chromeRecords = {
        rec("Mail", "Accounts", "", "https://mail.example.com/login", "ann@example.com", "a,b\"c",
            "line 1\r\nline 2"),
        rec("shop.example.org", "Accounts", "", "https://shop.example.org:8443/x", "bob", "pw2", "")};
    // The same records are expected from four encodings of one text: plain UTF-8, UTF-8 after its
    // byte-order mark (EF BB BF), and UTF-16 in little-endian and big-endian order, each after its
    // mark.
    QTest::newRow("chromium") << chromeText.toUtf8() << "Chromium CSV" << chromeRecords << QStringList();
    QTest::newRow("chromium, UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF") + chromeText.toUtf8()
                                                     << "Chromium CSV" << chromeRecords << QStringList();
    QTest::newRow("chromium, UTF-16 LE")
        << utf16(chromeText, true) << "Chromium CSV" << chromeRecords << QStringList();
    QTest::newRow("chromium, UTF-16 BE")
        << utf16(chromeText, false) << "Chromium CSV" << chromeRecords << QStringList();
    // Here the rows end with LF only, the last row has no line break, and the optional note column
    // is absent. The file is still read as Chromium CSV, and the missing note becomes Null.
    QTest::newRow("chromium, LF only, no final line break, no note column")
        << QByteArray("name,url,username,password\nA,http://a.test,u,p") << "Chromium CSV"
        << QStringList{rec("A", "Accounts", "", "http://a.test", "u", "p", "")} << QStringList();
    // Tricky goes through three quoted fields. The note's closing quote sits on the next line, so
    // the stored note keeps a trailing "\n".
    QTest::newRow("every kind of character")
        << (QStringLiteral("name,url,username,password,note\n\"N'o\"\"te\",https://x.test,\"") + TrickyCsv +
            QStringLiteral("\",\"") + TrickyCsv + QStringLiteral("\",\"") + TrickyCsv +
            QStringLiteral("\n\"\n"))
               .toUtf8()
        << "Chromium CSV"
        << QStringList{rec("N'o\"te", "Accounts", "", "https://x.test", Tricky, Tricky, Tricky + "\n")}
        << QStringList();
    // A header with category and subcategory columns is read with those columns applied, so
    // "Links" and "Radio Stations" replace the default "Accounts". Quoted empty cells still become
    // Null.
    QTest::newRow("our own export, with categories")
        << QByteArray("name,url,username,password,note,category,subcategory\r\n"
                      "\"Radio\",\"http://r.test\",\"\",\"\",\"\",\"Links\",\"Radio Stations\"\r\n"
                      "\"Memo\",\"\",\"\",\"\",\"text\",\"Notes\",\"\"\r\n")
        << "Chromium CSV"
        << QStringList{rec("Radio", "Links", "Radio Stations", "http://r.test", "", "", ""),
                       rec("Memo", "Notes", "", "", "", "", "text")}
        << QStringList();
    QTest::newRow("firefox")
        << FirefoxHeader + "\"https://www.example.net\",\"carol\",\"s3cr,et\",,\"https://www.example.net\","
                           "\"{0a1b}\",\"1700000000000\",\"1700000000000\",\"1700000000000\"\r\n"
        << "Firefox CSV"
        << QStringList{rec("www.example.net", "Accounts", "", "https://www.example.net", "carol", "s3cr,et",
                           "")}
        << QStringList();
    QTest::newRow("bitwarden csv")
        << BitwardenHeader +
               "Work,1,login,VPN,\"remember\",\"pin: 1234\",0,https://vpn.test,dan,pw,jbsw y3dp\n"
               ",,note,Wifi,\"SSID home\",,,,,,\n"
               ",,login,Bank,,,,https://bank.test,eve,pw3,otpauth://totp/Bank:eve?secret=ABC\n"
        << "Bitwarden CSV"
        << QStringList{rec("VPN", "Accounts", "Work", "https://vpn.test", "dan", "pw",
                           "remember\npin: 1234\notpauth://totp/VPN?secret=JBSWY3DP"),
                       rec("Wifi", "Notes", "", "", "", "", "SSID home"),
                       rec("Bank", "Accounts", "", "https://bank.test", "eve", "pw3",
                           "otpauth://totp/Bank:eve?secret=ABC")}
        << QStringList();
    // folderId is looked up in the folders list, giving "Social". The first URI becomes the link
    // and the second goes into the note. A custom field becomes "question: blue". JSON escapes in
    // the password are decoded. A card (type 3) is not imported and is named in the notices
    // instead.
    QTest::newRow("bitwarden json")
        << QByteArray(R"({"encrypted": false,
            "folders": [{"id": "f1", "name": "Social"}],
            "items": [
              {"type": 1, "name": "Forum", "folderId": "f1", "notes": null,
               "login": {"uris": [{"match": null, "uri": "https://forum.test"}, {"uri": "https://m.forum.test"}],
                         "username": "fay", "password": "p\"w\n2", "totp": "GEZDGNBV"},
               "fields": [{"name": "question", "value": "blue", "type": 0}]},
              {"type": 2, "name": "Recipe", "notes": "flour\nsugar", "secureNote": {"type": 0}},
              {"type": 3, "name": "Card", "card": {"number": "4111"}}
            ]})")
        << "Bitwarden JSON"
        << QStringList{rec("Forum", "Accounts", "Social", "https://forum.test", "fay", "p\"w\n2",
                           "https://m.forum.test\nquestion: blue\notpauth://totp/Forum?secret=GEZDGNBV"),
                       rec("Recipe", "Notes", "", "", "", "", "flour\nsugar")}
        << QStringList{"card \"Card\""};
    // The group path loses its leading "Root": "Root/Internet/Mail" gives subcategory
    // "Internet/Mail", and "Root" alone gives Null. The TOTP column is added to the note after the
    // Notes text.
    QTest::newRow("keepassxc csv")
        << KeePassXcHeader +
               "\"Root\",\"Top\",\"gus\",\"pw\",\"https://top.test\",\"\",\"\",\"0\",\"\",\"\"\n"
               "\"Root/Internet/Mail\",\"Webmail\",\"hal\",\"p,w\",\"https://wm.test\",\"n\","
               "\"otpauth://totp/x?secret=MZXW6&period=30\",\"0\",\"\",\"\"\n"
        << "KeePassXC CSV"
        << QStringList{rec("Top", "Accounts", "", "https://top.test", "gus", "pw", ""),
                       rec("Webmail", "Accounts", "Internet/Mail", "https://wm.test", "hal", "p,w",
                           "n\notpauth://totp/x?secret=MZXW6&period=30")}
        << QStringList();
    // The bytes are UTF-16 with a mark and an XML declaration saying utf-16. Non-ASCII characters
    // in the title and password must come through unchanged.
    QTest::newRow("keepass xml, UTF-16 as its declaration says")
        << utf16(QStringLiteral(
                     "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<KeePassFile><Root><Group><Name>R</Name>"
                     "<Entry><String><Key>Title</Key><Value>\u00e9t\u00e9</Value></String>"
                     "<String><Key>Password</Key><Value>\u4e2d</Value></String></Entry>"
                     "</Group></Root></KeePassFile>"),
                 true)
        << "KeePass XML" << QStringList{rec("\u00e9t\u00e9", "Accounts", "", "", "", "\u4e2d", "")}
        << QStringList();
    // The top group's name ("Database") is not used as a subcategory, but nested groups are
    // ("Home/Media"). Entities decode to "a<b&c", and an unknown string such as PIN goes into the
    // note as "PIN: 0000". History entries and the group whose UUID equals RecycleBinUUID are left
    // out and counted in the notices. The empty title takes the URL's host, "tv.test", which also
    // labels its otpauth line.
    QTest::newRow("keepass xml")
        << QByteArray(R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<KeePassFile><Meta><RecycleBinEnabled>True</RecycleBinEnabled><RecycleBinUUID>BIN=</RecycleBinUUID></Meta>
<Root><Group><UUID>ROOT=</UUID><Name>Database</Name>
 <Entry><UUID>E1=</UUID>
  <String><Key>Title</Key><Value>Router</Value></String>
  <String><Key>UserName</Key><Value>admin</Value></String>
  <String><Key>Password</Key><Value ProtectInMemory="True">a&lt;b&amp;c</Value></String>
  <String><Key>URL</Key><Value>http://192.168.1.1</Value></String>
  <String><Key>Notes</Key><Value>rack 2</Value></String>
  <String><Key>otp</Key><Value>otpauth://totp/Router?secret=KRSXG5A</Value></String>
  <String><Key>PIN</Key><Value>0000</Value></String>
  <History><Entry><String><Key>Title</Key><Value>Old router</Value></String></Entry></History>
 </Entry>
 <Group><UUID>G2=</UUID><Name>Home</Name>
  <Group><UUID>G3=</UUID><Name>Media</Name>
   <Entry><String><Key>Title</Key><Value></Value></String>
<String><Key>URL</Key><Value>https://tv.test/login</Value></String>
<String><Key>UserName</Key><Value>ida</Value></String>
<String><Key>Password</Key><Value>x</Value></String>
<String><Key>TimeOtp-Secret-Base32</Key><Value>ONSWG4TFOQ</Value></String></Entry>
  </Group>
 </Group>
 <Group><UUID>BIN=</UUID><Name>Recycle Bin</Name>
  <Entry><String><Key>Title</Key><Value>Deleted</Value></String></Entry></Group>
</Group><DeletedObjects/></Root></KeePassFile>
)") << "KeePass XML"
        << QStringList{rec("Router", "Accounts", "", "http://192.168.1.1", "admin", "a<b&c",
                           "rack 2\nPIN: 0000\notpauth://totp/Router?secret=KRSXG5A"),
                       rec("tv.test", "Accounts", "Home/Media", "https://tv.test/login", "ida", "x",
                           "otpauth://totp/tv.test?secret=ONSWG4TFOQ")}
        << QStringList{"the history (earlier versions) of 1 entry", "1 entry in the recycle bin"};
    // Several URIs: the first web address is the link, the others are kept in the notes. A comma inside
    // an address does not split it.
    QTest::newRow("bitwarden csv, several uris")
        << BitwardenHeader +
               ",,login,Multi,n,,0,\"https://a.test/login,https://b.test/?x=1,2,androidapp://com.a\",u,p,\n"
               ",,login,App first,,,0,\"androidapp://com.b, example.org ,https://c.test\",u2,p2,\n"
               ",,login,Bare host,,,0,\"androidapp://com.d,d.example.org:8443/x\",u3,p3,\n"
        << "Bitwarden CSV"
        << QStringList{rec("Multi", "Accounts", "", "https://a.test/login", "u", "p",
                           "n\nhttps://b.test/?x=1,2\nandroidapp://com.a"),
                       rec("App first", "Accounts", "", "https://c.test", "u2", "p2",
                           "androidapp://com.b\nexample.org"),
                       rec("Bare host", "Accounts", "", "d.example.org:8443/x", "u3", "p3",
                           "androidapp://com.d")}
        << QStringList();
    // An organisation's export has collections instead of folders; an older one has no reprompt column.
    QTest::newRow("bitwarden csv, organisation")
        << QByteArray("collections,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
                      "login_totp\n"
                      "\"Social,Marketing\",login,Twitter,,,0,twitter.com,me@example.com,password123,\n"
                      ",login,EVGA,,,0,https://www.evga.com/support/login.asp,hello@example.com,fake,\n"
                      "Finance,note,My Note,secure,,,,,,\n")
        << "Bitwarden CSV"
        << QStringList{rec("Twitter", "Accounts", "Social", "twitter.com", "me@example.com", "password123",
                           ""),
                       rec("EVGA", "Accounts", "", "https://www.evga.com/support/login.asp",
                           "hello@example.com", "fake", ""),
                       rec("My Note", "Notes", "Finance", "", "", "", "secure")}
        << QStringList();
    // Columns are found by name, so a file without the reprompt column still maps login_uri and
    // the others correctly. The card row is not imported and is named in the notices.
    QTest::newRow("bitwarden csv, no reprompt column, a card")
        << QByteArray("folder,favorite,type,name,notes,fields,login_uri,login_username,login_password,"
                      "login_totp\n"
                      "Mail,,login,Post,,,https://post.test,pat,pw,\n"
                      ",,card,Visa,,,,,,\n")
        << "Bitwarden CSV"
        << QStringList{rec("Post", "Accounts", "Mail", "https://post.test", "pat", "pw", "")}
        << QStringList{"card \"Visa\""};
    // With no folder, the subcategory comes from the first collection ID that the collections list
    // knows. ["c2", "c1"] gives "Finance/Banks", and ["zz", "c1"] skips the unknown "zz" and gives
    // "Marketing". An empty list gives Null. A folder takes precedence over collections, so
    // "Filed" gets "Mine". A login without a password gets a Null password.
    QTest::newRow("bitwarden json, organisation")
        << QByteArray(R"({"encrypted": false,
            "folders": [{"id": "f1", "name": "Mine"}],
            "collections": [{"id": "c1", "organizationId": "o", "name": "Marketing", "externalId": null},
                            {"id": "c2", "organizationId": "o", "name": "Finance/Banks", "externalId": null}],
            "items": [
              {"type": 1, "name": "Ads", "folderId": null, "organizationId": "o", "collectionIds": ["c2", "c1"],
               "login": {"username": "ad", "password": "p"}},
              {"type": 1, "name": "Free", "collectionIds": [], "login": {"username": "f"}},
              {"type": 2, "name": "Unknown first", "notes": "x", "collectionIds": ["zz", "c1"], "secureNote": {}},
              {"type": 1, "name": "Filed", "folderId": "f1", "collectionIds": ["c1"], "login": {}}
            ]})")
        << "Bitwarden JSON"
        << QStringList{rec("Ads", "Accounts", "Finance/Banks", "", "ad", "p", ""),
                       rec("Free", "Accounts", "", "", "f", "", ""),
                       rec("Unknown first", "Notes", "Marketing", "", "", "", "x"),
                       rec("Filed", "Accounts", "Mine", "", "", "", "")}
        << QStringList();
    // Attachments, passkeys, other kinds of item and older passwords do not come along: each is said.
    QTest::newRow("bitwarden json, what is left out")
        << QByteArray(R"({"encrypted": false, "folders": [], "items": [
              {"type": 1, "name": "Mail",
               "login": {"uris": [{"uri": "androidapp://com.mail"}, {"uri": "https://mail.test"}],
                         "username": "me", "password": "pw", "fido2Credentials": [{"credentialId": "x"}]},
               "passwordHistory": [{"lastUsedDate": "2024-01-01T00:00:00.000Z", "password": "old"}],
               "attachments": [{"id": "a1", "fileName": "scan.pdf", "size": "1024", "url": "https://x.test"},
                               {"id": "a2", "fileName": "key.txt"}]},
              {"type": 4, "name": "Me", "identity": {"firstName": "A"}},
              {"type": 5, "name": "Server", "sshKey": {"privateKey": "k"}},
              {"type": 2, "name": "Memo", "notes": "n", "secureNote": {"type": 0}, "passwordHistory": null,
               "attachments": []}
            ]})")
        << "Bitwarden JSON"
        << QStringList{rec("Mail", "Accounts", "", "https://mail.test", "me", "pw", "androidapp://com.mail"),
                       rec("Memo", "Notes", "", "", "", "", "n")}
        << QStringList{"attachment \"scan.pdf\" of \"Mail\"",
                       "attachment \"key.txt\" of \"Mail\"",
                       "passkey of \"Mail\"",
                       "identity \"Me\"",
                       "SSH key \"Server\"",
                       "the history (earlier versions) of 1 entry"};
    // Each attachment of an entry is named in the notices. The attachment inside History is not
    // named separately; the history notice covers it. The stored record keeps only the title.
    QTest::newRow("keepass xml, attachments")
        << QByteArray(R"(<KeePassFile><Meta><Binaries><Binary ID="0">AAAA</Binary></Binaries></Meta>
<Root><Group><Name>Db</Name>
 <Entry><String><Key>Title</Key><Value>Passport</Value></String>
  <Binary><Key>scan.pdf</Key><Value Ref="0"/></Binary><Binary><Key>back.jpg</Key><Value Ref="1"/></Binary>
  <History><Entry><Binary><Key>old.pdf</Key><Value Ref="0"/></Binary></Entry></History></Entry>
</Group></Root></KeePassFile>)")
        << "KeePass XML" << QStringList{rec("Passport", "Accounts", "", "", "", "", "")}
        << QStringList{"attachment \"scan.pdf\" of \"Passport\"", "attachment \"back.jpg\" of \"Passport\"",
                       "the history (earlier versions) of 1 entry"};
    // References to other entries' fields, by their UUID (base64 in the file, hex in the reference),
    // in any case, as a whole value or inside one, through a chain and into the recycle bin.
    QTest::newRow("keepass xml, field references")
        << QByteArray(
               R"(<KeePassFile><Meta><RecycleBinUUID>BIN</RecycleBinUUID></Meta><Root><Group><Name>Db</Name>
 <Entry><UUID>AAECAwQFBgcICQoLDA0ODw==</UUID>
  <String><Key>Title</Key><Value>Main</Value></String>
  <String><Key>UserName</Key><Value>root</Value></String>
  <String><Key>Password</Key><Value>s3cret</Value></String>
  <String><Key>URL</Key><Value>https://main.test</Value></String>
  <String><Key>Notes</Key><Value>the main one</Value></String></Entry>
 <Entry><UUID>EBESExQVFhcYGRobHB0eHw==</UUID>
  <String><Key>Title</Key><Value>Alias</Value></String>
  <String><Key>UserName</Key><Value>{REF:U@I:000102030405060708090a0b0c0d0e0f}</Value></String>
  <String><Key>Password</Key><Value>{ref:p@i:000102030405060708090A0B0C0D0E0F}</Value></String>
  <String><Key>URL</Key><Value>{REF:A@I:000102030405060708090A0B0C0D0E0F}/admin</Value></String>
  <String><Key>Notes</Key><Value>copy of {REF:T@I:000102030405060708090A0B0C0D0E0F}: {REF:N@I:000102030405060708090A0B0C0D0E0F}</Value></String>
  <String><Key>PIN</Key><Value>{REF:P@I:000102030405060708090A0B0C0D0E0F}!</Value></String></Entry>
 <Entry><UUID>ICEiIyQlJicoKSorLC0uLw==</UUID>
  <String><Key>Title</Key><Value>Chain</Value></String>
  <String><Key>UserName</Key><Value>{REF:U@I:404142434445464748494A4B4C4D4E4F}</Value></String>
  <String><Key>Password</Key><Value>{REF:P@I:101112131415161718191A1B1C1D1E1F}</Value></String></Entry>
 <Group><UUID>BIN</UUID><Name>Recycle Bin</Name>
  <Entry><UUID>QEFCQ0RFRkdISUpLTE1OTw==</UUID>
   <String><Key>Title</Key><Value>Old</Value></String>
   <String><Key>UserName</Key><Value>binned</Value></String></Entry></Group>
</Group></Root></KeePassFile>)")
        << "KeePass XML"
        << QStringList{rec("Main", "Accounts", "", "https://main.test", "root", "s3cret", "the main one"),
                       rec("Alias", "Accounts", "", "https://main.test/admin", "root", "s3cret",
                           "copy of Main: the main one\nPIN: s3cret!"),
                       rec("Chain", "Accounts", "", "", "binned", "s3cret", "")}
        << QStringList{"1 entry in the recycle bin"};
    // A reference that cannot be followed is kept as written and named by its entry.
    QTest::newRow("keepass xml, references that point nowhere")
        << QByteArray(R"(<KeePassFile><Root><Group><Name>Db</Name>
 <Entry><UUID>MDEyMzQ1Njc4OTo7PD0+Pw==</UUID>
  <String><Key>Title</Key><Value>Loop1</Value></String>
  <String><Key>Password</Key><Value>{REF:P@I:505152535455565758595A5B5C5D5E5F}</Value></String></Entry>
 <Entry><UUID>UFFSU1RVVldYWVpbXF1eXw==</UUID>
  <String><Key>Title</Key><Value>Loop2</Value></String>
  <String><Key>Password</Key><Value>{REF:P@I:303132333435363738393A3B3C3D3E3F}</Value></String></Entry>
 <Entry><UUID>AAECAwQFBgcICQoLDA0ODw==</UUID>
  <String><Key>Title</Key><Value>Dangling</Value></String>
  <String><Key>UserName</Key><Value>{REF:T@I:303132333435363738393A3B3C3D3E3F}</Value></String>
  <String><Key>Password</Key><Value>x{REF:P@I:00000000000000000000000000000000}</Value></String></Entry>
</Group></Root></KeePassFile>)")
        << "KeePass XML"
        << QStringList{rec("Loop1", "Accounts", "", "", "", "{REF:P@I:505152535455565758595A5B5C5D5E5F}", ""),
                       rec("Loop2", "Accounts", "", "", "", "{REF:P@I:303132333435363738393A3B3C3D3E3F}", ""),
                       rec("Dangling", "Accounts", "", "", "Loop1",
                           "x{REF:P@I:00000000000000000000000000000000}", "")}
        << QStringList{
               "\"Loop1\", password: {REF:P@I:505152535455565758595A5B5C5D5E5F} refers round in a circle",
               "\"Loop2\", password: {REF:P@I:303132333435363738393A3B3C3D3E3F} refers round in a circle",
               "\"Dangling\", password: {REF:P@I:00000000000000000000000000000000} names no entry in "
               "the file"};
    // KeePassXC writes references as they are; its CSV has no entry IDs, so only those by another field
    // can be followed.
    QTest::newRow("keepassxc csv, field references")
        << KeePassXcHeader +
               "\"Root\",\"Main\",\"root\",\"s3cret\",\"https://main.test\",\"\",\"\",\"0\",\"\",\"\"\n"
               "\"Root\",\"Alias\",\"{REF:U@T:Main}\",\"{REF:P@I:000102030405060708090A0B0C0D0E0F}\","
               "\"{REF:A@T:main}\",\"{REF:P@U:root}\",\"\",\"0\",\"\",\"\"\n"
        << "KeePassXC CSV"
        << QStringList{rec("Main", "Accounts", "", "https://main.test", "root", "s3cret", ""),
                       rec("Alias", "Accounts", "", "https://main.test", "root",
                           "{REF:P@I:000102030405060708090A0B0C0D0E0F}", "s3cret")}
        << QStringList{"\"Alias\", password: {REF:P@I:000102030405060708090A0B0C0D0E0F} names an entry by "
                       "its ID, which this file does not hold"};
    // One-time-code settings of each kind of secret go into the otpauth line.
    QTest::newRow("keepass xml, one-time-code settings")
        << QByteArray(R"(<KeePassFile><Root><Group><Name>Db</Name>
 <Entry><String><Key>Title</Key><Value>Eight</Value></String>
  <String><Key>TimeOtp-Secret-Base32</Key><Value>GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA</Value></String>
  <String><Key>TimeOtp-Length</Key><Value>8</Value></String>
  <String><Key>TimeOtp-Period</Key><Value>60</Value></String>
  <String><Key>TimeOtp-Algorithm</Key><Value>HMAC-SHA-256</Value></String></Entry>
 <Entry><String><Key>Title</Key><Value>Text</Value></String>
  <String><Key>TimeOtp-Secret</Key><Value>12345678901234567890</Value></String></Entry>
 <Entry><String><Key>Title</Key><Value>Hex</Value></String>
  <String><Key>TimeOtp-Algorithm</Key><Value>HMAC-SHA-512</Value></String>
  <String><Key>TimeOtp-Secret-Hex</Key><Value>31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30</Value></String>
  <String><Key>TimeOtp-Length</Key><Value>7</Value></String></Entry>
 <Entry><String><Key>Title</Key><Value>B 64</Value></String>
  <String><Key>TimeOtp-Period</Key><Value>45</Value></String>
  <String><Key>TimeOtp-Secret-Base64</Key><Value>MTIzNDU2Nzg5MDEyMzQ1Njc4OTA=</Value></String></Entry>
 <Entry><String><Key>Title</Key><Value>XC</Value></String>
  <String><Key>otp</Key><Value>otpauth://totp/XC:me?secret=GEZDGNBVGY3TQOJQ&amp;period=60&amp;digits=8&amp;algorithm=SHA512&amp;issuer=XC</Value></String></Entry>
 <Entry><String><Key>Title</Key><Value>Old XC</Value></String>
  <String><Key>TOTP Secret</Key><Value>gezd gnbv gy3t qojq</Value></String>
  <String><Key>TOTP Settings</Key><Value>60;8</Value></String></Entry>
 <Entry><String><Key>Title</Key><Value>Bad hex</Value></String>
  <String><Key>TimeOtp-Secret-Hex</Key><Value>zz</Value></String>
  <String><Key>TimeOtp-Length</Key><Value>8</Value></String></Entry>
</Group></Root></KeePassFile>)")
        << "KeePass XML"
        << QStringList{rec("Eight", "Accounts", "", "", "", "",
                           "otpauth://totp/"
                           "Eight?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA&digits=8&"
                           "period=60&algorithm=SHA256"),
                       rec("Text", "Accounts", "", "", "", "",
                           "otpauth://totp/Text?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"),
                       rec("Hex", "Accounts", "", "", "", "",
                           "otpauth://totp/"
                           "Hex?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=7&algorithm=SHA512"),
                       rec("B 64", "Accounts", "", "", "", "",
                           "otpauth://totp/B%2064?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&period=45"),
                       rec("XC", "Accounts", "", "", "", "",
                           "otpauth://totp/"
                           "XC:me?secret=GEZDGNBVGY3TQOJQ&period=60&digits=8&algorithm=SHA512&issuer=XC"),
                       rec("Old XC", "Accounts", "", "", "", "",
                           "otpauth://totp/Old%20XC?secret=GEZDGNBVGY3TQOJQ&digits=8&period=60"),
                       rec("Bad hex", "Accounts", "", "", "", "",
                           "TimeOtp-Secret-Hex: zz\nTimeOtp-Length: 8")}
        << QStringList();
}

// before is taken from the template's rows so that only imported rows are compared. The template
// must not already hold any of these records: the plan's duplicate count must be 0, and
// writeImport must report exactly as many rows as expected.
void TestImport::formats() {
    QFETCH(QByteArray, content);
    QFETCH(QString, format);
    QFETCH(QStringList, records);
    QFETCH(QStringList, notices);
    ImportDb db;
    const int before = db.maxId();
    ImportFile file;
    QString error;
    QVERIFY2(readImportFile(content, &file, &error), qPrintable(error));
    QCOMPARE(file.format, format);
    QCOMPARE(file.leftOut + file.unresolved, notices);
    const ImportPlan plan = planImport(db.db(), file.records);
    QCOMPARE(plan.duplicates, 0);
    QCOMPARE(writeImport(db.db(), file.records, plan, true), int(records.size()));
    // Read back through a connection of its own, as the windows will.
    data::Connection other;
    other.Open(db.connectionString());
    // Compares only rows with an ID above before, in the order the recordset returns them, so both
    // the values and the order of the imported records must match.
    QCOMPARE(db.records(before), records);
}

// message only has to be contained in the error, so a row can pin down the part that matters, such
// as "NUL characters", and ignore the rest of the text.
void TestImport::malformed_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    const QByteArray chrome = "name,url,username,password,note\n";
    // An empty file and a file of only line breaks give the same message.
    QTest::newRow("empty file") << QByteArray() << "The file is empty.";
    QTest::newRow("only empty lines") << QByteArray("\r\n\r\n") << "The file is empty.";
    // For a header that matches no known format, the message lists the expected headers, starting
    // with Chromium's and Firefox's.
    QTest::newRow("unknown header")
        << QByteArray("title,login,secret\na,b,c\n")
        << "Expected one of:\nChromium CSV: name,url,username,password\nFirefox CSV: "
           "url,username,password,httpRealm,formActionOrigin,guid,timeCreated,timeLastUsed,"
           "timePasswordChanged";
    QTest::newRow("too few and too many fields")
        << chrome + "a,b,c,d,e\nf,g\n\"multi\nline\",u,u,p,n\nh,i,j,k,l,m\n"
        << "2 row(s) do not have the 5 fields of the header (line 3 has 2, line 6 has 6)";
    QTest::newRow("quote left open") << chrome + "a,b,c,d,\"note\nmore\n"
                                     << "Line 2: a quoted field is not closed.";
    QTest::newRow("text after closing quote") << chrome + "a,\"b\"x,c,d,e\n"
                                              << "Line 2: text follows a closing quote.";
    // The bytes FF FD cannot occur in UTF-8, and the FF FE here is not at the start, so it is not
    // read as a mark.
    QTest::newRow("not UTF-8") << chrome + "a,b,c,\xff\xfe\xfd,e\n"
                               << "The file is not UTF-8 text";
    // The size 5 is given explicitly because the literal contains a NUL. That leaves 3 bytes after
    // the little-endian mark, an odd count, which cannot be whole UTF-16 units.
    QTest::newRow("odd UTF-16") << QByteArray("\xFF\xFE"
                                              "a\0b",
                                              5)
                                << "The file is not valid UTF-16 text.";
    // The size 11 is given explicitly so the trailing NULs are part of the data instead of ending
    // the literal.
    QTest::newRow("binary") << QByteArray("name,url\0\0\0", 11) << "NUL characters";
    // A category cell must name an existing category; "Music" is refused along with its line.
    QTest::newRow("unknown category") << QByteArray("name,url,username,password,note,category,subcategory\n"
                                                    "a,b,c,d,e,Music,\n")
                                      << "Line 2: \"Music\" is not a category";
    QTest::newRow("password too long")
        << chrome + "a,b,c,d,e\nf,g,h," + QByteArray(51, 'p') + ",i\n"
        << "Nothing was imported: Line 3 has a password longer than 50 characters.";
    // The same 50-character limit applies to JSON, where the error names the entry by its name
    // because JSON has no line numbers.
    QTest::newRow("user name too long, JSON")
        << QByteArray(R"({"items":[{"type":1,"name":"Long","login":{"username":")") + QByteArray(51, 'u') +
               R"("}}]})"
        << "The entry \"Long\" has a user name longer than 50 characters.";
    // Names are limited to 250 characters; this one has 251.
    QTest::newRow("name too long") << chrome + QByteArray(251, 'n') + ",b,c,d,e\n"
                                   << "has a name longer than 250";
    QTest::newRow("JSON cut short") << QByteArray(R"({"items":[{"type":1,"name":"a")")
                                    << "The JSON file is damaged or cut short";
    QTest::newRow("JSON of another kind") << QByteArray(R"({"entries":[]})") << "has no \"items\" list";
    QTest::newRow("JSON encrypted") << QByteArray(R"({"encrypted":true,"items":[]})") << "is encrypted";
    QTest::newRow("XML cut short")
        << QByteArray("<KeePassFile><Root><Group><Entry><String><Key>Title</Key><Value>a</Val")
        << "The XML file is damaged or cut short";
    QTest::newRow("XML of another kind") << QByteArray("<html><body/></html>") << "has no KeePassFile";
    QTest::newRow("XML without Root") << QByteArray("<KeePassFile><Meta/></KeePassFile>") << "has no Root";
}

// Comparing a dump of every table before and after shows that a file refused while it is read
// changes nothing in the database.
void TestImport::malformed() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    ImportDb db;
    const QStringList before = dumpTables(db.connectionString());
    const QString error = importInto(db, content);
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(dumpTables(db.connectionString()), before);
}

// A failure in the middle of writing adds nothing.
void TestImport::failureAddsNothing_data() {
    // true makes the engine refuse a row; false makes the progress callback throw partway through.
    QTest::addColumn<bool>("engine");
    QTest::newRow("the engine refuses a row") << true;
    QTest::newRow("the caller stops") << false;
}
// 1200 rows make sure the failure comes after many rows have already been written inside the same
// transaction.
void TestImport::failureAddsNothing() {
    QFETCH(bool, engine);
    ImportDb db;
    QByteArray csv = "name,url,username,password,note\n";
    for (int i = 0; i < 1200; ++i)
        csv += "r" + QByteArray::number(i) + ",https://h" + QByteArray::number(i) + ".test,u,p,n\n";
    ImportFile file;
    QString error;
    QVERIFY(readImportFile(csv, &file, &error));
    // The reader refuses over-long values; one slipped past it is refused by the file's own check
    // on row 1100, in the middle of the transaction.
    QList<ImportRecord> records = file.records;
    // Setting 60 characters after reading bypasses the reader's 50-character check, so only the
    // database's own check can refuse row 1100.
    if (engine)
        records[1100].userId = QString(60, QLatin1Char('u'));
    const QStringList before = dumpTables(db.connectionString());
    const ImportPlan plan = planImport(db.db(), records);
    bool threw = false;
    try {
        // The callback gets the number of rows done so far. In the caller's case it throws once
        // 1000 are done, while the transaction is still open.
        writeImport(db.db(), records, plan, true, [&](int done, int) {
            if (!engine && done >= 1000)
                throw std::runtime_error("stopped");
        });
    } catch (const data::DbError&) {
        // threw is set only when the exception fits the row's case. A DbError in the caller's
        // case, or a runtime_error in the engine's, leaves it false and fails the test.
        threw = engine;
    } catch (const std::runtime_error&) {
        threw = !engine;
    }
    QVERIFY(threw);
    // Equal dumps show that the rows already written were rolled back, not committed.
    QCOMPARE(dumpTables(db.connectionString()), before);
    // The connection is usable afterwards: no transaction is left open.
    QCOMPARE(writeImport(db.db(), file.records, plan, true), 1200);
}

// Importing A, B and C first means that re-reading the same rows plus D finds A and B as
// duplicates by their link and user ID.
void TestImport::duplicates() {
    ImportDb db;
    const QByteArray csv = "name,url,username,password,note\n"
                           "A,https://a.test,ann,1,\n"
                           "B,https://a.test,bob,2,\n"
                           "C,,,,just a note\n";
    QCOMPARE(importInto(db, csv), QString());
    ImportFile file;
    QString error;
    QVERIFY(readImportFile(csv + "D,https://d.test,dan,4,\n", &file, &error));
    const ImportPlan plan = planImport(db.db(), file.records);
    QCOMPARE(plan.duplicates, 2); // the record with neither link nor user ID is never one
    // One flag per record of the file, in file order: A and B are duplicates; C (no link, no user
    // ID) and the new D are not.
    QCOMPARE(plan.duplicate, (QList<bool>{true, true, false, false}));
    // perCategory counts every record of the file, duplicates included, so all 4 show under
    // "Accounts".
    QCOMPARE(plan.perCategory.value(QStringLiteral("Accounts")), 4);
    const int before = db.maxId();
    // Skipping duplicates writes 2 rows: a second copy of C, which is never a duplicate, and D.
    QCOMPARE(writeImport(db.db(), file.records, plan, true), 2);
    QCOMPARE(db.records(before), (QStringList{rec("C", "Accounts", "", "", "", "", "just a note"),
                                              rec("D", "Accounts", "", "https://d.test", "dan", "4", "")}));
    const int middle = db.maxId();
    // Without skipping, the same plan writes all 4 records again.
    QCOMPARE(writeImport(db.db(), file.records, plan, false), 4);
    QCOMPARE(db.records(middle).size(), 4);
}

// Export, then import into an empty database: the same records.
void TestImport::roundTrip() {
    // One row is imported into the template's records, with a comma in the link, Tricky as both
    // user and password, and a note that mixes CRLF and LF.
    ImportDb source;
    QCOMPARE(
        importInto(source, QString(QStringLiteral("name,url,username,password,note,category,subcategory\n"
                                                  "\"Odd \"\"one\"\"\",\"https://o.test/?a=1,2\",\"") +
                                   TrickyCsv + QStringLiteral("\",\"") + TrickyCsv +
                                   QStringLiteral("\",\"l1\r\nl2\nl3\",Accounts,\n"))
                               .toUtf8()),
        QString());
    const QStringList all = source.records();
    // 17 is the template's 16 records (the count exportFile expects) plus the one imported here.
    QCOMPARE(all.size(), 17); // the template's records and ours
    const QString path = source.dir.filePath(QStringLiteral("export.csv"));
    int count = 0;
    QString error;
    QVERIFY2(exportCsv(source.db(), path, &count, &error), qPrintable(error));
    QCOMPARE(count, 17);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The export must begin with exportHeader and CRLF, which is the header the importer
    // recognises as Chromium CSV with categories.
    QVERIFY(bytes.startsWith(QByteArray(exportHeader().toUtf8() + "\r\n")));

    // The target has no rows at all, so its records() show exactly what the import added. These
    // must equal the source's records, text and order alike.
    ImportDb target(true);
    QCOMPARE(target.records(), QStringList());
    QCOMPARE(importInto(target, bytes), QString());
    QCOMPARE(target.records(), all);
}

void TestImport::exportFile_data() {
    // "" writes to a new path, "file" first puts an old file with mode 0644 there, and "link" puts
    // a symbolic link there that points to another file.
    QTest::addColumn<QString>("existing"); // "", "file" or "link"
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << "" << true;
    QTest::newRow("replaces a file, mode 0600 whatever it had") << "file" << true;
    QTest::newRow("refuses a symbolic link") << "link" << false;
}
void TestImport::exportFile() {
    QFETCH(QString, existing);
    QFETCH(bool, written);
    ImportDb db;
    const QString path = db.dir.filePath(QStringLiteral("out.csv"));
    const QString elsewhere = db.dir.filePath(QStringLiteral("elsewhere.txt"));
    if (existing == QLatin1String("file")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        // Mode 0644 is set explicitly so that a 0600 result proves the export sets the mode itself
        // and does not keep the old one.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    } else if (existing == QLatin1String("link")) {
        QFile f(elsewhere);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
        f.close();
        QVERIFY(QFile::link(elsewhere, path));
    }
    // With a zero umask, the mode the file ends up with comes only from what exportCsv asks for,
    // not from the process's mask. The old mask is restored right after.
    const mode_t oldMask = ::umask(0);
    int count = 0;
    QString error;
    const bool ok = exportCsv(db.db(), path, &count, &error);
    ::umask(oldMask);
    QCOMPARE(ok, written);
    if (written) {
        // The template's 16 records are exported.
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(count, 16);
    } else {
        // The refusal must name the symbolic link, and the file it points to must still hold
        // "keep".
        QVERIFY2(error.contains(QLatin1String("symbolic link")), qPrintable(error));
        QFile f(elsewhere);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));
    }
    // No temporary file is left behind.
    QCOMPARE(
        QDir(db.dir.path()).entryList(QStringList{QStringLiteral(".export-*")}, QDir::Hidden | QDir::Files),
        QStringList());
}

// Each row gives the secret as stored and the note line expected for an entry named "My Site".
void TestImport::otpLines_data() {
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("line");
    // A secret of only spaces gives no line at all.
    QTest::newRow("empty") << "  "
                           << "";
    QTest::newRow("uri kept") << "otpauth://totp/A?secret=X&digits=8"
                              << "otpauth://totp/A?secret=X&digits=8";
    // Spaces are removed, letters are upper-cased and "=" padding is dropped. The label is
    // percent-encoded, so "My Site" becomes "My%20Site".
    QTest::newRow("base32, spaces, lower case, padding")
        << "jbsw y3dp ehpk 3pxp=="
        << "otpauth://totp/My%20Site?secret=JBFHX9CSUMMI2IFV";
    // The key=, step= and size= form becomes a URI with digits from size and period from step,
    // with digits written first.
    QTest::newRow("KeePassXC's older form, with its settings")
        << "key=jbswy3dpehpk3pxp&step=60&size=8"
        << "otpauth://totp/My%20Site?secret=JBFHX9CSUMMI2IFV&digits=8&period=60";
    // A value that is neither a URI of otpauth nor a base32 secret is kept as written.
    QTest::newRow("something else kept") << "steam://ABC"
                                         << "steam://ABC";
}
void TestImport::otpLines() {
    QFETCH(QString, secret);
    QFETCH(QString, line);
    QCOMPARE(otpLine(secret, QStringLiteral("My Site")), line);
}

// Creates a QCoreApplication (no GUI) and runs the TestImport slots, each data function before its
// test.
QTEST_GUILESS_MAIN(TestImport)
