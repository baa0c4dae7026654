// One SQLCipher handle and its statements; maps engine failures to the descriptions callers expect.
#pragma once

#include "data/DbError.h"
#include "data/Schema.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

// Vector code that ran before (the GUI's drawing, among others) can leave the upper halves of the AVX
// registers in use; SSE code (the engine's key derivation and page decryption, and ours) then runs
// markedly slower. Clears that state where the CPU has AVX; call before a long stretch of such work.
void clearUpperVectorState();

class SqliteDb {
public:
    enum class Mode { OpenExisting, Create };

    // An empty key opens (or creates) a plaintext file. Throws DbError.
    SqliteDb(const QString& path, const QString& key, Mode mode = Mode::OpenExisting);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    void exec(const QString& sql, bool writing = true);
    bool readOnly() const;
    int changes() const;
    // Whether a transaction is open on this handle.
    bool inTransaction() const;
    // Ends the open transaction, if any, undoing its writes; a failure is not reported (it runs while
    // another failure is on its way up).
    void rollbackQuietly();
    qint64 lastInsertRowid() const;
    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }

    // What became of the file this handle opened: still at its path, replaced there by another file
    // (sync engines and copies replace by rename), or gone from its path. Asks the system; writes nothing.
    enum class FileState { Same, Replaced, Missing };
    FileState fileState() const;

    // Throws the DbError that stands for the engine's result code rc.
    [[noreturn]] void fail(int rc, bool writing) const;

    // Runs create with the creation of TEMP triggers allowed, then lets the engine run the triggers
    // whose names start with prefix; a trigger or view of the file still runs nothing. Throws DbError.
    void allowOwnTriggers(const QByteArray& prefix, const std::function<void()>& create);

    // What the authorizer lets this handle do beyond the plain statements.
    struct Allowed {
        QByteArray triggerPrefix;
        bool creatingTriggers = false;
    };

private:
    // What went wrong opening the file: missing, refused by the system (naming why), or the engine's word.
    DbError openFailure(int rc) const;

    QString path_;
    sqlite3* db_ = nullptr;
    // The file opened, as the system names it: a file put in its place has another.
    quint64 device_ = 0;
    quint64 inode_ = 0;
    std::unique_ptr<Allowed> allowed_ = std::make_unique<Allowed>();
};

class Statement {
public:
    Statement(const SqliteDb& db, const QString& sql, bool writing);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int position, const QVariant& value); // position counts from 1
    // A file key as text: a password, or a KeyRing's token, which binds the ring's key itself.
    void bindKey(int position, const QString& key);
    bool step();  // true while a row is available
    void reset(); // ready to run again, with new bindings
    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i, ColumnType type) const;
    qint64 int64(int i) const;
    bool isNull(int i) const;
    // The column as UTF-8 and its length in bytes, valid until the next step; nullptr for Null.
    const char* text(int i, int* bytes) const;

private:
    const SqliteDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool writing_;
};

// Turns a value of any accepted kind into what the column stores; throws DbError when it does not fit.
QVariant coerceForColumn(const Column& column, const QVariant& value);

} // namespace data
