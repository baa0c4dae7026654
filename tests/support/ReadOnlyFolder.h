// A folder that really cannot be written, for tests: a read-only bind mount of it when running as
// root (root ignores permissions), otherwise the folder itself with its write permission taken away.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& source) : source_(source) {
        if (geteuid() == 0) {
            path_ = source + QStringLiteral("-ro");
            QDir().mkpath(path_);
            mounted_ =
                QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), QStringLiteral("-o"),
                                                            QStringLiteral("ro"), source, path_}) == 0;
            // Older mount binaries ignore ro on the first bind; remount to apply it.
            if (mounted_ && QFileInfo(path_).isWritable())
                QProcess::execute(QStringLiteral("mount"),
                                  {QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), path_});
            ok_ = mounted_ && !QFileInfo(path_).isWritable();
        } else {
            path_ = source;
            for (const QFileInfo& f : QDir(source).entryInfoList(QDir::Files))
                QFile::setPermissions(f.filePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            ok_ = QFile::setPermissions(source, QFile::ReadOwner | QFile::ExeOwner);
        }
    }
    ~ReadOnlyFolder() {
        if (mounted_) {
            if (QProcess::execute(QStringLiteral("umount"), {path_}) != 0)
                QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path_});
            QDir().rmdir(path_);
        } else {
            QFile::setPermissions(source_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    Q_DISABLE_COPY_MOVE(ReadOnlyFolder)

    bool ok() const { return ok_; }
    QString path() const { return path_; }
    QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }

private:
    QString source_;
    QString path_;
    bool mounted_ = false;
    bool ok_ = false;
};
