#pragma once

#include <QString>

namespace qxgpx {

// Returns the file name of a path without its folder and its last extension. Both "\" and
// "/" end a folder: "C:\gps\log.0128.csv" -> "log.0128", "/home/me/gps.logs/track" -> "track".
QString fName(const QString& path);

// Tells whether the path names an existing file that is not a folder, hidden or not; false
// when it cannot be looked up.
bool Exist(const QString& path);

}  // namespace qxgpx
