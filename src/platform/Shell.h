// The desktop's "open" operation: a web address, document or folder opens with its handler, a program
// starts.
#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>
#include <functional>

class QAbstractFileIconProvider;

namespace platform::shell {

// What the desktop does with a link.
struct Handling {
    enum class Kind {
        None,  // nothing here takes it (a path that is not there, a word that names no program)
        Open,  // url opens with the desktop's handler: a web address, a document (even of mode 755), a folder
        Start, // program (an ELF or "#!" file with the executable bit, or one found on PATH) starts
    };
    Kind kind = Kind::None;
    QUrl url;
    QString program;
};

// How target would be handled; looks at the files and PATH, starts nothing.
Handling resolve(const QString& target);

// Opens target as resolve() says; a program starts detached, without arguments or a shell. False
// when nothing took it.
bool open(const QString& target);

// The file, folder or program target names, as Open Link finds it (an existing path or file URL, or
// a bare program name on PATH), as an absolute path; empty when it names nothing that exists.
QString localTarget(const QString& target);

// The icon the desktop shows for target's file, folder or program (a bare program name by its
// theme icon when the desktop has one), from the given provider; null when target names nothing.
QIcon fileIcon(const QString& target, const QAbstractFileIconProvider& provider);

// Tests: the opener that runs instead of the desktop's (it gets each target); empty restores it.
using Opener = std::function<bool(const QString& target)>;
void setOpenerForTesting(Opener opener);

} // namespace platform::shell
