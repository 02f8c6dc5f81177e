#include "core/target_folder_p.h"

#include <random>
#include <string>

namespace qxgpx {
namespace fs = std::filesystem;

unsigned nextTemporarySerial() {
    static thread_local std::random_device random;
    return static_cast<unsigned>(random() % 1000000);
}

fs::path temporaryFileName(unsigned serial) {
    return fs::path(".qxgpx-" + std::to_string(serial % 1000000) + ".tmp");
}

PlaceResult TargetFolder::placed() {
    temporaryName_.clear();
    return PlaceResult::Placed;
}

}  // namespace qxgpx
