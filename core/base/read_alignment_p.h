#pragma once

#include <cstddef>
#include <cstdint>

namespace qxgpx {

// Some processors copy a file's bytes into memory several times slower when the memory's
// address and the file offset differ in their low bits (by 16 of 32, say) than when they agree.
// Memory that a source is read into directly is placed so that they agree.
constexpr std::size_t kReadAlignment = 64;

// Returns the first address from `memory` on whose low bits are those of `offset`: at most
// kReadAlignment - 1 bytes on.
inline char* placeForOffset(char* memory, std::uint64_t offset) {
    const auto address = reinterpret_cast<std::uintptr_t>(memory);
    return memory + ((offset - address) & (kReadAlignment - 1));
}

}  // namespace qxgpx
