// Files by Unicode path: whole-file reads with a size cap, writes that replace a file in one step,
// scratch files held open between uses, and a scratch file for data kept out of memory. The
// system's own calls only where the C library has none (reads at an offset).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fileio {

// Opens with the C library, by wide name on Windows and by the (UTF-8) byte name elsewhere.
FILE* Open(const std::filesystem::path& path, const char* mode);

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Closes now: false when the close failed (data still buffered could not be written) or there
// was no file.
inline bool Close(FilePtr& f) {
    FILE* file = f.release();
    return file != nullptr && std::fclose(file) == 0;
}

// Moves to an absolute offset (64-bit on every platform).
bool Seek(FILE* f, uint64_t offset);

// Reads a whole file into `out`, reusing its memory when it is large enough (a page after page
// costs no new pages of memory), a large file on up to two threads. False when it cannot be read
// or is larger than `maxBytes`.
bool ReadAll(const std::filesystem::path& path, uint64_t maxBytes, std::vector<uint8_t>& out,
             std::string& error, int threads = 1);

// The name of a save in progress, beside its target: this prefix, a unique part, ".tmp". Nothing
// but a save of ours is named so.
constexpr char kSaveInProgressPrefix[] = ".~pellacor-save-";
bool IsSaveInProgressName(const std::filesystem::path& name);
// Removes what saves killed half way left in `folder`: files of that name that no running save
// holds open (on Windows a save holds its file without leave to delete it).
void RemoveStaleSaves(const std::filesystem::path& folder) noexcept;

// Writes `write`'s output to a new file in the folder of `target`, flushes it to the disk, then
// puts it in the place of `target` in one step. When any step fails the new file is removed,
// false is returned, and an existing `target` is left exactly as it was. Saves killed half way
// before it in that folder are cleared away first.
bool ReplaceAtomically(const std::filesystem::path& target, const std::function<bool(FILE*)>& write,
                       std::string& error);

// Holds a scratch file open for as long as it lives, so that RewriteFile and ReadAll of its path
// work through the open file instead of opening it again: a job's page image, written and read
// back for every page, costs four opens and closes a page otherwise, and under Wine each one is a
// walk of the path and several round trips to the server. The file is created when missing, and
// closed, not deleted, when the hold ends. One thread at a time uses a held file.
class HeldFile {
public:
    HeldFile() = default;
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // False when the file cannot be opened: the calls then open it themselves, as without a hold.
    bool Hold(const std::filesystem::path& path);
    bool IsHeld() const { return file_ != nullptr; }
    void Release() noexcept;

private:
    FILE* file_ = nullptr;
};

// Writes a scratch file over an existing one where it lies, then cuts it to the `length` that
// `write` reports. Reusing the old file's space costs a fraction of making a new file of the
// same size; a scratch file needs no all-or-nothing replacement. On failure the file's content
// is undefined.
bool RewriteFile(const std::filesystem::path& path,
                 const std::function<bool(FILE*, uint64_t& length)>& write, std::string& error);

// An anonymous scratch file in the temporary folder, gone when closed: data is appended and read
// back by offset.
class SpoolFile {
public:
    SpoolFile() = default;
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // Appends; returns false on a write error. `offset` receives where the data starts.
    bool Append(const uint8_t* data, size_t size, uint64_t& offset);
    // Reads `size` bytes from `offset`, calling `sink` with pieces of at most 64 KiB.
    bool Read(uint64_t offset, uint64_t size,
              const std::function<void(const uint8_t*, size_t)>& sink);

private:
    bool EnsureOpen();
    FilePtr file_;
    uint64_t end_ = 0;
};

}  // namespace fileio
