// Whole-file maintenance: compacting into a new file and opening a database for the version update.
#pragma once

#include "data/Database.h"

#include <QString>
#include <memory>

namespace data {

class DBEngine {
public:
    enum { dbEncrypt = 2 };

    // Writes a compacted copy of source to destination, which must not exist; the copy is private
    // (owner only), whatever the source's mode: it holds the same secrets. A locale carries the password as
    // ";pwd=<password>"; ";pwd=" or an empty locale means none. Throws DbError; on failure no
    // destination file is left behind.
    static void CompactDatabase(const QString& source, const QString& destination,
                                const QString& destinationLocale = {}, int options = 0,
                                const QString& sourceLocale = {});
    // Opens a database with its key (none: a file without one). Throws DbError.
    static std::unique_ptr<Database> OpenDatabase(const QString& path, const QString& key = {});

    static QString passwordFromLocale(const QString& locale);
};

} // namespace data
