/*
 * Makes up temporary file names and keeps the folder's current one in step with its note for a
 * fatal signal's handler.
 */
#include "core/files/target_folder_p.h"

#include "core/files/temporary_names_p.h"

#include <random>
#include <string>

namespace qxgpx {
namespace fs = std::filesystem;

unsigned nextTemporarySerial() {
    static thread_local std::random_device random;
    return static_cast<unsigned>(random() % 1000000);
}

fs::path temporaryFileName(unsigned serial) {
    // Unpadded: serial 1000042 gives .qxgpx-42.tmp.
    return fs::path(".qxgpx-" + std::to_string(serial % 1000000) + ".tmp");
}

PlaceResult TargetFolder::placed() {
    // With the name cleared, a later removeTemporary() returns without unlinking anything.
    forgetTemporaryName();
    return PlaceResult::Placed;
}

void TargetFolder::nameTemporaryAs(const fs::path& name) {
    temporaryName_ = name;
    // Dropped first, as temporaryNote_ holds only one note.
    qxgpx::forgetTemporaryName(temporaryNote_);
    temporaryNote_ = noteTemporaryName(descriptor_, name.string().c_str());
}

void TargetFolder::forgetTemporaryName() {
    qxgpx::forgetTemporaryName(temporaryNote_);
    temporaryNote_ = -1;
    temporaryName_.clear();
}

}  // namespace qxgpx
