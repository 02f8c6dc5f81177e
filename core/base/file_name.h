#pragma once

#include <string>

namespace qxgpx {

// Returns the file name of a path without its folder and its last extension. Both "\" and
// "/" end a folder: "C:\gps\log.0128.csv" -> "log.0128", "/home/me/gps.logs/track" -> "track".
std::string fName(const std::string& path);

}  // namespace qxgpx
