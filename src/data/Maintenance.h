// Whole-file routines on the database in the program folder: compaction in place and the rebuild
// of an older file on the current template. Every connection must be closed first.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace data {

class Maintenance {
public:
    static inline const QString DatabaseFile = QStringLiteral("Pelmora.mdb");
    static inline const QString Compacted = QStringLiteral("PelmoraC.mdb");
    static inline const QString Backup = QStringLiteral("PelmoraWas.mdb");
    static inline const QString OldData = QStringLiteral("ppbrvyg.crv");
    static inline const QString NewData = QStringLiteral("psnk485.crv");
    static inline const QString Rebuilt = QStringLiteral("PelmoraR.mdb");
    static inline const QString Rekeyed = QStringLiteral("PelmoraK.mdb");

    // What a start does to the folder before it opens anything: removes what an interrupted update
    // left behind, and takes from the database and its backup whatever group and others may do.
    // Failures are passed over (a read-only medium, another user's file).
    static void tidyFolder(const QString& folder);

    // Removes a PelmoraC.mdb that a compaction cut short (a crash, a power cut) left beside the database,
    // where it would fail every later compaction: only when Pelmora.mdb opens with key and passes the
    // engine's integrity check, so the copy is never the only one. True when it was removed.
    static bool dropInterruptedCompaction(const QString& folder, const QString& key);

    // Copies Pelmora.mdb, as it is, to PelmoraWas.mdb (private, complete or not at all). Throws DbError.
    static void takeBackup(const QString& folder);
    enum class BackupStep { Take, AlreadyTaken };

    // Compacts Pelmora.mdb into PelmoraC.mdb (same password, encrypted) and puts the copy in place
    // with one atomic rename once it is on disk. A PelmoraC.mdb already there fails the compaction
    // and leaves both files alone. Throws DbError; Pelmora.mdb always holds the data.
    static void compactInPlace(const QString& folder, const QString& password);

    // Writes Pelmora.mdb anew under newKey into PelmoraK.mdb, sets the master password column
    // (Options2 of the first Options row) there to password (a null QVariant: none), flushes it and
    // puts it in place with one atomic rename, keeping the file's mode. Keys are passwords or KeyRing
    // tokens. Until the rename Pelmora.mdb is untouched under oldKey; afterwards it holds every row
    // under newKey. Throws DbError.
    static void rekeyInPlace(const QString& folder, const QString& oldKey, const QString& newKey,
                             const QVariant& password);

    // Rebuilds Pelmora.mdb on the current template with the rows of every table of the old file.
    // The backup PelmoraWas.mdb is written first (unless the caller took it). Every file on the way
    // has the database's key and is private. Any failed step, a table that cannot be copied
    // included, is reported and stops the rebuild with Pelmora.mdb as it was. Returns true when
    // Pelmora.mdb holds the rebuilt database.
    static bool rebuildOnTemplate(const QString& folder, const QString& password,
                                  const std::function<void(const QString&)>& report,
                                  BackupStep backup = BackupStep::Take);

    // Deletes every row of every table of a database with that key; a failing table is skipped.
    static void emptyTables(const QString& path, const QString& key);
};

} // namespace data
