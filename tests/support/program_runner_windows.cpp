// Runs programs on Windows: standard streams from and to files, arguments as UTF-16. Only
// what the tests need there; a pseudo-terminal, signals and users are POSIX matters.
#include <windows.h>

#include <chrono>
#include <stdexcept>

#include "tests/support/gpx_schema_check.h"
#include "tests/support/program_runner.h"

namespace qxgpx::testing {
namespace {

constexpr DWORD kLongestRunMilliseconds = 120'000;

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// Quotes one argument so that CommandLineToArgvW and the C runtime read it back unchanged.
std::wstring quotedArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

HANDLE inheritable(const std::filesystem::path& path, bool forWriting) {
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                       forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramResult runProgram(const ProgramStart& start) {
    if (start.errorOnTerminal || start.unprivileged || start.fileSizeLimit > 0 ||
        start.outputToClosedPipe || !start.outputTo.empty()) {
        throw std::runtime_error(
            "a terminal, users, size limits, pipes and devices are not run on Windows");
    }
    TemporaryFolder streams;
    writeFile(streams / "in", start.input);

    std::wstring line = quotedArgument(start.program.wstring());
    for (const std::string& argument : start.arguments)
        line += L" " + quotedArgument(wide(argument));

    const HANDLE in =
        inheritable(start.inputFrom.empty() ? streams / "in" : start.inputFrom, false);
    const HANDLE out = inheritable(streams / "out", true);
    const HANDLE err = inheritable(streams / "err", true);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring folder = start.folder.wstring();
    // Under load, wine at times fails a start with ERROR_INTERNAL_ERROR before the program
    // runs at all; that is the emulator's, not the program's, so the start is tried again.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) Sleep(100);
        started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 folder.empty() ? nullptr : folder.c_str(), &startup, &process);
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) throw std::runtime_error("CreateProcessW: " + std::to_string(GetLastError()));

    if (WaitForSingleObject(process.hProcess, kLongestRunMilliseconds) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 124);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    ProgramResult result;
    result.exitStatus = static_cast<int>(code);
    result.out = readFile(streams / "out");
    result.err = readFile(streams / "err");
    return result;
}

// A test that feeds a running program or signals it skips on Windows before it gets here.
RunningProgram::RunningProgram(const ProgramStart&) {
    throw std::logic_error("RunningProgram needs pipes and signals of POSIX");
}
RunningProgram::~RunningProgram() = default;
void RunningProgram::write(std::string_view) {}
void RunningProgram::closeInput() {}
void RunningProgram::sendSignal(int) {}
bool RunningProgram::holdsFileIn(const std::filesystem::path&, std::uintmax_t, int) {
    return false;
}
bool RunningProgram::closesInput() { return false; }
bool RunningProgram::hasClosedInput() { return false; }
ProgramResult RunningProgram::wait() { return {}; }
ProgramResult RunningProgram::waitKeepingInputOpen() { return {}; }
ProgramResult RunningProgram::waitAtMost(std::chrono::milliseconds) { return {}; }

}  // namespace qxgpx::testing
