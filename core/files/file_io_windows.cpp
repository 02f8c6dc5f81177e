// The file calls of Windows (see core/files/file_io_p.h): wide paths, so that any name works.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cwctype>
#include <string>

#include "core/files/file_io_p.h"
#include "core/files/output_file.h"
#include "core/terms/windows_error_p.h"

namespace qxgpx {
namespace fs = std::filesystem;

int descriptorOf(std::FILE* file) { return _fileno(file); }

int closeDescriptor(int descriptor) { return _close(descriptor); }

int createNewDescriptor(const fs::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

int openForWritingInPlace(const fs::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

// Never asked: no name stands for one of the program's descriptors here.
int duplicateDescriptor(int descriptor) { return _dup(descriptor); }

std::FILE* writingFileOf(int descriptor) { return _fdopen(descriptor, "wb"); }

std::FILE* openForReading(const fs::path& path) { return _wfopen(path.c_str(), L"rb"); }

std::error_code flushToDisk(std::FILE* file) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0) return {};
    return lastWindowsError();
}

bool isDeviceName(const fs::path& path) {
    std::wstring stem = path.stem().wstring();
    for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
    if (stem == L"NUL" || stem == L"CON" || stem == L"PRN" || stem == L"AUX") return true;
    return stem.size() == 4 && (stem.rfind(L"COM", 0) == 0 || stem.rfind(L"LPT", 0) == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

std::optional<int> ownDescriptorNamedBy(const fs::path&) { return std::nullopt; }

std::optional<FileIdentity> identityOf(const fs::path& path) {
    // No access asked: a file another program holds open is still looked at; a folder needs
    // the backup flag to be opened at all.
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

std::optional<FileIdentity> regularFileIdentityOf(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(fs::status(path, error))) return std::nullopt;
    return identityOf(path);
}

// Blocks are reserved ahead on ext4 only (see core/files/file_io_posix.cpp).
bool growsFasterReserved(std::FILE*) { return false; }
bool reserveSpace(std::FILE*, std::uint64_t, std::uint64_t) { return false; }
void releaseSpaceAfter(std::FILE*, std::uint64_t) {}

std::optional<SourceRead> readStream(std::FILE*, std::span<char>) { return std::nullopt; }

}  // namespace qxgpx
