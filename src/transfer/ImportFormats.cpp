#include "transfer/ImportFormats.h"

#include "data/Schema.h"
#include "transfer/CsvReader.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace transfer {
namespace {

const QString Accounts = QStringLiteral("Accounts");
const QString NotesCategory = QStringLiteral("Notes");

struct CsvFormat {
    QString name;
    QStringList columns; // the columns the header must start with, in this order
};

const QList<CsvFormat>& csvFormats() {
    static const QList<CsvFormat> formats = {
        {QStringLiteral("Chromium CSV"), {"name", "url", "username", "password"}},
        {QStringLiteral("Firefox CSV"),
         {"url", "username", "password", "httpRealm", "formActionOrigin", "guid", "timeCreated",
          "timeLastUsed", "timePasswordChanged"}},
        {QStringLiteral("Bitwarden CSV"),
         {"folder", "favorite", "type", "name", "notes", "fields", "reprompt", "login_uri", "login_username",
          "login_password", "login_totp"}},
        {QStringLiteral("KeePassXC CSV"), {"Group", "Title", "Username", "Password", "URL", "Notes"}},
    };
    return formats;
}

bool startsWithColumns(const QStringList& header, const QStringList& columns) {
    if (header.size() < columns.size())
        return false;
    for (int i = 0; i < columns.size(); ++i)
        if (header.at(i).trimmed().compare(columns.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QString hostOf(const QString& link) {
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

void addLine(QString* note, const QString& line) {
    if (line.isEmpty())
        return;
    if (!note->isEmpty() && !note->endsWith(QLatin1Char('\n')))
        note->append(QLatin1Char('\n'));
    note->append(line);
}

// "Root/Internet/Mail" -> "Internet/Mail": the first part is the database's own top group.
QString groupPath(const QString& path) {
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.mid(slash + 1);
}

// Each row must have as many fields as the header; every row that does not is named.
bool checkFieldCounts(const QList<CsvRow>& rows, QString* error) {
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
        if (startsWithColumns(header, f.columns)) {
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
    QHash<QString, int> col;
    for (int i = 0; i < header.size(); ++i)
        col.insert(header.at(i).trimmed().toLower(), i);
    file->format = format->name;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows.at(r);
        const auto get = [&](const char* name) {
            const int i = col.value(QLatin1String(name), -1);
            return i < 0 ? QString() : row.fields.at(i);
        };
        ImportRecord rec;
        rec.line = row.line;
        QString otp;
        if (format == &csvFormats().at(0)) {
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
            if (!known.contains(rec.category)) {
                *error =
                    QStringLiteral("Line %1: \"%2\" is not a category (Accounts, Links, Shortcuts or Notes).")
                        .arg(row.line)
                        .arg(rec.category);
                return false;
            }
            rec.description = descriptionFor(get("name"), rec.link, rec.userId);
        } else if (format == &csvFormats().at(1)) {
            rec.category = Accounts;
            rec.link = get("url");
            rec.userId = get("username");
            rec.pwd = get("password");
            rec.description = descriptionFor({}, rec.link, rec.userId);
        } else if (format == &csvFormats().at(2)) {
            const QString type = get("type").trimmed().toLower();
            if (type == QLatin1String("login"))
                rec.category = Accounts;
            else if (type == QLatin1String("note"))
                rec.category = NotesCategory;
            else {
                ++file->skipped;
                continue;
            }
            rec.subCategory = get("folder");
            rec.link = get("login_uri");
            rec.userId = get("login_username");
            rec.pwd = get("login_password");
            rec.note = get("notes");
            addLine(&rec.note, get("fields"));
            otp = get("login_totp");
            rec.description = descriptionFor(get("name"), rec.link, rec.userId);
        } else {
            rec.category = Accounts;
            rec.subCategory = groupPath(get("group"));
            rec.link = get("url");
            rec.userId = get("username");
            rec.pwd = get("password");
            rec.note = get("notes");
            otp = get("totp");
            rec.description = descriptionFor(get("title"), rec.link, rec.userId);
        }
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
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("encrypted")).toBool()) {
        *error = QStringLiteral("The JSON export is encrypted: export it again unencrypted.");
        return false;
    }
    if (!doc.isObject() || !root.value(QLatin1String("items")).isArray()) {
        *error = QStringLiteral("The JSON file is not a Bitwarden export: it has no \"items\" list.");
        return false;
    }
    QHash<QString, QString> folders;
    for (const QJsonValue& f : root.value(QLatin1String("folders")).toArray())
        folders.insert(f.toObject().value(QLatin1String("id")).toString(),
                       f.toObject().value(QLatin1String("name")).toString());
    file->format = QStringLiteral("Bitwarden JSON");
    for (const QJsonValue& v : root.value(QLatin1String("items")).toArray()) {
        const QJsonObject item = v.toObject();
        const int type = item.value(QLatin1String("type")).toInt();
        ImportRecord rec;
        if (type == 1)
            rec.category = Accounts;
        else if (type == 2)
            rec.category = NotesCategory;
        else {
            ++file->skipped;
            continue;
        }
        rec.subCategory = folders.value(item.value(QLatin1String("folderId")).toString());
        rec.note = item.value(QLatin1String("notes")).toString();
        const QJsonObject login = item.value(QLatin1String("login")).toObject();
        const QJsonArray uris = login.value(QLatin1String("uris")).toArray();
        if (!uris.isEmpty())
            rec.link = uris.first().toObject().value(QLatin1String("uri")).toString();
        for (qsizetype u = 1; u < uris.size(); ++u)
            addLine(&rec.note, uris.at(u).toObject().value(QLatin1String("uri")).toString());
        rec.userId = login.value(QLatin1String("username")).toString();
        rec.pwd = login.value(QLatin1String("password")).toString();
        for (const QJsonValue& fv : item.value(QLatin1String("fields")).toArray()) {
            const QJsonObject field = fv.toObject();
            addLine(&rec.note, field.value(QLatin1String("name")).toString() + QStringLiteral(": ") +
                                   field.value(QLatin1String("value")).toString());
        }
        rec.description = descriptionFor(item.value(QLatin1String("name")).toString(), rec.link, rec.userId);
        addLine(&rec.note, otpLine(login.value(QLatin1String("totp")).toString(), rec.description));
        file->records.append(std::move(rec));
    }
    return true;
}

struct XmlReader {
    QXmlStreamReader xml;
    ImportFile* file;
    QString recycleBin;

    void readEntry(const QString& group) {
        ImportRecord rec;
        rec.line = int(xml.lineNumber());
        rec.category = Accounts;
        rec.subCategory = group;
        QString title, otp;
        QStringList extra;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("String")) {
                QString key, value;
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("Key"))
                        key = xml.readElementText();
                    else if (xml.name() == QLatin1String("Value"))
                        value = xml.readElementText();
                    else
                        xml.skipCurrentElement();
                }
                if (key == QLatin1String("Title"))
                    title = value;
                else if (key == QLatin1String("UserName"))
                    rec.userId = value;
                else if (key == QLatin1String("Password"))
                    rec.pwd = value;
                else if (key == QLatin1String("URL"))
                    rec.link = value;
                else if (key == QLatin1String("Notes"))
                    rec.note = value;
                else if (key == QLatin1String("otp") || key == QLatin1String("TimeOtp-Secret-Base32"))
                    otp = value;
                else if (!value.isEmpty())
                    extra.append(key + QStringLiteral(": ") + value);
            } else {
                xml.skipCurrentElement(); // History holds older copies of this entry
            }
        }
        for (const QString& line : extra)
            addLine(&rec.note, line);
        rec.description = descriptionFor(title, rec.link, rec.userId);
        addLine(&rec.note, otpLine(otp, rec.description));
        file->records.append(std::move(rec));
    }

    void readGroup(const QString& parent, bool top) {
        QString name, uuid;
        QString path = parent;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("Name")) {
                name = xml.readElementText();
                path = top ? QString() : parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
            } else if (xml.name() == QLatin1String("UUID")) {
                uuid = xml.readElementText();
                if (!recycleBin.isEmpty() && uuid == recycleBin) {
                    xml.skipCurrentElement();
                    return;
                }
            } else if (xml.name() == QLatin1String("Entry")) {
                readEntry(path);
            } else if (xml.name() == QLatin1String("Group")) {
                readGroup(path, false);
            } else {
                xml.skipCurrentElement();
            }
        }
    }
};

// The text is decoded already (by its byte-order mark): an encoding its declaration names is not applied
// again.
bool readKeePassXml(const QString& text, ImportFile* file, QString* error) {
    XmlReader r{QXmlStreamReader(text), file, {}};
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
            if (!recycleOn)
                r.recycleBin.clear();
        } else if (xml.name() == QLatin1String("Root")) {
            sawRoot = true;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("Group"))
                    r.readGroup({}, true);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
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
    return true;
}

// Values longer than their column are refused, naming the record: cutting a password would lose it.
bool checkLengths(const ImportFile& file, QString* error) {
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
    for (const ImportRecord& rec : file.records)
        for (const auto& c : checks) {
            const int max = limit(c.column);
            if ((rec.*c.member).size() <= max)
                continue;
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
    for (const CsvFormat& f : csvFormats())
        lines.append(f.name + QStringLiteral(": ") + f.columns.join(QLatin1Char(',')));
    return lines.join(QLatin1Char('\n'));
}

QString otpLine(const QString& secret, const QString& description) {
    const QString s = secret.trimmed();
    if (s.isEmpty())
        return {};
    if (s.startsWith(QLatin1String("otpauth://"), Qt::CaseInsensitive))
        return s;
    QString base32 = s.toUpper();
    base32.remove(QLatin1Char(' '));
    while (base32.endsWith(QLatin1Char('=')))
        base32.chop(1);
    static const QRegularExpression base32Only(QStringLiteral("^[A-Z2-7]+$"));
    if (!base32Only.match(base32).hasMatch())
        return s;
    return QStringLiteral("otpauth://totp/") + QString::fromLatin1(QUrl::toPercentEncoding(description)) +
           QStringLiteral("?secret=") + base32;
}

bool readImportFile(const QByteArray& bytes, ImportFile* file, QString* error) {
    *file = ImportFile();
    QString text;
    if (!decodeText(bytes, &text, error))
        return false;
    const QString start = text.left(256).trimmed();
    bool ok = false;
    if (start.startsWith(QLatin1Char('{')) || start.startsWith(QLatin1Char('['))) {
        ok = readBitwardenJson(text.toUtf8(), file, error);
    } else if (start.startsWith(QLatin1Char('<'))) {
        ok = readKeePassXml(text, file, error);
    } else {
        ok = readCsvFile(text, file, error);
    }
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
