// The console of Windows: UTF-16 text, binary streams, the wide command line (see
// cli/console_output.h).
#include <windows.h>
// After windows.h, which it needs.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string_view>

#include "cli/console_output.h"

namespace qxgpx::cli {
namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

std::wstring wide(std::string_view text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Length of the longest start of `text` that ends on a whole UTF-8 sequence.
std::size_t wholeSequences(const std::string& text) {
    std::size_t end = text.size();
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xc0) == 0x80) continue;  // a continuation byte
        const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        if (length > back) end = text.size() - back;
        break;
    }
    return end;
}

// Writes UTF-8 text to a console as UTF-16, whole characters at a time.
class ConsoleBuffer : public std::streambuf {
  public:
    ConsoleBuffer(HANDLE console, bool takesEscapes)
        : console_(console), takesEscapes_(takesEscapes) {}

    bool takesEscapes() const { return takesEscapes_; }

  protected:
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            text_ += traits_type::to_char_type(ch);
            if (text_.size() >= 4096) sync();
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text_.append(s, static_cast<std::size_t>(n));
        if (text_.size() >= 4096) sync();
        return n;
    }
    int sync() override {
        const std::size_t whole = wholeSequences(text_);
        std::string part = text_.substr(0, whole);
        text_.erase(0, whole);
        if (!takesEscapes_) part = withoutEscapes(part, pendingEscape_);
        if (part.empty()) return 0;
        const std::wstring text = wide(part);
        DWORD written = 0;
        return WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written,
                             nullptr) != 0
                   ? 0
                   : -1;
    }

  private:
    HANDLE console_;
    bool takesEscapes_;
    std::string text_;
    std::string pendingEscape_;
};

// The buffers std::cout and std::cerr write through on a console, or null. The library flushes
// the standard streams once more after every static object of the program has been destroyed,
// and its own buffers are never destroyed for that reason: these are made the same way, never
// deleted, so that the last flush finds them whole and writes what they hold.
ConsoleBuffer* routed[2] = {nullptr, nullptr};

void routeToConsole(std::ostream& stream, DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (!isConsole(handle)) return;
    DWORD mode = 0;
    GetConsoleMode(handle, &mode);
    const bool takesEscapes = SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT |
                                                         ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    ConsoleBuffer*& buffer = routed[which == STD_OUTPUT_HANDLE ? 0 : 1];
    buffer = new ConsoleBuffer(handle, takesEscapes);
    stream.rdbuf(buffer);
}

}  // namespace

void prepareStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    routeToConsole(std::cout, STD_OUTPUT_HANDLE);
    routeToConsole(std::cerr, STD_ERROR_HANDLE);
}

bool standardErrorIsTerminal() { return isConsole(GetStdHandle(STD_ERROR_HANDLE)); }

bool terminalTakesEscapes() { return routed[1] == nullptr || routed[1]->takesEscapes(); }

std::FILE* standardOutputFile() { return routed[0] != nullptr ? nullptr : stdout; }

void holdOwnConsoleOpen() {
    DWORD processes[2];
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const bool writesToConsole = routed[0] != nullptr || routed[1] != nullptr;
    if (!asksForKeyAtEnd(GetConsoleProcessList(processes, 2), isConsole(input), writesToConsole)) {
        return;
    }
    // On the console itself: standard output and error may be files.
    const HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return;
    const std::wstring prompt = L"\r\n" + wide(kPressAnyKey);
    DWORD written = 0;
    WriteConsoleW(screen, prompt.data(), static_cast<DWORD>(prompt.size()), &written, nullptr);
    CloseHandle(screen);
    // A key pressed while the program ran counts: it is already an answer.
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (ReadConsoleInputW(input, &record, 1, &read) == 0 || read == 0) return;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}

std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf8(words[i]));
    LocalFree(words);
    return arguments;
}

int terminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) != 0) {
        return info.srWindow.Right - info.srWindow.Left + 1;
    }
    return 0;
}

}  // namespace qxgpx::cli
