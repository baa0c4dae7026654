// The database a first start (or a version update) begins from: the full schema and its sample rows.
#pragma once

#include <QString>

namespace data {

class Template {
public:
    // The version text the template carries in Options1 of its first row.
    static QString version();
    // Creates the template database at path (replacing a file there) with mode 0600, keyed with
    // password; an empty password writes a plaintext file. Throws DbError.
    static void write(const QString& path, const QString& password);
};

} // namespace data
