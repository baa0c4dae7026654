#include "windows/launcher/MergeFile.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "data/KeyRing.h"
#include "data/Merge.h"
#include "data/SqliteDb.h"
#include "windows/common/FileDialog.h"
#include "windows/common/MsgBox.h"

#include <QFileInfo>
#include <optional>

namespace launcher {
namespace {

// Why the file does not open with key; nothing when it does.
std::optional<data::DbError> openFailure(const QString& path, const QString& key) {
    try {
        data::SqliteDb probe(path, key);
    } catch (const data::DbError& e) {
        return e;
    }
    return std::nullopt;
}

QString summary(const data::MergeReport& r) {
    if (r.added + r.changed + r.deleted + r.keptTwice == 0)
        return QStringLiteral("The file holds nothing the database does not have: nothing was changed.");
    return QStringLiteral("Merged: %1 record(s) added, %2 changed, %3 deleted, %4 kept twice (the other "
                          "version under \"changed elsewhere\").")
        .arg(r.added)
        .arg(r.changed)
        .arg(r.deleted)
        .arg(r.keptTwice);
}

} // namespace

std::optional<data::MergeReport> mergeCopy(const QString& path) {
    const QString database = Module1::appFile(Module1::DatabaseFile);
    // A copy of this very file opens with its key; one from before a master password was set, with the
    // built-in key; any other, with the password it was given.
    QString key = Module1::DbPassword;
    data::KeyRing ring; // holds the other file's key until the merge is done
    if (!data::Merge::opensWith(path, key)) {
        const std::optional<data::DbError> failure = openFailure(path, key);
        if (failure && failure->kind() != data::DbError::Kind::WrongPassword) {
            MsgBox(failure->description(), vbOKOnly, vbExclamation);
            return std::nullopt;
        }
        if (!Module1::BuiltInKey.isEmpty() && data::Merge::opensWith(path, Module1::BuiltInKey)) {
            key = Module1::BuiltInKey;
        } else {
            const QString password =
                PasswordBox(QStringLiteral("'%1' does not open with this database's key. "
                                           "Please Enter Its Password")
                                .arg(QFileInfo(path).fileName()));
            if (password.isEmpty())
                return std::nullopt;
            const QByteArray salt = data::KeyRing::fileSalt(path);
            if (salt.size() == data::KeyRing::SaltBytes) {
                ring.derive(password, salt);
                key = ring.token();
            }
            // A file keyed by the password as text (an earlier version's, or one set by the environment).
            if (!data::Merge::opensWith(path, key)) {
                key = password;
                if (!data::Merge::opensWith(path, key)) {
                    MsgBox(QStringLiteral("Incorrect Password"));
                    return std::nullopt;
                }
            }
        }
    }
    try {
        return data::Merge::mergeInto(database, Module1::DbPassword, path, key);
    } catch (const data::DbError& e) {
        if (e.kind() == data::DbError::Kind::ReadOnly) {
            Module1::ReadOnlyMode = true;
            MsgBox(data::ErrorText::ReadOnly);
        } else {
            MsgBox(QStringLiteral("Nothing was merged: ") + e.description(), vbOKOnly, vbExclamation);
        }
        return std::nullopt;
    }
}

void mergeWithFile(QWidget* parent) {
    if (Module1::ReadOnlyMode) {
        MsgBox(data::ErrorText::ReadOnly);
        return;
    }
    const QString path = FileDialog::openFileName(parent, QStringLiteral("Merge With Another File"),
                                                  QStringLiteral("Databases (*.mdb);;All files (*)"));
    if (path.isEmpty())
        return;
    if (const std::optional<data::MergeReport> report = mergeCopy(path))
        MsgBox(summary(*report), vbOKOnly, vbInformation);
}

} // namespace launcher
