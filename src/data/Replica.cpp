/*
 * Keeps this process's replica id, a 16-character lower-case hex text made from 8 random bytes,
 * which the program sets or id() makes on first read. idForFolder keeps one id per program folder
 * in a file under the user's data folder. It reads that file back when it holds a well-formed id,
 * and otherwise writes a new one through a temporary file and a rename.
 */
#include "data/Replica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

namespace data::Replica {
namespace {

constexpr int IdBytes = 8;

// A function-local static, so it is built on first use; it stays empty until setId or id() fills
// it.
QByteArray& current() {
    static QByteArray id;
    return id;
}

QByteArray randomId() {
    QByteArray bytes(IdBytes, '\0');
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return bytes.toHex();
}

// Only what randomId makes can pass: 8 bytes give 16 hex digits, in the lower case that toHex
// writes.
bool wellFormed(const QByteArray& id) {
    if (id.size() != IdBytes * 2)
        return false;
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

QByteArray readId(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 64 bytes are read, trimmed so that the newline written below drops off.
    const QByteArray id = f.read(64).trimmed();
    return wellFormed(id) ? id : QByteArray();
}

} // namespace

void setId(const QByteArray& id) {
    current() = id;
}

QByteArray id() {
    if (current().isEmpty())
        current() = randomId();
    return current();
}

QByteArray idForFolder(const QString& programFolder) {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/PelmoraExp");
    // The key is the first 16 hex digits of the SHA-256 of the cleaned path, so "a/b/" and "a/b"
    // share one file.
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(programFolder).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString path = folder + QStringLiteral("/replica-") + QString::fromLatin1(hash);
    if (const QByteArray kept = readId(path); !kept.isEmpty())
        return kept;
    // Owner-only access is set only when this call is the one that creates the folder.
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray id = randomId();
    // Written beside and renamed into place, so a second copy starting at once reads a whole id.
    const QByteArray temp = QFile::encodeName(path + QStringLiteral(".new"));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return id;
    const QByteArray line = id + '\n';
    const bool written =
        ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fsync(fd) == 0;
    ::close(fd);
    // On a failed write, fsync or rename, the temporary file is removed and the new id is still
    // returned without being kept, so a later call makes a different one.
    if (!written || ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temp.constData());
        return id;
    }
    return id;
}

} // namespace data::Replica
