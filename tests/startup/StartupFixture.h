// A temporary program folder for one start of the program, and what the start tests check on it.
#pragma once

#include "app/Main.h"
#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/FaultInjection.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/Template.h"
#include "support/DatabaseFiles.h"
#include "support/ReadOnlyFolder.h"
#include "windows/common/DialogAnswers.h"
#include "windows/common/Forms.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// Each test works in its own program folder; the program-wide state starts as at a real start. A
// name puts the program folder, so named, inside the temporary folder.
class ProgramFolder {
public:
    explicit ProgramFolder(const QString& name = {})
        : path_(name.isEmpty() ? dir_.path() : dir_.filePath(name)) {
        QDir().mkpath(path_);
        forms::dropAll();
        Module1::ReadOnlyMode = false;
        Module1::clearEndRequest();
        data::FaultInjection::failAtStep(0);
        use(path_);
    }
    ~ProgramFolder() {
        forms::dropAll();
        data::FaultInjection::failAtStep(0);
        Module1::setProgramFolderForTesting({});
    }
    Q_DISABLE_COPY_MOVE(ProgramFolder)

    // Starts the program again in the same folder, as the next run would.
    Module1::StartResult start() {
        forms::dropAll();
        Module1::ReadOnlyMode = false;
        Module1::clearEndRequest();
        return Module1::Main();
    }
    // Runs the program from another folder (a read-only view of this one).
    void use(const QString& folder) { Module1::setProgramFolderForTesting(folder); }

    QString path() const { return path_; }
    QString file(const QString& name) const { return path_ + QLatin1Char('/') + name; }
    QString database() const { return file(QStringLiteral("Pelmora.mdb")); }
    // The files of the folder, sorted.
    QStringList files() const { return QDir(path_).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Every row of every table of the schema, as text; tables in `skip` are left out.
inline QStringList dump(const QString& path, const QString& password, const QStringList& skip = {}) {
    return dumpTables(connectionStringFor(path, password), skip);
}

// The value of one column of the first Options row.
inline QVariant option(const QString& path, const QString& password, const QString& column) {
    data::Connection cn;
    cn.Open(connectionStringFor(path, password));
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Options"), cn);
    rs.MoveFirst();
    return rs.Fields(column).Value();
}

inline QStringList noteDescriptions(const QString& path, const QString& password) {
    data::Connection cn;
    cn.Open(connectionStringFor(path, password));
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Notes"), cn);
    QStringList out;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        out.append(rs.Fields(QStringLiteral("Description")).Value().toString());
    return out;
}

// A user's database as an earlier version left it: sample rows changed, own rows added, a master
// password, a Forms Fill set, and the given version text in Options1 (a null QVariant for Null).
inline void writeUserDatabase(const QString& path, const QString& password, const QVariant& version) {
    data::Template::write(path, password);
    data::Connection cn;
    cn.Open(connectionStringFor(path, password));
    data::Recordset notes;
    notes.Open(QStringLiteral("Select * from Notes"), cn);
    for (int i = 0; i < 30; ++i) {
        notes.AddNew();
        notes.Fields(QStringLiteral("Description")).setValue(QStringLiteral("mine %1 O'Neil").arg(i));
        notes.Fields(QStringLiteral("Category")).setValue(QStringLiteral("Accounts"));
        notes.Fields(QStringLiteral("UserID")).setValue(QStringLiteral("user%1").arg(i));
        notes.Fields(QStringLiteral("Pwd")).setValue(QStringLiteral("secret%1").arg(i));
        notes.Update();
    }
    notes.setFilter(QStringLiteral("Description='Gmail'"));
    notes.Delete();
    data::Recordset options;
    options.Open(QStringLiteral("Select * from Options"), cn);
    options.Fields(QStringLiteral("Options1")).setValue(version);
    options.Fields(QStringLiteral("Options2"))
        .setValue(QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"));
    options.Update();
    data::Recordset sets;
    sets.Open(QStringLiteral("Select * from FrmFill"), cn);
    sets.AddNew();
    sets.Fields(QStringLiteral("pTitle")).setValue(QStringLiteral("Home"));
    sets.Update();
}

// The program folder seen through a read-only mount (as root), or made read-only by its mode bits.
class ReadOnlyView : public ReadOnlyFolder {
public:
    using ReadOnlyFolder::ReadOnlyFolder;
    ~ReadOnlyView() { forms::dropAll(); } // windows still holding a connection keep the mount busy
    Q_DISABLE_COPY_MOVE(ReadOnlyView)
};

// The texts of a message box the program showed.
inline QStringList texts(const QList<DialogAnswers::Shown>& shown) {
    QStringList out;
    for (const DialogAnswers::Shown& s : shown)
        out.append(s.kind == DialogAnswers::Kind::Modal ? QStringLiteral("[") + s.window + QLatin1Char(']')
                                                        : s.text);
    return out;
}
