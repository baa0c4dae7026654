// File steps of the whole-file routines: private new files, modes, flushed copies, atomic replacement.
// Failures throw DbError; a folder that may not be written reads as the read-only medium it usually is.
#pragma once

#include <QString>
#include <QtGlobal>

namespace data {

class FileOps {
public:
    // What the system says about a file: a write to it, or another file put in its place, changes it.
    struct Stamp {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stamp(const QString& path);

    // Creates an empty file only the owner can read and write (whatever the umask); it must not exist.
    static void createPrivate(const QString& path);
    // The permission bits of an existing file.
    static int mode(const QString& path);
    static void setMode(const QString& path, int mode);
    // Flushes a file, or a folder's entries, to the disk.
    static void sync(const QString& path);
    // Replaces `to` by `from` in one rename and flushes the folder, so the rename itself is on disk.
    static void renameOver(const QString& from, const QString& to);
    // renameOver, unless `to` is no longer the file it was when `was` was taken: another writer (a
    // sync engine's rename, a write in place) changed it meanwhile, and what it wrote must stay. Throws
    // DbError (Conflict) then, and `from` is left for the caller.
    static void renameOverIfUnchanged(const QString& from, const QString& to, const Stamp& was);
    static void removeIfExists(const QString& path);
    // Whether the file can be changed in place, its journal created beside it: asked of the system,
    // so that finding out writes nothing (a synced file must stay as it is while only read).
    static bool writable(const QString& path);
    // A complete, flushed copy under the target name, or none: an old target stays until the final
    // rename. The copy is private (owner only) whatever the source's mode: it holds the same secrets.
    static void copy(const QString& from, const QString& to);
};

} // namespace data
