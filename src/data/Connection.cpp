/*
 * Parses and builds the connection strings the windows use, and opens each one as a tracked SQLite
 * handle. A Connection keeps its handle, path and key in a shared Shared record. ensureCurrent
 * compares that handle with the file on disk and reopens it when the file was replaced or the
 * medium came back. mediumCameBack raises a process-wide generation, so every Shared opened under
 * an older number reopens on its next check.
 */
#include "data/Connection.h"

#include "data/DbError.h"
#include "data/SqliteDb.h"
#include "data/Tracking.h"

#include <QStringList>
#include <QThread>

namespace data {
namespace {

// Keys we understand; a ";" only ends a value when one of these follows it, so a path may hold ";".
const QStringList& knownKeys() {
    static const QStringList keys = {
        QStringLiteral("Provider"),
        QStringLiteral("Data Source"),
        QStringLiteral("Persist Security Info"),
        QStringLiteral("Jet OLEDB:Database Password"),
        QStringLiteral("User ID"),
        QStringLiteral("Password"),
        QStringLiteral("Mode"),
    };
    return keys;
}

// Returns the length of a known key plus its '=' when one starts at pos, matched without case,
// else -1; key receives the listed spelling, so later comparisons can be exact.
qsizetype keyAt(const QString& text, qsizetype pos, QString* key) {
    for (const QString& k : knownKeys()) {
        if (QStringView(text).mid(pos).startsWith(QString(k + QLatin1Char('=')), Qt::CaseInsensitive)) {
            *key = k;
            return k.size() + 1;
        }
    }
    return -1;
}

// Counts mediumCameBack calls in this process; each Shared records the count it opened under.
int& mediumGeneration() {
    static int generation = 0;
    return generation;
}

// How long a file replaced by delete-then-rename may be missing before a write says it is gone.
constexpr int MissingWaitMs = 2000;
// So a missing file is checked at most 40 times, every 50 ms, before a write reports it gone.
constexpr int MissingPollMs = 50;

// A window's handle on the file: every write through it keeps the record identities, change times and
// deletions up to date for merging copies of the file.
std::unique_ptr<SqliteDb> openTracked(const QString& path, const QString& key) {
    auto db = std::make_unique<SqliteDb>(path, key);
    Tracking::install(*db);
    return db;
}

} // namespace

ConnectionString ConnectionString::parse(const QString& text) {
    ConnectionString cs;
    qsizetype pos = 0;
    bool haveSource = false;
    while (pos < text.size()) {
        QString key;
        const qsizetype keyLen = keyAt(text, pos, &key);
        if (keyLen < 0) {
            // Unknown key: skip to the next ";".
            const qsizetype next = text.indexOf(QLatin1Char(';'), pos);
            if (next < 0)
                break;
            pos = next + 1;
            continue;
        }
        QString value;
        qsizetype stop = 0;
        const qsizetype start = pos + keyLen;
        if (start < text.size() && (text[start] == QLatin1Char('"') || text[start] == QLatin1Char('\''))) {
            // A quoted value holds anything; its quote character is doubled inside.
            const QChar quote = text[start];
            qsizetype i = start + 1;
            for (;; ++i) {
                if (i >= text.size())
                    throw DbError(
                        DbError::Kind::Usage,
                        QStringLiteral("The connection string has a value without its closing quote."));
                if (text[i] != quote) {
                    value.append(text[i]);
                } else if (i + 1 < text.size() && text[i + 1] == quote) {
                    value.append(quote);
                    ++i;
                } else {
                    break;
                }
            }
            // Anything between the closing quote and the next ';' is ignored.
            stop = text.indexOf(QLatin1Char(';'), i + 1);
            if (stop < 0)
                stop = text.size();
        } else {
            qsizetype end = start;
            QString unused;
            for (;;) {
                end = text.indexOf(QLatin1Char(';'), end);
                // A ';' ends the value only when a known key follows it or it is the last
                // character: Data Source=/a;b/x.mdb;Password=k gives /a;b/x.mdb, because b/x.mdb
                // starts no key.
                if (end < 0 || keyAt(text, end + 1, &unused) >= 0 || end + 1 == text.size())
                    break;
                ++end;
            }
            stop = end < 0 ? text.size() : end;
            value = text.mid(start, stop - start);
        }
        // Only these three keys are kept; Persist Security Info, User ID, Password and Mode are
        // read past and dropped.
        if (key == QLatin1String("Provider")) {
            cs.provider = value;
        } else if (key == QLatin1String("Data Source")) {
            cs.dataSource = value;
            haveSource = true;
        } else if (key == QLatin1String("Jet OLEDB:Database Password")) {
            cs.password = value;
        }
        pos = stop + 1;
    }
    // Empty text, or a string with no Data Source or an empty one, cannot name a file.
    if (!haveSource || cs.dataSource.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("The connection string names no Data Source."));
    return cs;
}

QString ConnectionString::value(const QString& text) {
    // A value is quoted only when it holds ';' or begins with a quote, and each '"' inside is
    // doubled: a;b becomes "a;b".
    if (!text.contains(QLatin1Char(';')) && !text.startsWith(QLatin1Char('"')) &&
        !text.startsWith(QLatin1Char('\'')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString ConnectionString::build(const QString& path, const QString& password) {
    // A folder named with ";" could otherwise end the path early and name another file.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + value(path) +
           QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") + value(password);
}

Connection::Connection() = default;
Connection::~Connection() {
    Close();
}

void Connection::Open(const QString& connectionString, const QString&, const QString&, int) {
    if (State() == adStateOpen)
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("Operation is not allowed when the object is open."));
    // Parsing and opening both come before shared_ is set, so a throw leaves the connection
    // closed.
    const ConnectionString cs = ConnectionString::parse(connectionString);
    auto shared = std::make_shared<Shared>();
    shared->db = openTracked(cs.dataSource, cs.password);
    shared->path = cs.dataSource;
    shared->key = cs.password;
    // The generation at opening time; ensureCurrent reopens once the counter has moved past it.
    shared->generation = mediumGeneration();
    shared_ = std::move(shared);
    dataSource_ = cs.dataSource;
}

int Connection::State() const {
    return shared_ && shared_->db ? adStateOpen : adStateClosed;
}

void Connection::Close() {
    // The handle is dropped through the shared record, so any other holder of the same Shared
    // finds it closed too.
    if (shared_)
        shared_->db.reset();
    shared_.reset();
}

void Connection::Shared::ensureCurrent() {
    // Within a transaction the file is locked and the handle's work half done: it stays.
    if (!db || db->inTransaction())
        return;
    SqliteDb::FileState state = db->fileState();
    // Polling stops as soon as the file is back, whether the same or another.
    for (int waited = 0; state == SqliteDb::FileState::Missing && waited < MissingWaitMs;
         waited += MissingPollMs) {
        QThread::msleep(MissingPollMs);
        state = db->fileState();
    }
    // Same file and no medium return since opening: the handle is kept.
    if (state == SqliteDb::FileState::Same && generation == mediumGeneration())
        return;
    if (state == SqliteDb::FileState::Missing)
        throw DbError(DbError::Kind::MissingFile, ErrorText::couldNotFindFile(path));
    std::unique_ptr<SqliteDb> successor;
    try {
        successor = openTracked(path, key);
    } catch (const DbError& e) {
        // A file that opens but refuses the stored key is reported as replaced, not as a wrong
        // password.
        if (e.kind() == DbError::Kind::WrongPassword)
            throw DbError(DbError::Kind::Replaced, ErrorText::ReplacedWithOtherKey);
        throw;
    }
    // Handle and generation change only after a reopen succeeds, so a failure keeps the old handle
    // and the next call tries again.
    db = std::move(successor);
    generation = mediumGeneration();
}

void Connection::mediumCameBack() {
    ++mediumGeneration();
}

} // namespace data
