/*
 * Wraps POSIX calls for the whole-file routines and turns each failure into a DbError: a refused
 * write becomes the read-only kind, and a missing file becomes the missing kind. New files go
 * through openPrivate, which creates the file exclusively and forces owner-only bits. copy builds
 * a private temporary beside the target and finishes through renameOver, which flushes the folder
 * and reports the write to FileWrites. Stamp snapshots let renameOverIfUnchanged refuse a target
 * that has changed since the snapshot was taken.
 */
#include "data/FileOps.h"

#include "data/DbError.h"
#include "data/FileWrites.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {
namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// A write the folder refuses is the read-only case the windows know; anything else says what failed.
[[noreturn]] void writeFailed(const QString& what, const QString& path, int err) {
    // All three become the single read-only message, which names no path.
    if (err == EROFS || err == EACCES || err == EPERM)
        throw DbError(DbError::Kind::ReadOnly, ErrorText::ReadOnly);
    throw DbError(DbError::Kind::FileAccess, ErrorText::systemError(what, path, err));
}

[[noreturn]] void readFailed(const QString& path, int err) {
    if (err == ENOENT)
        throw DbError(DbError::Kind::MissingFile, ErrorText::couldNotFindFile(path));
    throw DbError(DbError::Kind::FileAccess,
                  ErrorText::systemError(QStringLiteral("Cannot open file"), path, err));
}

// Owns one descriptor and closes it when it leaves scope, so an early throw does not leak it; with
// copying deleted, two owners never close the same number.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now, so a failing close is seen.
    int close() {
        const int rc = ::close(fd_);
        // Marking it closed keeps the destructor from closing the descriptor a second time.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

int openPrivate(const QString& path) {
    const int fd =
        ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // O_EXCL makes an existing file fail here instead of being truncated; that case is a usage
        // error, not a file-access one.
        if (errno == EEXIST)
            throw DbError(DbError::Kind::Usage, ErrorText::DatabaseExists);
        writeFailed(QStringLiteral("Cannot create file"), path, errno);
    }
    // The umask may only take bits away; the owner must still be able to write it.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        // errno is saved before close and unlink, which may overwrite it.
        const int err = errno;
        ::close(fd);
        ::unlink(native(path).constData());
        writeFailed(QStringLiteral("Cannot create file"), path, err);
    }
    return fd;
}

} // namespace

void FileOps::createPrivate(const QString& path) {
    Fd fd(openPrivate(path));
    // An explicit close lets a deferred write error reach the caller; the half-made file is then
    // removed.
    if (fd.close() != 0) {
        const int err = errno;
        ::unlink(native(path).constData());
        writeFailed(QStringLiteral("Cannot create file"), path, err);
    }
}

int FileOps::mode(const QString& path) {
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        readFailed(path, errno);
    // Masks off the file-type bits and keeps the permission, set-id and sticky bits: st_mode
    // 0100600 gives 0600.
    return int(st.st_mode & 07777);
}

void FileOps::setMode(const QString& path, int mode) {
    if (::chmod(native(path).constData(), mode_t(mode)) != 0)
        writeFailed(QStringLiteral("Cannot set the mode of"), path, errno);
}

void FileOps::sync(const QString& path) {
    // Opening read-only works for folders as well, which renameOver relies on to flush directory
    // entries.
    Fd fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        readFailed(path, errno);
    if (::fsync(fd.get()) != 0)
        writeFailed(QStringLiteral("Cannot flush"), path, errno);
}

FileOps::Stamp FileOps::stamp(const QString& path) {
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return {};
    return {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void FileOps::renameOverIfUnchanged(const QString& from, const QString& to, const Stamp& was) {
    // Any differing field, including the file having appeared or vanished, counts as another
    // writer's change; from stays where it is.
    if (stamp(to) != was)
        throw DbError(DbError::Kind::Conflict, ErrorText::ChangedWhileRewritten);
    renameOver(from, to);
}

void FileOps::renameOver(const QString& from, const QString& to) {
    if (std::rename(native(from).constData(), native(to).constData()) != 0)
        writeFailed(QStringLiteral("Cannot rename to"), to, errno);
    // Flushing the parent folder makes the new directory entry durable, not only the file data.
    sync(QFileInfo(to).absolutePath());
    // Reported only after the rename and the flush succeeded.
    FileWrites::noted(to);
}

bool FileOps::writable(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // access() answers for the medium too (EROFS) and for whoever runs the program.
    return ::access(file.constData(), W_OK) == 0 && ::access(folder.constData(), W_OK | X_OK) == 0;
}

void FileOps::removeIfExists(const QString& path) {
    // A file that is already absent counts as removed.
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
        writeFailed(QStringLiteral("Cannot delete"), path, errno);
}

void FileOps::copy(const QString& from, const QString& to) {
    // The source is opened first, so a missing source fails before any temporary is made.
    Fd in(::open(native(from).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        readFailed(from, errno);
    const QString temp = to + QStringLiteral(".part");
    // openPrivate refuses an existing file, so a stale .part from an earlier run is removed first.
    removeIfExists(temp);
    try {
        Fd out(openPrivate(temp));
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw DbError(DbError::Kind::FileAccess,
                              ErrorText::systemError(QStringLiteral("Cannot read file"), from, errno));
            if (got == 0)
                break;
            // write may take fewer bytes than asked; the loop resumes at done until the whole
            // chunk is out.
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::write(out.get(), buffer + done, size_t(got - done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put < 0)
                    writeFailed(QStringLiteral("Cannot write file"), temp, errno);
                done += put;
            }
        }
        // The data is flushed before the rename, so the target name never points at a partial
        // copy; if fsync fails, close is skipped and the destructor closes.
        if (::fsync(out.get()) != 0 || out.close() != 0)
            writeFailed(QStringLiteral("Cannot write file"), temp, errno);
        renameOver(temp, to);
    } catch (...) {
        ::unlink(native(temp).constData());
        throw;
    }
}

} // namespace data
