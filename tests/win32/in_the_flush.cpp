/*
 * Runs a caller's action inside a flush by swapping one pointer in the executable's import table.
 * The constructor finds the entry, keeps the real function and swaps in flushThenAct; the
 * destructor swaps it back. The two sides share unlocked variables of this file, so only one
 * InTheFlush may live at a time.
 */
#include "tests/win32/in_the_flush.h"

#include <windows.h>

#include <cstring>
#include <utility>

namespace qxgpx::testing {
namespace {

using FlushFunction = BOOL(WINAPI*)(HANDLE);

FlushFunction realFlush = nullptr;
std::function<void()> pendingAction;
bool actionDone = false;

// The action is moved out and cleared before it runs, so a flush that it makes itself goes
// straight through instead of starting it again. The caller still gets the real flush's result.
BOOL WINAPI flushThenAct(HANDLE file) {
    const BOOL result = realFlush(file);
    if (pendingAction) {
        const std::function<void()> action = std::move(pendingAction);
        pendingAction = nullptr;
        actionDone = true;
        action();
    }
    return result;
}

// Returns the entry of the program's import table that holds `function` of `library`, or
// null. The names come from the table's own copy of them, which the loader leaves alone.
void** importEntry(const char* library, const char* function) {
    // A null name gives the executable itself, so calls that a DLL makes through its own imports
    // are not caught.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), library) != 0) continue;
        // Without this second table there are no names left to compare, as the loader writes
        // addresses over the first.
        if (entry->OriginalFirstThunk == 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        // Both tables run in step: the name at one index belongs to the address at the same index.
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* named =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) == 0) {
                return reinterpret_cast<void**>(&addresses->u1.Function);
            }
        }
    }
    return nullptr;
}

// The page may be read-only, so it is opened for this one write. The second call needs somewhere
// to put the old protection too, hence the reused variable.
void setEntry(void** entry, void* value) {
    DWORD protection = 0;
    VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection);
    *entry = value;
    VirtualProtect(entry, sizeof *entry, protection, &protection);
}

}  // namespace

InTheFlush::InTheFlush(std::function<void()> action) {
    entry_ = importEntry("kernel32.dll", "FlushFileBuffers");
    if (entry_ == nullptr) return;
    original_ = *entry_;
    realFlush = reinterpret_cast<FlushFunction>(original_);
    pendingAction = std::move(action);
    actionDone = false;
    // The swap comes last, since from here on a flush may enter flushThenAct, which needs
    // realFlush set.
    setEntry(entry_, reinterpret_cast<void*>(&flushThenAct));
}

InTheFlush::~InTheFlush() {
    if (entry_ == nullptr) return;
    setEntry(entry_, original_);
    pendingAction = nullptr;
}

bool InTheFlush::reached() const { return actionDone; }

}  // namespace qxgpx::testing
