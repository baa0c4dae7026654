/*
 * Writes every record of the Notes table as CSV, header first, into a new file beside the target,
 * which is then renamed over it. All rows are read from the database and built in memory before
 * any file is created, so a database error never leaves a partial file behind. A symbolic link at
 * the target is refused before anything else happens.
 */
#include "transfer/Exporter.h"

#include "data/SqliteDb.h"
#include "transfer/CsvReader.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace transfer {
namespace {

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    // write may take fewer bytes than it was given, so the loop continues from where it stopped; a
    // call interrupted by a signal is retried.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

QString systemText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

QString exportHeader() {
    // These are the Chromium CSV columns followed by the program's own note and category columns.
    // An export therefore matches the Chromium CSV format on import and keeps its categories.
    return QStringLiteral("name,url,username,password,note,category,subcategory");
}

bool exportCsv(data::SqliteDb& db, const QString& path, int* count, QString* error) {
    *count = 0;
    const QByteArray target = QFile::encodeName(path);
    struct stat st;
    // lstat does not follow a link; when nothing exists at the path yet, the check passes.
    if (::lstat(target.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        *error = QStringLiteral("'%1' is a symbolic link: choose the file itself.").arg(path);
        return false;
    }

    QByteArray out = exportHeader().toUtf8() + "\r\n";
    data::Statement select(db,
                           QStringLiteral("SELECT \"Description\", \"Link\", \"UserID\", \"Pwd\", \"Note\", "
                                          "\"Category\", \"SubCategory\" FROM \"Notes\" ORDER BY \"ID\""),
                           false);
    while (select.step()) {
        QStringList fields;
        // The seven columns are read in header order and each is quoted by csvField; every line
        // ends with CRLF.
        for (int i = 0; i < 7; ++i)
            fields.append(csvField(select.value(i, data::ColumnType::Memo).toString()));
        out += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
        // *count counts the rows read, so it is already set when writing fails afterwards.
        ++*count;
    }

    // A new file of our own beside the target: O_EXCL never opens what someone else put there.
    const QString dir = QFileInfo(path).absolutePath();
    QByteArray temp;
    int fd = -1;
    // Up to 20 random names are tried. Only a name that is already taken leads to another try; any
    // other error ends the loop.
    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
        temp = QFile::encodeName(dir +
                                 QStringLiteral("/.export-%1.tmp")
                                     .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = QStringLiteral("Cannot create a file in '%1': %2").arg(dir, systemText(errno));
        return false;
    }
    // The mode given to open is narrowed by the umask only; make sure of 0600 before writing.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, out) && ::fsync(fd) == 0;
    // errno is saved at once because close may change it. A close error counts only if every
    // earlier step succeeded, so the first error is the one reported.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // rename within one directory replaces the target in a single step, so a reader sees either
    // the old file or the complete new one.
    if (ok && ::rename(temp.constData(), target.constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        *error = QStringLiteral("Cannot write '%1': %2").arg(path, systemText(err));
        return false;
    }
    return true;
}

} // namespace transfer
