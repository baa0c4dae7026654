// The template database, written once per test program and key and copied for each test: writing it
// keys a new file, which took most of a test's set-up.
#pragma once

#include "data/Template.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

inline void copyTemplate(const QString& path, const QString& password) {
    static QTemporaryDir dir;
    static QHash<QString, QString> made;
    if (!made.contains(password)) {
        const QString from = dir.filePath(QStringLiteral("template%1.mdb").arg(made.size()));
        data::Template::write(from, password);
        made.insert(password, from);
    }
    QFile::remove(path);
    QFile::copy(made.value(password), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}
