// The notes of temporary names on POSIX systems (see core/files/temporary_names_p.h).
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "core/files/temporary_files.h"
#include "core/files/temporary_names_p.h"

namespace qxgpx {
namespace {

// Runs side by side, each with a target and a report, each named and kept aside.
constexpr int kNotes = 256;
constexpr std::size_t kNameRoom = 256;  // a name of a folder entry and its end

enum NoteState : int { kFree, kWriting, kNoted };

struct Note {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[kNameRoom] = {};
    char restoreTo[kNameRoom] = {};  // empty: the name is removed
};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

Note notes[kNotes];

bool copyName(char (&to)[kNameRoom], const char* from) {
    const std::size_t size = std::strlen(from);
    if (size >= kNameRoom) return false;
    std::memcpy(to, from, size + 1);
    return true;
}

}  // namespace

int noteTemporaryName(int folder, const char* name, const char* restoreTo) {
    for (int i = 0; i < kNotes; ++i) {
        int expected = kFree;
        if (!notes[i].state.compare_exchange_strong(expected, kWriting)) continue;
        Note& note = notes[i];
        note.folder = folder;
        note.restoreTo[0] = '\0';
        if (!copyName(note.name, name) ||
            (restoreTo != nullptr && !copyName(note.restoreTo, restoreTo))) {
            note.state.store(kFree);
            return -1;
        }
        // Written whole before the handler may read it.
        note.state.store(kNoted, std::memory_order_release);
        return i;
    }
    return -1;
}

void forgetTemporaryName(int note) {
    if (note >= 0 && note < kNotes) notes[note].state.store(kFree, std::memory_order_release);
}

void removeTemporaryFilesAtOnce() noexcept {
    for (Note& note : notes) {
        if (note.state.load(std::memory_order_acquire) != kNoted) continue;
        if (note.restoreTo[0] != '\0') {
            renameat(note.folder, note.name, note.folder, note.restoreTo);
        } else {
            unlinkat(note.folder, note.name, 0);
        }
    }
}

}  // namespace qxgpx
