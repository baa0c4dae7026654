// Watches the database file for writes by others (a sync engine, the same file open on another
// machine, a copy put in its place) and brings the program in step: the windows show the new
// contents, and a file the key in use does not open locks the program and asks for its password.
#pragma once

#include "data/FileOps.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class DatabaseWatch : public QObject {
    Q_OBJECT

public:
    // Watches path (and its folder: sync engines replace a file by renaming another over it). Our own
    // writes are told apart through data::FileWrites; one watch at a time.
    explicit DatabaseWatch(const QString& path, QObject* parent = nullptr);
    ~DatabaseWatch() override;

    using Stamp = data::FileOps::Stamp;

Q_SIGNALS:
    // After the windows were brought in step with a file changed elsewhere.
    void reloaded(bool replaced);
    // The file has been missing from its folder for a while (a stick pulled out, a network folder
    // gone), and when it is back.
    void gone();
    void back();

private:
    void changeSeen();
    void look();
    // The file at the path opens with the key in use, or with the built-in one (the password removed
    // elsewhere: the key follows). False when it needs a password; throws DbError while it cannot be
    // read yet (a copy still being written).
    bool opensWithAKeyWeHave();
    void lockForItsPassword();
    void rewatch();
    // Conflict copies beside the file: merged after one question (once agreed, later ones without
    // asking again), then moved aside; a copy that cannot be merged is left where it is.
    void mergeConflictCopies();
    void reloadViews();

    QString path_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    Stamp known_;
    int unreadableLooks_ = 0;
    qint64 missingSinceMs_ = -1;
    bool goneSaid_ = false;
    bool mergingCopies_ = false;
    bool copiesAgreed_ = false;
    QStringList copiesPassedOver_; // declined, or failed: not asked about again in this run
};
