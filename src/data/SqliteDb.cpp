#include "data/SqliteDb.h"

#include "data/DbError.h"
#include "data/FileWrites.h"
#include "data/KeyRing.h"
#include "data/SchemaCheck.h"

#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

namespace data {
namespace {

constexpr int BusyTimeoutMs = 5000;
constexpr qint64 CipherPageSize = 1024;

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

DbError cannotOpen(const QString& path, int err) {
    return DbError(DbError::Kind::FileAccess,
                   ErrorText::systemError(QStringLiteral("Cannot open file"), path, err));
}

// The engine is SQLCipher 3.4.1, built on SQLite 3.15.2 (2016): published memory faults of that
// version are reachable by SQL, and a file with the built-in key can be made by anyone. So every
// handle refuses what the program never does, and every file's schema is checked before a row is
// read (SchemaCheck). This version offers: SQLITE_DBCONFIG_ENABLE_TRIGGER, _ENABLE_FKEY,
// _ENABLE_FTS3_TOKENIZER (only the two-argument form; the one-argument form still hands out a
// pointer, hence the authorizer), _ENABLE_LOAD_EXTENSION, PRAGMA cell_size_check and the
// authorizer. A newer engine would add SQLITE_DBCONFIG_DEFENSIVE (3.26: no writable_schema, no
// direct writes to shadow tables), PRAGMA trusted_schema = OFF / SQLITE_DBCONFIG_TRUSTED_SCHEMA (3.31:
// functions in the schema only when innocuous) and SQLITE_DBCONFIG_ENABLE_VIEW (3.30).
// Memory: this version wipes only its own key buffers; the page cache (decrypted table pages) and the
// rows it builds go back through free() unwiped, and it has no setting to change that (a newer engine's
// PRAGMA cipher_memory_security). WipingFree.cpp zeroes every block freed in the process, theirs too.
int authorize(void* arg, int action, const char* a, const char* b, const char*, const char* inside) {
    const auto* allowed = static_cast<const SqliteDb::Allowed*>(arg);
    // Nothing runs inside a trigger or view of the file; our own TEMP triggers carry a name no file
    // can know in advance.
    if (inside &&
        (allowed->triggerPrefix.isEmpty() || !QByteArray(inside).startsWith(allowed->triggerPrefix)))
        return SQLITE_DENY;
    const auto oneOf = [](const char* name, std::initializer_list<const char*> allowed) {
        if (!name)
            return false;
        for (const char* n : allowed) {
            if (sqlite3_stricmp(name, n) == 0)
                return true;
        }
        return false;
    };
    switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_TRANSACTION:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_REINDEX: // a new index is filled under this name
    // Working tables of the merge: in memory, gone with the handle.
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
        return SQLITE_OK;
    case SQLITE_CREATE_TEMP_TRIGGER:
        return allowed->creatingTriggers ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_PRAGMA:
        return oneOf(a, {"table_info", "index_list", "cell_size_check", "integrity_check"}) ? SQLITE_OK
                                                                                            : SQLITE_DENY;
    case SQLITE_FUNCTION:
        // What our statements and the compaction's export call; fts3_tokenizer, load_extension and
        // the rest stay out. Ours (Tracking) exist only where they were registered.
        if (b && QByteArray(b).startsWith("pelmora_"))
            return SQLITE_OK;
        return oneOf(b, {"count", "length", "substr", "quote", "like", "sqlcipher_export", "max", "min",
                         "ifnull", "coalesce"})
                   ? SQLITE_OK
                   : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

void harden(sqlite3* db, SqliteDb::Allowed* allowed) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Checks each cell's size against its page as it is read: damaged pages fail instead of overrunning.
    sqlite3_exec(db, "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(db, authorize, allowed);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) void zeroUpper() {
    __builtin_ia32_vzeroupper();
}
#endif

} // namespace

void clearUpperVectorState() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx"))
        zeroUpper();
#endif
}

SqliteDb::SqliteDb(const QString& path, const QString& key, Mode mode) : path_(path) {
    if (mode == Mode::OpenExisting) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                throw DbError(DbError::Kind::MissingFile, ErrorText::couldNotFindFile(path));
            throw cannotOpen(path, errno);
        }
        if (S_ISDIR(st.st_mode))
            throw DbError(DbError::Kind::MissingFile, ErrorText::couldNotFindFile(path));
        // An empty or truncated file is never a database of ours (SQLCipher would treat it as new).
        if (st.st_size == 0 || (!key.isEmpty() && st.st_size % CipherPageSize != 0))
            throw DbError(DbError::Kind::Damaged, ErrorText::unrecognizedFormat(path));
    }
    // CREATE also for existing files (checked above): attached databases inherit these flags, and
    // compaction attaches a destination that does not exist yet.
    // Each handle belongs to one window on the one thread, so the engine's own locking is not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(utf8(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const bool creating = mode == Mode::Create;
        const DbError failure = openFailure(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        if (creating && (rc == SQLITE_CANTOPEN || rc == SQLITE_READONLY))
            throw DbError(DbError::Kind::ReadOnly, ErrorText::ReadOnly);
        throw failure;
    }
    sqlite3_busy_timeout(db_, BusyTimeoutMs);
    harden(db_, allowed_.get());
    if (const KeyRing* ring = KeyRing::find(key)) {
        try {
            ring->keyHandle(db_);
        } catch (...) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw;
        }
    } else if (!key.isEmpty()) {
        const QByteArray k = utf8(key);
        sqlite3_key(db_, k.constData(), k.size());
    }
    // The key is only derived and checked when the first page is read: here, reading the schema.
    clearUpperVectorState();
    const QString foreign = SchemaCheck::problem(db_, &rc);
    if (rc == SQLITE_OK && !foreign.isEmpty()) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DbError(DbError::Kind::Damaged, ErrorText::foreignSchema(path, foreign));
    }
    if (rc != SQLITE_OK) {
        const int code = rc;
        const DbError failure = openFailure(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        if (code == SQLITE_NOTADB && !key.isEmpty())
            throw DbError(DbError::Kind::WrongPassword, ErrorText::NotValidPassword);
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            throw DbError(DbError::Kind::Damaged, ErrorText::unrecognizedFormat(path));
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            throw DbError(DbError::Kind::Engine, ErrorText::Locked);
        throw failure;
    }
    // The engine holds the file open from here on: this is the file it reads and writes.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        device_ = quint64(st.st_dev);
        inode_ = quint64(st.st_ino);
    }
}

SqliteDb::FileState SqliteDb::fileState() const {
    struct stat st;
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Same;
    return quint64(st.st_dev) == device_ && quint64(st.st_ino) == inode_ ? FileState::Same
                                                                         : FileState::Replaced;
}

DbError SqliteDb::openFailure(int rc) const {
    // The system's error number is only recorded for these two.
    const int primary = rc & 0xff;
    const int err = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ? sqlite3_system_errno(db_) : 0;
    if (err == ENOENT)
        return DbError(DbError::Kind::MissingFile, ErrorText::couldNotFindFile(path_));
    if (err != 0)
        return cannotOpen(path_, err);
    return DbError(
        DbError::Kind::Engine,
        QStringLiteral("Cannot open file '%1': %2.").arg(path_, QString::fromUtf8(sqlite3_errstr(rc))));
}

SqliteDb::~SqliteDb() {
    sqlite3_close_v2(db_);
}

void SqliteDb::exec(const QString& sql, bool writing) {
    const int rc = sqlite3_exec(db_, utf8(sql).constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, writing);
    if (writing && !inTransaction())
        FileWrites::noted(path_);
}

void SqliteDb::allowOwnTriggers(const QByteArray& prefix, const std::function<void()>& create) {
    allowed_->creatingTriggers = true;
    try {
        create();
    } catch (...) {
        allowed_->creatingTriggers = false;
        throw;
    }
    allowed_->creatingTriggers = false;
    allowed_->triggerPrefix = prefix;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
}

bool SqliteDb::readOnly() const {
    return sqlite3_db_readonly(db_, "main") == 1;
}

bool SqliteDb::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

void SqliteDb::rollbackQuietly() {
    if (inTransaction())
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

int SqliteDb::changes() const {
    return sqlite3_changes(db_);
}
qint64 SqliteDb::lastInsertRowid() const {
    return sqlite3_last_insert_rowid(db_);
}

void SqliteDb::fail(int rc, bool writing) const {
    const int primary = rc & 0xff;
    const int extended = sqlite3_extended_errcode(db_);
    // The engine's own finding that the file it writes was moved or deleted: a replacement, not a
    // read-only medium.
    if (extended == SQLITE_READONLY_DBMOVED)
        throw DbError(DbError::Kind::Replaced, ErrorText::FileReplaced);
    if (primary == SQLITE_READONLY || (writing && primary == SQLITE_CANTOPEN) ||
        (writing && primary == SQLITE_IOERR && readOnly()))
        throw DbError(DbError::Kind::ReadOnly, ErrorText::ReadOnly);
    if (extended == SQLITE_CONSTRAINT_CHECK)
        throw DbError(DbError::Kind::TooLong, ErrorText::FieldTooSmall);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw DbError(DbError::Kind::Engine, ErrorText::Locked);
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        throw DbError(DbError::Kind::Damaged, ErrorText::unrecognizedFormat(path_));
    throw DbError(DbError::Kind::Engine, QString::fromUtf8(sqlite3_errmsg(db_)));
}

Statement::Statement(const SqliteDb& db, const QString& sql, bool writing) : db_(db), writing_(writing) {
    const QByteArray text = utf8(sql);
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc, writing);
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::bindKey(int position, const QString& key) {
    int rc = SQLITE_OK;
    if (const KeyRing* ring = KeyRing::find(key)) {
        int length = 0;
        const char* text = ring->keyText(&length);
        // The ring outlives the statement: the engine reads the key where it lies, no copy is made.
        rc = sqlite3_bind_text(stmt_, position, text, length, SQLITE_STATIC);
    } else {
        const QByteArray text = utf8(key);
        rc = sqlite3_bind_text(stmt_, position, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        db_.fail(rc, writing_);
}

void Statement::bind(int position, const QVariant& value) {
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt_, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt_, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt_, position, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(stmt_, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(stmt_, position, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            const QByteArray text = utf8(value.toDateTime().toString(Qt::ISODate));
            rc = sqlite3_bind_text64(stmt_, position, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        default: {
            const QByteArray text = utf8(value.toString());
            rc = sqlite3_bind_text64(stmt_, position, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        db_.fail(rc, writing_);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        if (writing_ && !db_.inTransaction())
            FileWrites::noted(db_.path());
        return false;
    }
    db_.fail(rc, writing_);
}

void Statement::reset() {
    sqlite3_reset(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int i) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

qint64 Statement::int64(int i) const {
    return sqlite3_column_int64(stmt_, i);
}

bool Statement::isNull(int i) const {
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}

const char* Statement::text(int i, int* bytes) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    *bytes = text ? sqlite3_column_bytes(stmt_, i) : 0;
    return text;
}

QVariant Statement::value(int i, ColumnType type) const {
    if (type == ColumnType::Text || type == ColumnType::Memo) {
        // The common case, with one call less: a Null column has no text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        if (!text)
            return {};
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, i));
    }
    const int storage = sqlite3_column_type(stmt_, i);
    if (storage == SQLITE_NULL)
        return {};
    switch (type) {
    case ColumnType::AutoNumber:
    case ColumnType::Long:
        return int(sqlite3_column_int64(stmt_, i));
    case ColumnType::YesNo:
        return sqlite3_column_int64(stmt_, i) != 0;
    case ColumnType::Ole: {
        const void* blob = sqlite3_column_blob(stmt_, i);
        return QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(stmt_, i));
    }
    case ColumnType::DateTime:
        if (storage == SQLITE_TEXT)
            return QDateTime::fromString(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                  sqlite3_column_bytes(stmt_, i)),
                Qt::ISODate);
        return sqlite3_column_double(stmt_, i);
    case ColumnType::Text:
    case ColumnType::Memo:
        break;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, i));
}

QVariant coerceForColumn(const Column& column, const QVariant& value) {
    if (value.isNull())
        return {};
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
        const QString text = value.toString();
        if (column.type == ColumnType::Text && text.size() > column.size)
            throw DbError(DbError::Kind::TooLong, ErrorText::FieldTooSmall);
        return text;
    }
    case ColumnType::AutoNumber:
    case ColumnType::Long: {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? -1 : 0;
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            throw DbError(DbError::Kind::Usage, ErrorText::OutOfRange);
        return int(n);
    }
    case ColumnType::YesNo: {
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                s.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0)
                return true;
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
                s.compare(QLatin1String("No"), Qt::CaseInsensitive) == 0)
                return false;
            bool ok = false;
            const double n = s.toDouble(&ok);
            if (!ok)
                throw DbError(DbError::Kind::Usage, ErrorText::OutOfRange);
            return n != 0;
        }
        return value.toBool();
    }
    case ColumnType::DateTime:
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::Double)
            return value;
        if (const QDateTime dt = QDateTime::fromString(value.toString(), Qt::ISODate); dt.isValid())
            return dt;
        throw DbError(DbError::Kind::Usage, ErrorText::OutOfRange);
    case ColumnType::Ole:
        return value.toByteArray();
    }
    return value;
}

} // namespace data
