// The About window in a temporary program folder, with the desktop's "open" recorded.
#pragma once

#include "app/Module1.h"
#include "platform/Shell.h"
#include "platform/Twips.h"
#include "windows/about/Form38.h"
#include "windows/common/Forms.h"

#include <QByteArray>
#include <QFile>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>

// One per test, on the stack: the constructor points the program folder, the cache variable, the
// twip scale and the desktop opener at test values, and the destructor puts them back; both drop
// all loaded forms.
class AboutFolder {
public:
    AboutFolder() {
        forms::dropAll();
        Module1::AppPath = programDir.path();
        // Kept so the destructor can put the variable back after the test.
        savedCache_ = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cacheDir.path().toUtf8());
        platform::twips::setPerPixelForTesting(15);
        // The opener records each target and reports success, so a click counts as opened without
        // a desktop.
        platform::shell::setOpenerForTesting([this](const QString& target) {
            opened.append(target);
            return true;
        });
    }
    ~AboutFolder() {
        forms::dropAll();
        platform::shell::setOpenerForTesting({});
        platform::twips::setPerPixelForTesting(0);
        qputenv("XDG_CACHE_HOME", savedCache_);
    }
    Q_DISABLE_COPY_MOVE(AboutFolder)

    QString file(const QString& name) const { return programDir.filePath(name); }
    // Returns empty bytes when the file cannot be opened, so a missing file never equals a page's
    // bytes.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }

    QTemporaryDir programDir;
    QTemporaryDir cacheDir;
    QStringList opened;

private:
    QByteArray savedCache_;
};
