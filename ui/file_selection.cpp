#include "ui/file_selection.h"

#include "window/file_choice.h"

namespace qxgpx {

QString fName(const QString& path) { return QString::fromStdString(fName(path.toStdString())); }

bool Exist(const QString& path) { return Exist(path.toStdString()); }

}  // namespace qxgpx
