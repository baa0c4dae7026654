// The desktop's "open" operation: a web address, document or folder opens with its handler.
#pragma once

#include <QString>
#include <functional>

namespace platform::shell {

// Opens target (a URL, or an existing file or folder) with the desktop's handler; false when
// nothing took it.
bool open(const QString& target);

// Tests: the opener that runs instead of the desktop's (it gets each target); empty restores it.
using Opener = std::function<bool(const QString& target)>;
void setOpenerForTesting(Opener opener);

} // namespace platform::shell
