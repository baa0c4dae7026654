// The desktop's "open" operation: a web address, document or folder opens with its handler.
#pragma once

#include <QIcon>
#include <QString>
#include <functional>

class QAbstractFileIconProvider;

namespace platform::shell {

// Opens target (a URL, or an existing file or folder) with the desktop's handler; false when
// nothing took it.
bool open(const QString& target);

// The file, folder or program target names, as an absolute path: an existing path (or file URL) as
// it is, a bare program name as found on PATH; empty when it names nothing that exists.
QString localTarget(const QString& target);

// The icon the desktop shows for target's file, folder or program (a bare program name by its
// theme icon when the desktop has one), from the given provider; null when target names nothing.
QIcon fileIcon(const QString& target, const QAbstractFileIconProvider& provider);

// Tests: the opener that runs instead of the desktop's (it gets each target); empty restores it.
using Opener = std::function<bool(const QString& target)>;
void setOpenerForTesting(Opener opener);

} // namespace platform::shell
