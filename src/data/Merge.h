// Merging a second copy of the database file (a sync engine's conflict copy, a copy from another
// machine) into the database, record by record, so that nothing either side wrote is lost.
#pragma once

#include <QString>

namespace data {

struct MergeReport {
    int added = 0;      // records of the other file the database did not have
    int changed = 0;    // records that took the other file's newer version
    int deleted = 0;    // records the other file deleted after the last change the database knows of
    int keptTwice = 0;  // records both changed: the other version kept as a record of its own
    bool wrote = false; // false: the files held the same, and the database was not written at all
};

class Merge {
public:
    // Merges the file at otherPath (key: a password or a KeyRing token) into the one at targetPath, in
    // one transaction: per record identity the newer version wins, a record changed on both sides is
    // kept twice (the other version under "<description> (changed elsewhere <time>)"), a deletion wins
    // only over the versions it saw, and the settings row takes the newer settings but keeps its own
    // version text and master password. Other connections may be open on the target. Writes nothing
    // when nothing differs. Throws DbError, with the target unchanged, for a missing, damaged or
    // foreign other file, a wrong key, or a file of a newer version of the program.
    static MergeReport mergeInto(const QString& targetPath, const QString& targetKey,
                                 const QString& otherPath, const QString& otherKey);

    // Whether the file opens with key and holds nothing the program refuses; reads nothing else.
    static bool opensWith(const QString& path, const QString& key);
};

} // namespace data
