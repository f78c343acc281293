// The XDG user folders ("user-dirs.dirs"): the desktop and the others by
// their key, as the desktop session names them.
#pragma once

#include <QString>

namespace platform {

// The folder of a key such as "DESKTOP" from $XDG_CONFIG_HOME/user-dirs.dirs
// (else ~/.config/user-dirs.dirs): a "$HOME/..." value or an absolute path;
// empty when the file or the key is missing or the value is neither.
QString XdgUserDir(const QString& key);

} // namespace platform
