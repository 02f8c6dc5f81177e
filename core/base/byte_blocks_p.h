#pragma once

#include <cstddef>
#include <memory>

namespace qxgpx {

// Bytes left as they are, for buffers that are written before they are read: no zero fill,
// whose page faults and stores a short run would pay for megabytes it never uses. (Not every
// standard library this builds with has make_unique_for_overwrite.)
inline std::unique_ptr<char[]> unfilledBytes(std::size_t size) {
    return std::unique_ptr<char[]>(new char[size]);
}

}  // namespace qxgpx
