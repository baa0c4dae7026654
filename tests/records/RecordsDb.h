// Records in a real database file for the records tests: sample rows, and direct reads and writes of
// the file through connections of their own (no widgets).
#pragma once

#include "app/Module1.h"
#include "data/Connection.h"
#include "data/Recordset.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <sys/stat.h>

struct Note {
    QVariant description;
    QVariant category;
    QVariant subCategory;
    QVariant link;
    QVariant userId;
    QVariant pwd;
    QVariant note;
};

// Twelve records of every category, each description different.
inline QList<Note> sampleNotes() {
    return {
        {QStringLiteral("Kestrel Mail"),
         QStringLiteral("Accounts"),
         {},
         QStringLiteral("https://mail.example/login"),
         QStringLiteral("kes"),
         QStringLiteral("pw1"),
         QStringLiteral("first account")},
        {QStringLiteral("Bank"),
         QStringLiteral("Accounts"),
         {},
         QStringLiteral("https://bank.example"),
         QStringLiteral("me"),
         QStringLiteral("secret"),
         {}},
        {QStringLiteral("Weather Now"),
         QStringLiteral("Links"),
         QStringLiteral("Weather"),
         QStringLiteral("https://weather.example"),
         {},
         {},
         {}},
        {QStringLiteral("Daily News"),
         QStringLiteral("Links"),
         QStringLiteral("News"),
         QStringLiteral("https://news.example"),
         {},
         {},
         QStringLiteral("read daily")},
        {QStringLiteral("Editor"),
         QStringLiteral("Shortcuts"),
         QStringLiteral("Applications"),
         QStringLiteral("/usr/bin/editor"),
         {},
         {},
         {}},
        {QStringLiteral("Groceries"), QStringLiteral("Notes"), {}, {}, {}, {}, QStringLiteral("milk, eggs")},
        {QStringLiteral("Aardvark Forum"), QStringLiteral("Accounts"), {}, {}, QStringLiteral("aa"), {}, {}},
        {QStringLiteral("Cinema"), QStringLiteral("Links"), QStringLiteral("News"), {}, {}, {}, {}},
        {QStringLiteral("Fonts"), QStringLiteral("Shortcuts"), QStringLiteral("Folders"), {}, {}, {}, {}},
        {QStringLiteral("Holiday"), QStringLiteral("Notes"), {}, {}, {}, {}, {}},
        {QStringLiteral("Insurance"), QStringLiteral("Accounts"), {}, {}, {}, {}, {}},
        {QStringLiteral("Journal"), QStringLiteral("Notes"), {}, {}, {}, {}, {}},
    };
}

// Direct reads and writes of the file, through a connection of their own.
namespace db {

// One connection per database file: opening one derives the key, which took most of a helper's time.
// A file made anew at the same path (another inode or birth time) gets a new one.
inline data::Connection& connection() {
    static std::unique_ptr<data::Connection> cn;
    static QString openedWith;
    const QFileInfo file(Module1::appFile(Module1::DatabaseFile));
    struct stat st {};
    const quint64 inode = ::stat(QFile::encodeName(file.filePath()).constData(), &st) == 0 ? st.st_ino : 0;
    const QString key = Module1::connectionString() + QLatin1Char('|') + QString::number(inode) +
                        QLatin1Char('|') + QString::number(file.birthTime().toMSecsSinceEpoch());
    if (!cn || openedWith != key) {
        cn.reset();
        auto fresh = std::make_unique<data::Connection>();
        fresh->Open(Module1::connectionString());
        cn = std::move(fresh);
        openedWith = key;
    }
    return *cn;
}

inline QList<int> replaceNotes(const QList<Note>& notes) {
    data::Connection& cn = connection();
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Notes"), cn);
    while (rs.RecordCount() > 0) {
        rs.MoveFirst();
        rs.Delete();
    }
    QList<int> ids;
    for (const Note& n : notes) {
        rs.AddNew();
        rs.Fields(QStringLiteral("Description")).setValue(n.description);
        rs.Fields(QStringLiteral("Category")).setValue(n.category);
        rs.Fields(QStringLiteral("SubCategory")).setValue(n.subCategory);
        rs.Fields(QStringLiteral("Link")).setValue(n.link);
        rs.Fields(QStringLiteral("UserID")).setValue(n.userId);
        rs.Fields(QStringLiteral("Pwd")).setValue(n.pwd);
        rs.Fields(QStringLiteral("Note")).setValue(n.note);
        rs.Update();
        ids.append(rs.Fields(QStringLiteral("ID")).Value().toInt());
    }
    return ids;
}

// Every row of a table as column -> value, keyed by ID.
inline QMap<int, QVariantMap> rows(const QString& table = QStringLiteral("Notes")) {
    data::Connection& cn = connection();
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from ") + table, cn);
    QMap<int, QVariantMap> out;
    if (rs.RecordCount() == 0)
        return out;
    rs.MoveFirst();
    while (!rs.Eof()) {
        QVariantMap row;
        for (int i = 0; i < rs.FieldCount(); ++i)
            row.insert(rs.Fields(i).Name(), rs.Fields(i).Value());
        out.insert(row.value(QStringLiteral("ID")).toInt(), row);
        rs.MoveNext();
    }
    return out;
}

inline QVariantMap note(int id) {
    return rows().value(id);
}

inline int idOf(const QString& description) {
    const auto all = rows();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->value(QStringLiteral("Description")).toString() == description)
            return it.key();
    return 0;
}

inline QStringList subCategories(const QString& categ) {
    QStringList names;
    for (const QVariantMap& row : rows(QStringLiteral("SubCategory")))
        if (row.value(QStringLiteral("Categ")).toString() == categ)
            names.append(row.value(QStringLiteral("Description")).toString());
    return names;
}

// The IDs of the records a freshly read set lists, in its order: sorted by description, with a filter.
inline QList<int> listedIds(const QString& filter = {}) {
    data::Connection& cn = connection();
    data::Recordset fresh;
    fresh.setCursorLocation(data::Recordset::adUseClient);
    fresh.Open(QStringLiteral("Select * from Notes"), cn);
    fresh.setSort(QStringLiteral("Description"));
    if (!filter.isEmpty())
        fresh.setFilter(filter);
    QList<int> ids;
    if (fresh.RecordCount() == 0)
        return ids;
    fresh.MoveFirst();
    while (!fresh.Eof()) {
        ids.append(fresh.Fields(QStringLiteral("ID")).Value().toInt());
        fresh.MoveNext();
    }
    return ids;
}

} // namespace db
