/*
 * Reads exports of other password managers into the records of an ImportFile: Chromium, Firefox,
 * Bitwarden and KeePassXC CSV, Bitwarden JSON, and KeePass XML. readImportFile decodes the bytes
 * and picks a reader by the first character of the text. A CSV is matched against a table of known
 * headers, and KeePass field references are followed through References. One-time-code secrets in
 * any of their forms become an otpauth line at the end of the note. Items that are not kept are
 * listed in leftOut, values too long for the database refuse the whole file, and any failure
 * leaves the file empty.
 */
#include "transfer/ImportFormats.h"

#include "data/Schema.h"
#include "transfer/CsvReader.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>
#include <utility>

namespace transfer {
namespace {

// The category given to logins; Bitwarden notes get NotesCategory instead.
const QString Accounts = QStringLiteral("Accounts");
const QString NotesCategory = QStringLiteral("Notes");

enum class CsvKind { Chromium, Firefox, Bitwarden, KeePassXc };

// One known CSV layout: columns or required decides whether a header matches, and kind decides how
// its rows are read.
struct CsvFormat {
    QString name;
    CsvKind kind;
    QStringList columns;  // the columns the header starts with, in this order (shown in messages)
    QStringList required; // when given, the header need only hold these, in any order
};

// The formats are tried in this order and the first match wins. Chromium CSV fixes only its first
// four columns, so it also takes the program's own exports, which add note, category and
// subcategory. Bitwarden appears twice under one name, once for each layout.
const QList<CsvFormat>& csvFormats() {
    static const QList<CsvFormat> formats = {
        {QStringLiteral("Chromium CSV"), CsvKind::Chromium, {"name", "url", "username", "password"}, {}},
        {QStringLiteral("Firefox CSV"),
         CsvKind::Firefox,
         {"url", "username", "password", "httpRealm", "formActionOrigin", "guid", "timeCreated",
          "timeLastUsed", "timePasswordChanged"},
         {}},
        // Older exports have no reprompt column; an organisation's has collections instead of folder and
        // favorite.
        {QStringLiteral("Bitwarden CSV"),
         CsvKind::Bitwarden,
         {"folder", "favorite", "type", "name", "notes", "fields", "reprompt", "login_uri", "login_username",
          "login_password", "login_totp"},
         {"folder", "type", "name", "login_uri", "login_username", "login_password"}},
        {QStringLiteral("Bitwarden CSV"),
         CsvKind::Bitwarden,
         {"collections", "type", "name", "notes", "fields", "reprompt", "login_uri", "login_username",
          "login_password", "login_totp"},
         {"collections", "type", "name", "login_uri", "login_username", "login_password"}},
        {QStringLiteral("KeePassXC CSV"),
         CsvKind::KeePassXc,
         {"Group", "Title", "Username", "Password", "URL", "Notes"},
         {}},
    };
    return formats;
}

bool matchesColumns(const QStringList& header, const CsvFormat& format) {
    // With required columns, the header may hold them in any position and may lack or add other
    // columns; an older Bitwarden export without reprompt, for example, still matches. Without
    // them, the listed columns must open the header in order, and further columns may follow.
    // Names are compared trimmed and case-insensitively.
    if (!format.required.isEmpty()) {
        for (const QString& column : format.required) {
            const bool found = std::any_of(header.begin(), header.end(), [&](const QString& h) {
                return h.trimmed().compare(column, Qt::CaseInsensitive) == 0;
            });
            if (!found)
                return false;
        }
        return true;
    }
    if (header.size() < format.columns.size())
        return false;
    for (int i = 0; i < format.columns.size(); ++i)
        if (header.at(i).trimmed().compare(format.columns.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QString hostOf(const QString& link) {
    // fromUserInput also takes a bare host such as example.com as a web address, so its host is
    // found too.
    const QUrl url = QUrl::fromUserInput(link.trimmed());
    return url.host();
}

QString descriptionFor(const QString& name, const QString& link, const QString& userId) {
    if (!name.trimmed().isEmpty())
        return name;
    const QString host = hostOf(link);
    if (!host.isEmpty())
        return host;
    if (!link.trimmed().isEmpty())
        return link.trimmed();
    if (!userId.isEmpty())
        return userId;
    return QStringLiteral("Imported record");
}

// Lines are joined by a single newline, and an empty line is not added, so parts that are missing
// leave the note unchanged.
void addLine(QString* note, const QString& line) {
    if (line.isEmpty())
        return;
    if (!note->isEmpty() && !note->endsWith(QLatin1Char('\n')))
        note->append(QLatin1Char('\n'));
    note->append(line);
}

// For example, 1 gives "1 entry" and 3 gives "3 entries".
QString countOf(qsizetype n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Only a count above zero adds a line to leftOut.
void addCounts(ImportFile* file, int withHistory, int inRecycleBin) {
    if (withHistory > 0)
        file->leftOut.append(QStringLiteral("the history (earlier versions) of ") +
                             countOf(withHistory, "entry", "entries"));
    if (inRecycleBin > 0)
        file->leftOut.append(countOf(inRecycleBin, "entry", "entries") +
                             QStringLiteral(" in the recycle bin"));
}

// Bitwarden joins an item's URIs with commas. A comma inside an address (a query's "a=1,2") does not
// start a new one: a new one starts with a scheme or a host name.
QStringList splitUris(const QString& joined) {
    static const QRegularExpression start(
        QStringLiteral("^([a-z][a-z0-9+.-]*:|[a-z0-9-]+(\\.[a-z0-9-]+)+(:\\d+)?([/?#]|$))"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList uris;
    for (const QString& piece : joined.split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        // A piece that does not start an address is appended with its comma and untrimmed, keeping
        // the address's exact text. Empty results, from a trailing comma for instance, are removed
        // below.
        if (!uris.isEmpty() && !start.match(trimmed).hasMatch())
            uris.last() += QLatin1Char(',') + piece;
        else
            uris.append(trimmed);
    }
    for (QString& uri : uris)
        uri = uri.trimmed();
    uris.removeAll(QString());
    return uris;
}

// The link is the first web address; the other URIs (apps, other sites) go into the notes.
void chooseLink(const QStringList& uris, ImportRecord* rec) {
    static const QRegularExpression web(QStringLiteral("^https?://"),
                                        QRegularExpression::CaseInsensitiveOption);
    // "androidapp://..." or "mailto:..." has a scheme; "example.com:8443" is a host and its port.
    static const QRegularExpression scheme(QStringLiteral("^([a-z][a-z0-9+.-]*://|[a-z][a-z0-9+-]*:(?!\\d))"),
                                           QRegularExpression::CaseInsensitiveOption);
    qsizetype pick = -1;
    for (qsizetype i = 0; i < uris.size() && pick < 0; ++i)
        if (web.match(uris.at(i)).hasMatch())
            pick = i;
    // A host without a scheme is a web address too.
    for (qsizetype i = 0; i < uris.size() && pick < 0; ++i)
        if (!scheme.match(uris.at(i)).hasMatch())
            pick = i;
    // When every URI has a scheme and none is http(s), the first one becomes the link.
    if (pick < 0 && !uris.isEmpty())
        pick = 0;
    for (qsizetype i = 0; i < uris.size(); ++i) {
        if (i == pick)
            rec->link = uris.at(i);
        else
            addLine(&rec->note, uris.at(i));
    }
}

// One entry as the file holds it, for following field references between entries.
struct RefEntry {
    QString uuid;                               // 32 upper-case hex digits; empty when the file gives none
    QString name;                               // for messages
    QList<std::pair<QString, QString>> strings; // key and value as written, in the file's order

    // Returns the first value written under key, or an empty string when the entry has no such
    // field.
    QString value(const QString& key) const {
        for (const auto& [k, v] : strings)
            if (k == key)
                return v;
        return {};
    }
};

const QString TitleKey = QStringLiteral("Title");
const QString UserKey = QStringLiteral("UserName");
const QString PasswordKey = QStringLiteral("Password");
const QString UrlKey = QStringLiteral("URL");
const QString NotesKey = QStringLiteral("Notes");

// The five fields every KeePass entry has; any other key is a custom field, which a reference
// searches with "O".
bool isStandardKey(const QString& key) {
    return key == TitleKey || key == UserKey || key == PasswordKey || key == UrlKey || key == NotesKey;
}

QString fieldLabel(const QString& key) {
    if (key == TitleKey)
        return QStringLiteral("title");
    if (key == UserKey)
        return QStringLiteral("user name");
    if (key == PasswordKey)
        return QStringLiteral("password");
    if (key == UrlKey)
        return QStringLiteral("URL");
    if (key == NotesKey)
        return QStringLiteral("notes");
    return QStringLiteral("field \"%1\"").arg(key);
}

// "{REF:<wanted>@<search in>:<text>}": a field of another entry, found by its UUID or by one of its
// fields. The referenced value may hold references itself.
class References {
public:
    // With haveUuids false, every search by ID fails with NoIds. This is the case for a CSV that
    // has no uuid column.
    References(QList<RefEntry> entries, bool haveUuids)
        : entries_(std::move(entries)), haveUuids_(haveUuids) {}

    // The value with each reference replaced by what it points at. One that cannot be followed is kept
    // as written and described in problems, naming the entry and field.
    QString resolve(qsizetype entry, const QString& key, QStringList* problems) const {
        // The path starts with the field being resolved, so a reference that leads back to it is
        // found to be a circle.
        QStringList path{node(entry, key)};
        QList<std::pair<QString, Problem>> failed;
        const QString out = expand(entries_.at(entry).value(key), &path, &failed);
        for (const auto& [ref, problem] : failed)
            problems->append(QStringLiteral("\"%1\", %2: %3 %4")
                                 .arg(entries_.at(entry).name, fieldLabel(key), ref, describe(problem)));
        return out;
    }

    const RefEntry& entry(qsizetype i) const { return entries_.at(i); }
    void setName(qsizetype i, const QString& name) { entries_[i].name = name; }

private:
    enum class Problem { None, NoEntry, NoIds, Circle, Inner };

    static QString describe(Problem p) {
        switch (p) {
        case Problem::NoEntry:
            return QStringLiteral("names no entry in the file");
        case Problem::NoIds:
            return QStringLiteral("names an entry by its ID, which this file does not hold");
        case Problem::Circle:
            return QStringLiteral("refers round in a circle");
        default:
            return QStringLiteral("leads to a reference that cannot be followed");
        }
    }

    // For example, entry 3's password is "3:Password". These strings mark the fields on the chain
    // currently being followed.
    static QString node(qsizetype entry, const QString& key) { return QString::number(entry) + u':' + key; }

    // "I" gives no key because an ID is not a field: find and follow handle it before a key is
    // needed.
    static QString keyFor(QChar c) {
        switch (c.toUpper().unicode()) {
        case 'T':
            return TitleKey;
        case 'U':
            return UserKey;
        case 'P':
            return PasswordKey;
        case 'A':
            return UrlKey;
        case 'N':
            return NotesKey;
        default:
            return {};
        }
    }

    // The first entry in file order whose field matches is taken. Values are compared
    // case-insensitively as written, before their own references are followed.
    qsizetype find(QChar searchIn, const QString& text, Problem* problem) const {
        const QChar in = searchIn.toUpper();
        if (in == u'I') {
            if (!haveUuids_) {
                *problem = Problem::NoIds;
                return -1;
            }
            // Dashes, braces and blanks are removed and letters upper-cased, giving the 32-digit
            // form that uuidHex stores.
            QString wanted = text.toUpper();
            wanted.remove(QRegularExpression(QStringLiteral("[-{}\\s]")));
            for (qsizetype i = 0; i < entries_.size(); ++i)
                if (!entries_.at(i).uuid.isEmpty() && entries_.at(i).uuid == wanted)
                    return i;
        } else {
            const QString key = keyFor(in);
            for (qsizetype i = 0; i < entries_.size(); ++i)
                for (const auto& [k, v] : entries_.at(i).strings) {
                    // "O" matches any custom field; every other letter matches its one standard
                    // field.
                    const bool field = in == u'O' ? !isStandardKey(k) : k == key;
                    if (field && v.compare(text, Qt::CaseInsensitive) == 0)
                        return i;
                }
        }
        *problem = Problem::NoEntry;
        return -1;
    }

    QString follow(QChar wanted, QChar searchIn, const QString& text, QStringList* path,
                   Problem* problem) const {
        const qsizetype target = find(searchIn, text, problem);
        if (target < 0)
            return {};
        // Asking for the ID returns the target's UUID directly, with nothing to follow; a target
        // without a UUID gives NoIds.
        if (wanted.toUpper() == u'I') {
            if (entries_.at(target).uuid.isEmpty())
                *problem = Problem::NoIds;
            return entries_.at(target).uuid;
        }
        const QString key = keyFor(wanted);
        const QString here = node(target, key);
        // KeePass itself stops after a few levels; a chain this long is going round.
        if (path->contains(here) || path->size() > 20) {
            *problem = Problem::Circle;
            return {};
        }
        // The field is pushed while its own value is expanded and popped afterwards. The same
        // field reached twice by separate references in one value is therefore not taken for a
        // circle.
        path->append(here);
        QList<std::pair<QString, Problem>> inner;
        const QString value = expand(entries_.at(target).value(key), path, &inner);
        path->removeLast();
        // A failure anywhere deeper in the chain fails this reference as a whole. The first inner
        // problem decides whether it is reported as a circle or as Inner.
        if (!inner.isEmpty()) {
            *problem = inner.first().second == Problem::Circle ? Problem::Circle : Problem::Inner;
            return {};
        }
        return value;
    }

    QString expand(const QString& value, QStringList* path,
                   QList<std::pair<QString, Problem>>* failed) const {
        // A value without "{REF:", in any case, is returned unchanged without running the pattern.
        if (!value.contains(QLatin1String("{REF:"), Qt::CaseInsensitive))
            return value;
        // Only the listed letters match, so braced text with other letters stays as text. For
        // example, {REF:U@T:Mail} yields the resolved user name of the first entry whose title is
        // "mail" in any case.
        static const QRegularExpression ref(QStringLiteral("\\{REF:([TUPANI])@([TUPANIO]):([^}]*)\\}"),
                                            QRegularExpression::CaseInsensitiveOption);
        QString out;
        qsizetype last = 0;
        for (auto it = ref.globalMatch(value); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += value.mid(last, m.capturedStart() - last);
            last = m.capturedEnd();
            Problem problem = Problem::None;
            const QString got =
                follow(m.captured(1).at(0), m.captured(2).at(0), m.captured(3), path, &problem);
            if (problem == Problem::None) {
                out += got;
            } else {
                // A reference that could not be followed stays in the text as written, and its
                // text and problem are recorded for the message.
                out += m.captured(0);
                failed->append({m.captured(0), problem});
            }
        }
        out += value.mid(last);
        return out;
    }

    QList<RefEntry> entries_;
    bool haveUuids_;
};

// An entry's UUID as references write it: KeePass XML keeps the 16 bytes in base64, a CSV column may
// hold them as hex.
QString uuidHex(const QString& text) {
    const QString t = text.trimmed();
    static const QRegularExpression hex(
        QStringLiteral("^\\{?[0-9a-fA-F]{8}-?([0-9a-fA-F]{4}-?){3}[0-9a-fA-F]{12}\\}?$"));
    // The hex form, with or without dashes and braces, becomes 32 upper-case hex digits.
    if (hex.match(t).hasMatch())
        return t.toUpper().remove(QRegularExpression(QStringLiteral("[-{}]")));
    // Otherwise the text is decoded as strict base64 and its bytes written as upper-case hex. Text
    // that is neither gives an empty UUID, and find never matches an empty one.
    const auto decoded =
        QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return {};
    return QString::fromLatin1(decoded.decoded.toHex()).toUpper();
}

// Example: the single byte "f" (0x66) gives 01100 and then 110 padded to 11000, that is 12 and 24,
// so "MY".
QString toBase32(const QByteArray& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : bytes) {
        // Only the lowest bits + 8 bits of the buffer are still needed; older bits shifted out of
        // the 32-bit value have already been written.
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out += QLatin1Char(alphabet[(buffer >> bits) & 31]);
        }
    }
    // Leftover bits are padded with zeros into one last character; no "=" padding is written.
    if (bits > 0)
        out += QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

// A base32 secret as the otpauth line writes it: upper case, no blanks or padding; empty if it is not
// base32.
QString normalBase32(const QString& text) {
    // For example, "jbsw y3dp====" becomes "JBSWY3DP". Any other character, or nothing left after
    // the cleanup, gives an empty string.
    QString base32 = text.toUpper();
    base32.remove(QRegularExpression(QStringLiteral("\\s")));
    while (base32.endsWith(QLatin1Char('=')))
        base32.chop(1);
    static const QRegularExpression base32Only(QStringLiteral("^[A-Z2-7]+$"));
    return base32Only.match(base32).hasMatch() ? base32 : QString();
}

// The parameters are written only when the file gives them; the rest keep the usual defaults.
QString otpauthLine(const QString& description, const QString& base32, const QString& digits,
                    const QString& period, const QString& algorithm = {}) {
    QString line = QStringLiteral("otpauth://totp/") +
                   QString::fromLatin1(QUrl::toPercentEncoding(description)) + QStringLiteral("?secret=") +
                   base32;
    const auto add = [&](const char* name, const QString& value) {
        if (!value.trimmed().isEmpty())
            line += u'&' + QLatin1String(name) + u'=' +
                    QString::fromLatin1(QUrl::toPercentEncoding(value.trimmed()));
    };
    add("digits", digits);
    add("period", period);
    add("algorithm", algorithm);
    return line;
}

// KeePass's own one-time-code fields: TimeOtp-Secret (text), -Hex, -Base32 or -Base64, with
// TimeOtp-Length, -Period and -Algorithm ("HMAC-SHA-256"). Returns the line and marks the fields it
// used; an empty line when there is no secret that can be read.
QString timeOtpLine(const QHash<QString, QString>& fields, const QString& description, QSet<QString>* used) {
    QByteArray key;
    QString base32;
    // Only the first kind of secret present is used, in the order text, hex, base32, base64. If
    // that one cannot be read, no line is made; the next kind is not tried.
    if (const QString text = fields.value(QStringLiteral("TimeOtp-Secret")); !text.isEmpty()) {
        key = text.toUtf8();
    } else if (const QString hex = fields.value(QStringLiteral("TimeOtp-Secret-Hex")); !hex.isEmpty()) {
        QString digits = hex;
        digits.remove(QRegularExpression(QStringLiteral("\\s")));
        static const QRegularExpression hexOnly(QStringLiteral("^([0-9a-fA-F]{2})+$"));
        // The hex digits must make whole bytes, so an odd count is refused.
        if (!hexOnly.match(digits).hasMatch())
            return {};
        key = QByteArray::fromHex(digits.toLatin1());
    } else if (const QString b32 = fields.value(QStringLiteral("TimeOtp-Secret-Base32")); !b32.isEmpty()) {
        base32 = normalBase32(b32);
        if (base32.isEmpty())
            return {};
    } else if (const QString b64 = fields.value(QStringLiteral("TimeOtp-Secret-Base64")); !b64.isEmpty()) {
        const auto decoded =
            QByteArray::fromBase64Encoding(b64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return {};
        key = decoded.decoded;
    } else {
        return {};
    }
    // A raw key is converted to base32; an empty key, such as the base64 of nothing, gives no
    // line.
    if (base32.isEmpty()) {
        if (key.isEmpty())
            return {};
        base32 = toBase32(key);
    }
    // "HMAC-SHA-256" -> "SHA256"; a name we do not know is passed on, so that no wrong code is shown.
    QString algorithm = fields.value(QStringLiteral("TimeOtp-Algorithm")).trimmed().toUpper();
    if (algorithm.startsWith(QLatin1String("HMAC-")))
        algorithm.remove(0, 5);
    algorithm.remove(QLatin1Char('-'));
    // The TimeOtp- fields are marked used only on success. On any earlier return they stay
    // unmarked and go into the note as ordinary fields.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (it.key().startsWith(QLatin1String("TimeOtp-")))
            used->insert(it.key());
    return otpauthLine(description, base32, fields.value(QStringLiteral("TimeOtp-Length")),
                       fields.value(QStringLiteral("TimeOtp-Period")), algorithm);
}

// KeePassXC's older pair of fields: "TOTP Settings" ("30;6": period and digits) and, beside it, a
// "TOTP ..." field with the secret in base32.
QString olderTotpLine(const QHash<QString, QString>& fields, const QString& description,
                      QSet<QString>* used) {
    static const QString settingsField = QStringLiteral("TOTP Settings");
    QString secretField;
    // A QHash has no file order, so when several fields start with "TOTP ", which one is taken
    // depends on the hash order.
    for (auto it = fields.begin(); it != fields.end() && secretField.isEmpty(); ++it)
        if (it.key().startsWith(QLatin1String("TOTP "), Qt::CaseInsensitive) &&
            it.key().compare(settingsField, Qt::CaseInsensitive) != 0)
            secretField = it.key();
    if (secretField.isEmpty())
        return {};
    const QString base32 = normalBase32(fields.value(secretField));
    if (base32.isEmpty())
        return {};
    const QStringList settings = fields.value(settingsField).split(QLatin1Char(';'));
    static const QRegularExpression number(QStringLiteral("^\\s*\\d+\\s*$"));
    QString period, digits;
    // With fewer than two parts, as when the settings field is missing, period and digits are left
    // out and the line uses the defaults.
    if (settings.size() >= 2) {
        // "S" in place of the digits is Steam's own kind of code: keep the fields as they are.
        if (!number.match(settings.at(0)).hasMatch() || !number.match(settings.at(1)).hasMatch())
            return {};
        period = settings.at(0).trimmed();
        digits = settings.at(1).trimmed();
    }
    used->insert(secretField);
    used->insert(settingsField);
    return otpauthLine(description, base32, digits, period);
}

// "Root/Internet/Mail" -> "Internet/Mail": the first part is the database's own top group.
QString groupPath(const QString& path) {
    // A path with no slash, such as "Root" alone, gives an empty group.
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.mid(slash + 1);
}

// Each row must have as many fields as the header; every row that does not is named.
bool checkFieldCounts(const QList<CsvRow>& rows, QString* error) {
    // rows must not be empty. The header is the first row and is counted against itself. At most
    // 20 bad lines are named, and ", ..." shows when there are more.
    const qsizetype want = rows.first().fields.size();
    QStringList bad;
    int count = 0;
    for (const CsvRow& row : rows) {
        if (row.fields.size() == want)
            continue;
        ++count;
        if (bad.size() < 20)
            bad.append(QStringLiteral("line %1 has %2").arg(row.line).arg(row.fields.size()));
    }
    if (count == 0)
        return true;
    *error =
        QStringLiteral("Nothing was imported: %1 row(s) do not have the %2 fields of the header (%3%4).")
            .arg(count)
            .arg(want)
            .arg(bad.join(QStringLiteral(", ")), count > bad.size() ? QStringLiteral(", ...") : QString());
    return false;
}

bool readCsvFile(const QString& text, ImportFile* file, QString* error) {
    QList<CsvRow> rows;
    if (!readCsv(text, &rows, error))
        return false;
    if (rows.isEmpty()) {
        *error = QStringLiteral("The file is empty.");
        return false;
    }
    const QStringList header = rows.first().fields;
    const CsvFormat* format = nullptr;
    for (const CsvFormat& f : csvFormats())
        if (matchesColumns(header, f)) {
            format = &f;
            break;
        }
    if (!format) {
        *error = QStringLiteral("The file's first line does not name the columns of a known export. Expected "
                                "one of:\n") +
                 expectedHeaders();
        return false;
    }
    if (!checkFieldCounts(rows, error))
        return false;
    // Header names, trimmed and lower-cased, map to their column index; a name that repeats keeps
    // its last column. checkFieldCounts has made every row as long as the header, so an index is
    // in range for every row, and a missing column reads as empty.
    QHash<QString, int> col;
    for (int i = 0; i < header.size(); ++i)
        col.insert(header.at(i).trimmed().toLower(), i);
    const auto field = [&](const CsvRow& row, const char* name) {
        const int i = col.value(QLatin1String(name), -1);
        return i < 0 ? QString() : row.fields.at(i);
    };
    file->format = format->name;

    // KeePassXC writes field references as they are: they are followed among the file's rows, by a UUID
    // column where there is one.
    std::optional<References> refs;
    // refs is filled only for KeePassXC; the other kinds never use it.
    if (format->kind == CsvKind::KeePassXc) {
        QList<RefEntry> entries;
        // Entry r - 1 comes from row r, because row 0 is the header.
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const CsvRow& row = rows.at(r);
            RefEntry e;
            // The uuid column may hold hex or base64; without the column, or with an unreadable
            // value, the UUID is empty.
            e.uuid = uuidHex(field(row, "uuid"));
            e.strings = {{TitleKey, field(row, "title")},
                         {UserKey, field(row, "username")},
                         {PasswordKey, field(row, "password")},
                         {UrlKey, field(row, "url")},
                         {NotesKey, field(row, "notes")}};
            entries.append(std::move(e));
        }
        // IDs can be searched only when the header has a uuid column.
        refs.emplace(std::move(entries), col.contains(QStringLiteral("uuid")));
        // Messages name an entry as its record will be named.
        for (qsizetype e = 0; e + 1 < rows.size(); ++e) {
            QStringList ignored;
            refs->setName(e, descriptionFor(refs->resolve(e, TitleKey, &ignored),
                                            refs->resolve(e, UrlKey, &ignored),
                                            refs->resolve(e, UserKey, &ignored)));
        }
    }

    for (qsizetype r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows.at(r);
        const auto get = [&](const char* name) { return field(row, name); };
        ImportRecord rec;
        rec.line = row.line;
        QString otp;
        switch (format->kind) {
        // Chromium rows also read note, category and subcategory, which only the program's own
        // export holds; in a plain Chromium export they read as empty.
        case CsvKind::Chromium: {
            rec.link = get("url");
            rec.userId = get("username");
            rec.pwd = get("password");
            rec.note = get("note");
            rec.subCategory = get("subcategory");
            rec.category = get("category").trimmed();
            if (rec.category.isEmpty())
                rec.category = Accounts;
            static const QStringList known = {QStringLiteral("Accounts"), QStringLiteral("Links"),
                                              QStringLiteral("Shortcuts"), QStringLiteral("Notes")};
            // The comparison is case-sensitive, so "accounts" is refused and stops the whole
            // import.
            if (!known.contains(rec.category)) {
                *error =
                    QStringLiteral("Line %1: \"%2\" is not a category (Accounts, Links, Shortcuts or Notes).")
                        .arg(row.line)
                        .arg(rec.category);
                return false;
            }
            rec.description = descriptionFor(get("name"), rec.link, rec.userId);
            break;
        }
        case CsvKind::Firefox:
            rec.category = Accounts;
            rec.link = get("url");
            rec.userId = get("username");
            rec.pwd = get("password");
            // Firefox exports have no name column, so the description comes from the link or the
            // user name.
            rec.description = descriptionFor({}, rec.link, rec.userId);
            break;
        case CsvKind::Bitwarden: {
            const QString type = get("type").trimmed().toLower();
            if (type == QLatin1String("login"))
                rec.category = Accounts;
            else if (type == QLatin1String("note"))
                rec.category = NotesCategory;
            else {
                // Other item types make no record but are counted and listed by type and name.
                ++file->skipped;
                file->leftOut.append(QStringLiteral("%1 \"%2\"").arg(type, get("name")));
                continue;
            }
            // An organisation's items have collections (names, joined by commas) instead of a folder.
            rec.subCategory = get("folder");
            if (rec.subCategory.isEmpty())
                rec.subCategory = get("collections").section(QLatin1Char(','), 0, 0).trimmed();
            rec.userId = get("login_username");
            rec.pwd = get("login_password");
            rec.note = get("notes");
            chooseLink(splitUris(get("login_uri")), &rec);
            addLine(&rec.note, get("fields"));
            otp = get("login_totp");
            rec.description = descriptionFor(get("name"), rec.link, rec.userId);
            break;
        }
        case CsvKind::KeePassXc: {
            // e is the References entry built from this same row.
            const qsizetype e = r - 1;
            QStringList problems;
            const QString title = refs->resolve(e, TitleKey, &problems);
            rec.category = Accounts;
            rec.subCategory = groupPath(get("group"));
            rec.userId = refs->resolve(e, UserKey, &problems);
            rec.pwd = refs->resolve(e, PasswordKey, &problems);
            rec.link = refs->resolve(e, UrlKey, &problems);
            rec.note = refs->resolve(e, NotesKey, &problems);
            rec.description = descriptionFor(title, rec.link, rec.userId);
            file->unresolved += problems;
            otp = get("totp");
            break;
        }
        }
        // An empty secret gives an empty line, which addLine leaves out.
        addLine(&rec.note, otpLine(otp, rec.description));
        file->records.append(std::move(rec));
    }
    return true;
}

bool readBitwardenJson(const QByteArray& bytes, ImportFile* file, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("The JSON file is damaged or cut short (%1 at byte %2).")
                     .arg(parseError.errorString())
                     .arg(parseError.offset);
        return false;
    }
    // doc.object() is empty for an array, so the encrypted test passes and the items test below
    // refuses the document.
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("encrypted")).toBool()) {
        *error = QStringLiteral("The JSON export is encrypted: export it again unencrypted.");
        return false;
    }
    if (!doc.isObject() || !root.value(QLatin1String("items")).isArray()) {
        *error = QStringLiteral("The JSON file is not a Bitwarden export: it has no \"items\" list.");
        return false;
    }
    // Maps id to name for folders or collections; an id not listed there gives an empty name.
    const auto names = [&](const char* list) {
        QHash<QString, QString> byId;
        for (const QJsonValue& f : root.value(QLatin1String(list)).toArray())
            byId.insert(f.toObject().value(QLatin1String("id")).toString(),
                        f.toObject().value(QLatin1String("name")).toString());
        return byId;
    };
    const QHash<QString, QString> folders = names("folders");
    const QHash<QString, QString> collections = names("collections"); // an organisation's export
    file->format = QStringLiteral("Bitwarden JSON");
    int withHistory = 0;
    for (const QJsonValue& v : root.value(QLatin1String("items")).toArray()) {
        const QJsonObject item = v.toObject();
        // Type 1 becomes an account and type 2 a note; the kinds table names types 3 to 5 when
        // they are skipped.
        const int type = item.value(QLatin1String("type")).toInt();
        const QString name = item.value(QLatin1String("name")).toString();
        ImportRecord rec;
        if (type == 1)
            rec.category = Accounts;
        else if (type == 2)
            rec.category = NotesCategory;
        else {
            ++file->skipped;
            static const QHash<int, QString> kinds = {
                {3, QStringLiteral("card")}, {4, QStringLiteral("identity")}, {5, QStringLiteral("SSH key")}};
            file->leftOut.append(kinds.contains(type)
                                     ? QStringLiteral("%1 \"%2\"").arg(kinds.value(type), name)
                                     : QStringLiteral("\"%1\", of a kind we do not keep").arg(name));
            continue;
        }
        // The folder's name wins. Otherwise the first collection, in the item's order, whose name
        // is known gives the subcategory.
        rec.subCategory = folders.value(item.value(QLatin1String("folderId")).toString());
        if (rec.subCategory.isEmpty())
            for (const QJsonValue& id : item.value(QLatin1String("collectionIds")).toArray()) {
                rec.subCategory = collections.value(id.toString());
                if (!rec.subCategory.isEmpty())
                    break;
            }
        rec.note = item.value(QLatin1String("notes")).toString();
        const QJsonObject login = item.value(QLatin1String("login")).toObject();
        QStringList uris;
        for (const QJsonValue& u : login.value(QLatin1String("uris")).toArray())
            uris.append(u.toObject().value(QLatin1String("uri")).toString().trimmed());
        uris.removeAll(QString());
        chooseLink(uris, &rec);
        rec.userId = login.value(QLatin1String("username")).toString();
        rec.pwd = login.value(QLatin1String("password")).toString();
        // Custom fields are added as "name: value" lines after the notes and any URIs chooseLink
        // put there.
        for (const QJsonValue& fv : item.value(QLatin1String("fields")).toArray()) {
            const QJsonObject field = fv.toObject();
            addLine(&rec.note, field.value(QLatin1String("name")).toString() + QStringLiteral(": ") +
                                   field.value(QLatin1String("value")).toString());
        }
        rec.description = descriptionFor(name, rec.link, rec.userId);
        addLine(&rec.note, otpLine(login.value(QLatin1String("totp")).toString(), rec.description));
        // Attachments, passkeys and password history are not imported. Attachments and passkeys
        // are named for each record, while history is only counted.
        for (const QJsonValue& a : item.value(QLatin1String("attachments")).toArray())
            file->leftOut.append(
                QStringLiteral("attachment \"%1\" of \"%2\"")
                    .arg(a.toObject().value(QLatin1String("fileName")).toString(), rec.description));
        if (!login.value(QLatin1String("fido2Credentials")).toArray().isEmpty())
            file->leftOut.append(QStringLiteral("passkey of \"%1\"").arg(rec.description));
        if (!item.value(QLatin1String("passwordHistory")).toArray().isEmpty())
            ++withHistory;
        file->records.append(std::move(rec));
    }
    addCounts(file, withHistory, 0);
    return true;
}

// An entry of a KeePass XML file as read, before its references are followed.
struct XmlEntry {
    int line = 0;
    QString group;
    bool inRecycleBin = false;
    bool hasHistory = false;
    QStringList attachments;
};

struct XmlReader {
    QXmlStreamReader xml;
    QString recycleBin;
    QList<XmlEntry> entries;
    // refEntries holds one entry for each of entries at the same index, since readEntry appends to
    // both.
    QList<RefEntry> refEntries; // one for each of entries

    void readEntry(const QString& group, bool inBin) {
        XmlEntry entry;
        entry.line = int(xml.lineNumber());
        entry.group = group;
        entry.inRecycleBin = inBin;
        RefEntry ref;
        // readNextStartElement returns false at the Entry's end tag, so the loop reads only its
        // direct children.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("UUID")) {
                ref.uuid = uuidHex(xml.readElementText());
            } else if (xml.name() == QLatin1String("String") || xml.name() == QLatin1String("Binary")) {
                // For a Binary only its key, the attachment's name, is kept; its value is skipped.
                const bool attachment = xml.name() == QLatin1String("Binary");
                QString key, value;
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("Key"))
                        key = xml.readElementText();
                    else if (xml.name() == QLatin1String("Value") && !attachment)
                        value = xml.readElementText();
                    else
                        xml.skipCurrentElement();
                }
                if (attachment)
                    entry.attachments.append(key);
                else
                    ref.strings.append({key, value});
            } else if (xml.name() == QLatin1String("History")) {
                // Older copies of this entry.
                xml.skipCurrentElement();
                // The older copies are skipped as a whole, so their fields never mix with the
                // entry's current ones.
                entry.hasHistory = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        entries.append(std::move(entry));
        refEntries.append(std::move(ref));
    }

    void readGroup(const QString& parent, bool top, bool inBin) {
        QString name, uuid;
        QString path = parent;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("Name")) {
                name = xml.readElementText();
                // The top group's name is dropped, so its own entries have no group and its
                // children start the path: Root, Internet, Mail gives "Internet/Mail".
                path = top ? QString() : parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
            } else if (xml.name() == QLatin1String("UUID")) {
                // Only entries read after this UUID count as in the bin. Subgroups inherit the
                // flag through inBin, and the bin's UUID must already have been read from Meta.
                uuid = xml.readElementText();
                // Its entries are read only for references into them.
                if (!recycleBin.isEmpty() && uuid == recycleBin)
                    inBin = true;
            } else if (xml.name() == QLatin1String("Entry")) {
                readEntry(path, inBin);
            } else if (xml.name() == QLatin1String("Group")) {
                readGroup(path, false, inBin);
            } else {
                xml.skipCurrentElement();
            }
        }
    }

    // The records, once every entry is known: references followed, one-time-code fields made a line.
    void makeRecords(ImportFile* file) {
        // Every entry, including those in the bin, takes part in references, so a reference into a
        // deleted entry still resolves. IDs are searchable here because XML entries carry a UUID
        // element.
        References refs(refEntries, true);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QStringList ignored;
            refs.setName(i, descriptionFor(refs.resolve(i, TitleKey, &ignored),
                                           refs.resolve(i, UrlKey, &ignored),
                                           refs.resolve(i, UserKey, &ignored)));
        }
        int withHistory = 0, inBin = 0;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const XmlEntry& entry = entries.at(i);
            // Entries in the recycle bin make no record; they are only counted for leftOut.
            if (entry.inRecycleBin) {
                ++inBin;
                continue;
            }
            ImportRecord rec;
            rec.line = entry.line;
            rec.category = Accounts;
            rec.subCategory = entry.group;
            rec.description = refs.entry(i).name;
            QHash<QString, QString> values;
            QStringList problems;
            // Every field is resolved; a key that appears twice keeps its last value in values.
            for (const auto& string : refs.entry(i).strings)
                values.insert(string.first, refs.resolve(i, string.first, &problems));
            file->unresolved += problems;
            rec.userId = values.value(UserKey);
            rec.pwd = values.value(PasswordKey);
            rec.link = values.value(UrlKey);
            rec.note = values.value(NotesKey);
            // The five standard fields count as used because they fill the record; the resolved
            // title is already the description.
            QSet<QString> used = {TitleKey, UserKey, PasswordKey, UrlKey, NotesKey};
            // KeePassXC's otp field first, then KeePass's own fields, then KeePassXC's older ones.
            QString otp;
            if (!values.value(QStringLiteral("otp")).trimmed().isEmpty()) {
                otp = otpLine(values.value(QStringLiteral("otp")), rec.description);
                used.insert(QStringLiteral("otp"));
            } else {
                otp = timeOtpLine(values, rec.description, &used);
                if (otp.isEmpty())
                    otp = olderTotpLine(values, rec.description, &used);
            }
            // The remaining fields that have a value are added as "key: value" lines in file
            // order, before the one-time-code line.
            for (const auto& string : refs.entry(i).strings) {
                const QString& key = string.first;
                if (!used.contains(key) && !values.value(key).isEmpty())
                    addLine(&rec.note, key + QStringLiteral(": ") + values.value(key));
            }
            addLine(&rec.note, otp);
            for (const QString& name : entry.attachments)
                file->leftOut.append(
                    QStringLiteral("attachment \"%1\" of \"%2\"").arg(name, rec.description));
            withHistory += entry.hasHistory ? 1 : 0;
            file->records.append(std::move(rec));
        }
        addCounts(file, withHistory, inBin);
    }
};

// The text is decoded already (by its byte-order mark): an encoding its declaration names is not applied
// again.
bool readKeePassXml(const QString& text, ImportFile* file, QString* error) {
    // The reader gets a QString, so the text is taken as already decoded.
    XmlReader r{QXmlStreamReader(text), {}, {}, {}};
    QXmlStreamReader& xml = r.xml;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("KeePassFile")) {
        *error = xml.hasError()
                     ? QStringLiteral("The XML file is damaged (line %1: %2).")
                           .arg(xml.lineNumber())
                           .arg(xml.errorString())
                     : QStringLiteral("The XML file is not a KeePass export: it has no KeePassFile.");
        return false;
    }
    file->format = QStringLiteral("KeePass XML");
    bool sawRoot = false;
    bool recycleOn = true;
    while (xml.readNextStartElement()) {
        // Meta is handled when it is met, so groups read before it do not know the recycle bin.
        if (xml.name() == QLatin1String("Meta")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("RecycleBinUUID"))
                    r.recycleBin = xml.readElementText();
                else if (xml.name() == QLatin1String("RecycleBinEnabled"))
                    recycleOn =
                        xml.readElementText().compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
                else
                    xml.skipCurrentElement();
            }
            // With the recycle bin disabled, its UUID is cleared, so no group is taken for the
            // bin.
            if (!recycleOn)
                r.recycleBin.clear();
        } else if (xml.name() == QLatin1String("Root")) {
            sawRoot = true;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("Group"))
                    r.readGroup({}, true, false);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // One more token is read past the closing KeePassFile element, so that an error found there is
    // reported too.
    if (!xml.hasError())
        xml.readNext();
    if (xml.hasError()) {
        *error = QStringLiteral("The XML file is damaged or cut short (line %1: %2).")
                     .arg(xml.lineNumber())
                     .arg(xml.errorString());
        return false;
    }
    if (!sawRoot) {
        *error = QStringLiteral("The XML file is not a KeePass export: it has no Root.");
        return false;
    }
    r.makeRecords(file);
    return true;
}

// Values longer than their column are refused, naming the record: cutting a password would lose it.
bool checkLengths(const ImportFile& file, QString* error) {
    // The limits are the column sizes of the Notes table in the schema.
    const data::TableDef* notes = data::schema::table(QStringLiteral("Notes"));
    const auto limit = [&](const char* column) {
        return notes->columns.at(notes->columnIndex(QLatin1String(column))).size;
    };
    const struct {
        const char* column;
        const char* what;
        QString ImportRecord::*member;
    } checks[] = {{"Description", "name", &ImportRecord::description},
                  {"UserID", "user name", &ImportRecord::userId},
                  {"Pwd", "password", &ImportRecord::pwd},
                  {"SubCategory", "group or folder", &ImportRecord::subCategory}};
    // Records are checked in order and fields in the order of checks. The first value that is too
    // long stops the check, so only one is reported; link and note are not checked.
    for (const ImportRecord& rec : file.records)
        for (const auto& c : checks) {
            const int max = limit(c.column);
            if ((rec.*c.member).size() <= max)
                continue;
            // Records from CSV formats, whose names end in "CSV", are named by their line; others
            // are named by their description, cut to 60 characters.
            const QString where = rec.line > 0 && file.format.endsWith(QLatin1String("CSV"))
                                      ? QStringLiteral("Line %1").arg(rec.line)
                                      : QStringLiteral("The entry \"%1\"").arg(rec.description.left(60));
            *error = QStringLiteral("Nothing was imported: %1 has a %2 longer than %3 characters.")
                         .arg(where, QLatin1String(c.what))
                         .arg(max);
            return false;
        }
    return true;
}

} // namespace

QString expectedHeaders() {
    QStringList lines;
    // One line per format; Bitwarden CSV appears twice, once for each layout.
    for (const CsvFormat& f : csvFormats())
        lines.append(f.name + QStringLiteral(": ") + f.columns.join(QLatin1Char(',')));
    return lines.join(QLatin1Char('\n'));
}

QString otpLine(const QString& secret, const QString& description) {
    const QString s = secret.trimmed();
    if (s.isEmpty())
        return {};
    // A full otpauth URI is kept as it is.
    if (s.startsWith(QLatin1String("otpauth://"), Qt::CaseInsensitive))
        return s;
    // KeePassXC's older "key=...&step=30&size=6".
    if (s.startsWith(QLatin1String("key="), Qt::CaseInsensitive)) {
        // For example, "key=JBSWY3DP&step=30&size=6" becomes an otpauth line with secret JBSWY3DP,
        // digits 6 and period 30. Names other than key, step and size are ignored.
        QString key, step, size;
        for (const QString& pair : s.split(QLatin1Char('&'))) {
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            const QString name = pair.left(equals).trimmed().toLower();
            const QString value = QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
            if (name == QLatin1String("key"))
                key = normalBase32(value);
            else if (name == QLatin1String("step"))
                step = value;
            else if (name == QLatin1String("size"))
                size = value;
        }
        // A key that is not base32 leaves the text as written.
        return key.isEmpty() ? s : otpauthLine(description, key, size, step);
    }
    // A bare base32 secret becomes an otpauth line with default settings. Any other text is
    // returned unchanged, so the note still holds it.
    const QString base32 = normalBase32(s);
    if (base32.isEmpty())
        return s;
    return otpauthLine(description, base32, {}, {});
}

bool readImportFile(const QByteArray& bytes, ImportFile* file, QString* error) {
    *file = ImportFile();
    QString text;
    if (!decodeText(bytes, &text, error))
        return false;
    // The format is chosen from the first 256 characters with blanks trimmed: "{" or "[" means
    // JSON, "<" means XML, and anything else is read as CSV.
    const QString start = text.left(256).trimmed();
    bool ok = false;
    if (start.startsWith(QLatin1Char('{')) || start.startsWith(QLatin1Char('['))) {
        // The text is encoded back to UTF-8 because the JSON parser reads bytes and the file may
        // have been UTF-16.
        ok = readBitwardenJson(text.toUtf8(), file, error);
    } else if (start.startsWith(QLatin1Char('<'))) {
        ok = readKeePassXml(text, file, error);
    } else {
        ok = readCsvFile(text, file, error);
    }
    // On failure the file is reset, so no partly read records reach the caller; a value that is
    // too long likewise empties the whole import.
    if (!ok) {
        *file = ImportFile();
        return false;
    }
    if (!checkLengths(*file, error)) {
        *file = ImportFile();
        return false;
    }
    return true;
}

} // namespace transfer
