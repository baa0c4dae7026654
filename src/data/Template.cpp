/*
 * Builds the starting database in one pass. write opens a new file beside the target, and fill
 * creates every table and index that schema lists, the program's tables first and the sync side
 * tables after. fill then seeds settings rows, field labels, sub-categories, sample notes,
 * categories and reminders from the constant tables below, one row per insert call. All of it runs
 * in one transaction, and the file is flushed and renamed over the target only after the engine
 * has closed it. Any failure removes the partial file and its journal.
 */
#include "data/Template.h"

#include "Version.h"
#include "data/DbError.h"
#include "data/FileOps.h"
#include "data/Schema.h"
#include "data/SqliteDb.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>

namespace data {
namespace {

// One sample row of Notes. A null pointer marks a field the row leaves empty, and text turns it
// into an empty QVariant.
struct SampleNote {
    const char* description;
    const char* category;
    const char* subCategory;
    const char* link;
    const char* userId;
    const char* pwd;
    const char* note;
};

// Links point to public pages; the shortcuts name Linux programs that do the jobs of the accessories
// the samples are named after.
const SampleNote sampleNotes[] = {
    {"Gmail", "Accounts", nullptr, "https://accounts.google.com/ServiceLogin", "YourID", "YourPwd",
     "Enter your ID & Pwd"},
    {"Yahoo Mail", "Accounts", nullptr, "https://login.yahoo.com/", "YourID", "YourPwd",
     "Enter your ID & Pwd"},
    {"WordPad", "Shortcuts", "Windows Applications", "lowriter", nullptr, nullptr, nullptr},
    {"NotePad", "Shortcuts", "Windows Applications", "gnome-text-editor", nullptr, nullptr, nullptr},
    {"MSPaint", "Shortcuts", "Windows Applications", "kolourpaint", nullptr, nullptr, nullptr},
    {"Calculator", "Shortcuts", "Windows Applications", "gnome-calculator", nullptr, nullptr, nullptr},
    {"BBC News", "Links", "News", "https://www.bbc.com/news", nullptr, nullptr, nullptr},
    {"Reuters", "Links", "News", "https://www.reuters.com/", nullptr, nullptr, nullptr},
    {"Weather.com", "Links", "Weather", "https://weather.com/", nullptr, nullptr, nullptr},
    {"AccuWeather", "Links", "Weather", "https://www.accuweather.com/", nullptr, nullptr, nullptr},
    {"Euronews Live", "Links", "TV Stations", "https://www.euronews.com/live", nullptr, nullptr, nullptr},
    {"France 24 Live", "Links", "TV Stations", "https://www.france24.com/en/live", nullptr, nullptr, nullptr},
    {"BBC World Service", "Links", "Radio Stations",
     "https://www.bbc.co.uk/sounds/play/live:bbc_world_service", nullptr, nullptr, nullptr},
    {"Varnholt Apparitions", "Links", "Religion", "https://www.varnholt.example/", nullptr, nullptr, nullptr},
    {"Orvane Labs", "Links", "Business", "https://www.orvanelabs.example/", nullptr, nullptr,
     "Visit our downloads page for more free software from Orvane Labs."},
    {"Orvane Labs", "Links", "Software Download", "https://www.orvanelabs.example/downloads", nullptr,
     nullptr, nullptr},
};

// Descriptions for FrmFillFldsLbls, one row each, inserted in this order.
const char* const labelTexts[] = {
    "First Name",       "Last Name",    "Address",       "City",        "State",
    "Province",         "Postal Code",  "Country",       "Region",      "Home Phone",
    "Work Phone",       "Mobile Phone", "Email Address", "Passport No", "Soc.Sec No",
    "Driver's Lic No.", "ID Card No.",  "Zip Code",
};

// Pairs of {sub-category, the category it belongs to}, written to the Description and Categ
// columns of SubCategory.
const char* const subCategories[][2] = {
    {"News", "Links"},
    {"Weather", "Links"},
    {"Religion", "Links"},
    {"Applications", "Shortcuts"},
    {"Folders", "Shortcuts"},
    {"Windows Applications", "Shortcuts"},
    {"Files", "Shortcuts"},
    {"System", "Shortcuts"},
    {"Radio Stations", "Links"},
    {"TV Stations", "Links"},
    {"Software Download", "Links"},
};

const char* const categories[] = {"Accounts", "Links", "Shortcuts"};
const char* const reminders[] = {"Birthday", "Anniversary", "Appointment", "Meeting"};

// Converts a C string for binding: UTF-8 text, or an empty QVariant when the pointer is null
// rather than an empty QString.
QVariant text(const char* s) {
    return s ? QVariant(QString::fromUtf8(s)) : QVariant();
}

// Inserts one row naming only the given columns. Table and column names are quoted through schema,
// and values go through ? placeholders bound from 1, so values must follow column order and match
// the column count. For columns {A, B} the SQL reads INSERT INTO <table> (<A>, <B>) VALUES (?, ?).
void insert(SqliteDb& db, const QString& table, const QStringList& columns, const QList<QVariant>& values) {
    QStringList quotedNames;
    for (const QString& c : columns)
        quotedNames.append(schema::quoted(c));
    Statement st(db,
                 QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(schema::quoted(table), quotedNames.join(QStringLiteral(", ")),
                          QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                 true);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    st.step();
}

void fill(SqliteDb& db) {
    // Every table and its indexes exist before the first row is inserted.
    for (const QList<TableDef>* kind : {&schema::tables(), &schema::syncTables()}) {
        for (const TableDef& t : *kind) {
            db.exec(schema::createTableSql(t));
            for (const QString& sql : schema::createIndexSql(t))
                db.exec(sql);
        }
    }
    const QString options = QStringLiteral("Options");
    // The first settings row carries the template's version text in Options1 and Yes in Options4
    // and Options5; Template::version gives the same text.
    insert(db, options, {QStringLiteral("Options1"), QStringLiteral("Options4"), QStringLiteral("Options5")},
           {Template::version(), QStringLiteral("Yes"), QStringLiteral("Yes")});
    // Rows 2 to 25 hold only their own number in Options1, which makes 25 settings rows in all.
    for (int row = 2; row <= 25; ++row)
        insert(db, options, {QStringLiteral("Options1")}, {QString::number(row)});

    for (const char* label : labelTexts)
        insert(db, QStringLiteral("FrmFillFldsLbls"), {QStringLiteral("Description")}, {text(label)});
    for (const auto& sc : subCategories)
        insert(db, QStringLiteral("SubCategory"), {QStringLiteral("Description"), QStringLiteral("Categ")},
               {text(sc[0]), text(sc[1])});
    // pSubmit is written as false for every sample note.
    for (const SampleNote& n : sampleNotes) {
        insert(db, QStringLiteral("Notes"),
               {QStringLiteral("Description"), QStringLiteral("Category"), QStringLiteral("SubCategory"),
                QStringLiteral("Link"), QStringLiteral("UserID"), QStringLiteral("Pwd"),
                QStringLiteral("Note"), QStringLiteral("pSubmit")},
               {text(n.description), text(n.category), text(n.subCategory), text(n.link), text(n.userId),
                text(n.pwd), text(n.note), false});
    }
    for (const char* c : categories)
        insert(db, QStringLiteral("Categories"), {QStringLiteral("Description")}, {text(c)});
    for (const char* r : reminders)
        insert(db, QStringLiteral("Reminders"), {QStringLiteral("Description")}, {text(r)});
}

} // namespace

QString Template::version() {
    return pelmora::version::text();
}

void Template::write(const QString& path, const QString& password) {
    // Built beside the target and renamed over it, so a failure never leaves half a database there.
    // The file will hold passwords: it is made private before the engine writes anything into it.
    const QString temp = path + QStringLiteral(".new");
    // A leftover .new from an earlier failed run is removed, so the new file starts empty.
    FileOps::removeIfExists(temp);
    FileOps::createPrivate(temp);
    try {
        {
            // The inner scope closes the database before the flush and rename, so the rename moves
            // a complete, closed file.
            SqliteDb db(temp, password, SqliteDb::Mode::Create);
            db.exec(QStringLiteral("BEGIN"));
            fill(db);
            db.exec(QStringLiteral("COMMIT"));
        }
        FileOps::sync(temp);
        FileOps::renameOver(temp, path);
    } catch (...) {
        // On any failure, the partial file and the engine's rollback journal beside it are
        // removed, and the error goes on to the caller.
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        throw;
    }
}

} // namespace data
