// The notes of temporary names on Windows (see core/files/temporary_names_p.h): the console's
// events end a run by its stop, and no fault of the program is caught, so nothing is noted.
#include "core/files/temporary_files.h"
#include "core/files/temporary_names_p.h"

namespace qxgpx {

int noteTemporaryName(int, const char*, const char*) { return -1; }

void forgetTemporaryName(int) {}

void removeTemporaryFilesAtOnce() noexcept {}

}  // namespace qxgpx
