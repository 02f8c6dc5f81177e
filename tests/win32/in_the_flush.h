#pragma once

#include <functional>

namespace qxgpx::testing {

// Has `action` done inside the next flush to disk of a file that this program makes: the
// program's own import of FlushFileBuffers is pointed at a stand-in that makes the call, then
// the action, on the same thread, before it returns. It is the counterpart of the call gate
// shim that the tests preload on Linux, where wine's programs take no preloaded library;
// the import is put back when this is destroyed.
class InTheFlush {
  public:
    explicit InTheFlush(std::function<void()> action);
    ~InTheFlush();
    InTheFlush(const InTheFlush&) = delete;
    InTheFlush& operator=(const InTheFlush&) = delete;

    // Tells whether the program's import was found and pointed at the stand-in.
    bool installed() const { return entry_ != nullptr; }
    // Tells whether a flush was made and the action done inside it.
    bool reached() const;

  private:
    void** entry_ = nullptr;
    void* original_ = nullptr;
};

}  // namespace qxgpx::testing
