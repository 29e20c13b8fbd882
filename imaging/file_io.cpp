#include "imaging/file_io.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>  // _commit, _chsize_s, _get_osfhandle
#include <windows.h>

#include "framework/handles.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>  // fsync, pread, ftruncate
#endif

#include "imaging/parallel.h"

namespace fileio {

namespace fs = std::filesystem;

FILE* Open(const fs::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path.c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool Seek(FILE* f, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

namespace {

bool FlushToDisk(FILE* f) {
    if (std::fflush(f) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0;
#endif
}

bool CutTo(FILE* f, uint64_t length) {
#ifdef _WIN32
    return _chsize_s(_fileno(f), static_cast<__int64>(length)) == 0;
#else
    return ftruncate(fileno(f), static_cast<off_t>(length)) == 0;
#endif
}

std::string Unique() {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::to_string(static_cast<unsigned long long>(now) ^ (uintptr_t(&counter) << 7)) + "-" +
           std::to_string(counter.fetch_add(1));
}

// Opens a scratch file for writing over what it holds, creating it when missing. A file held
// for a whole job is not inherited by programs started meanwhile, which would keep it from being
// deleted at the job's end.
FILE* OpenScratch(const fs::path& path, bool held = false) {
#ifdef _WIN32
    const char* const modes[2][2] = {{"r+b", "w+b"}, {"r+bN", "w+bN"}};
#else
    const char* const modes[2][2] = {{"r+b", "w+b"}, {"r+be", "w+be"}};
#endif
    FILE* f = Open(path, modes[held][0]);
    return f != nullptr ? f : Open(path, modes[held][1]);  // read too: libtiff reads back
}

// The files that HeldFile objects hold open, by path.
std::mutex heldLock;
std::vector<std::pair<fs::path, FILE*>>& HeldFiles() {
    static auto* held = new std::vector<std::pair<fs::path, FILE*>>;
    return *held;
}

FILE* HeldFor(const fs::path& path) {
    const std::lock_guard<std::mutex> lock(heldLock);
    for (const auto& entry : HeldFiles())
        if (entry.first == path) return entry.second;
    return nullptr;
}

// A file open for reading at given offsets, so that two threads share one open: under Wine
// every open is a round trip to the server and a walk of the path.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const fs::path& path) {
#ifdef _WIN32
        // Overlapped: the system runs the reads of a handle opened otherwise one at a time.
        owned_.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OVERLAPPED, nullptr));
        handle_ = owned_.get();
        overlapped_ = true;
#else
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        owned_ = true;
#endif
    }
    // Reads through a file that the C library holds open (its buffered writes must be flushed).
    explicit ReadOnlyFile(FILE* held) {
#ifdef _WIN32
        const intptr_t h = _get_osfhandle(_fileno(held));
        if (h != -1) handle_ = reinterpret_cast<HANDLE>(h);
#else
        fd_ = fileno(held);
#endif
    }
#ifndef _WIN32
    ~ReadOnlyFile() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
#endif
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const {
#ifdef _WIN32
        return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
#else
        return fd_ >= 0;
#endif
    }

    bool Size(uint64_t& size) const {
#ifdef _WIN32
        LARGE_INTEGER n{};
        if (!::GetFileSizeEx(handle_, &n)) return false;
        size = static_cast<uint64_t>(n.QuadPart);
#else
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        size = static_cast<uint64_t>(st.st_size);
#endif
        return true;
    }

    // Exactly `size` bytes from `offset`; false at a read error or an early end. `alone`: no
    // other thread reads the file meanwhile.
    bool ReadAt(uint64_t offset, uint8_t* data, size_t size, bool alone) const {
#ifdef _WIN32
        // A read given its offset in an OVERLAPPED is posted to a completion port when it ends,
        // even on a handle opened otherwise (a server round trip under Wine): a thread reading
        // such a handle alone reads from the file's position instead.
        const bool fromPosition = !overlapped_ && alone;
        if (fromPosition) {
            LARGE_INTEGER start;
            start.QuadPart = static_cast<LONGLONG>(offset);
            if (!::SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN)) return false;
        }
        // An overlapped read waits on its thread's event, as reads on other threads may be in
        // flight (each read resets it as it starts); a read of a handle opened otherwise returns
        // when it is done. The event is kept: under Wine making one is a round trip to the server.
        static thread_local fw::UniqueKernelHandle threadEvent;
        HANDLE done = nullptr;
        if (overlapped_) {
            if (!threadEvent) threadEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
            done = threadEvent.get();
            if (done == nullptr) return false;
        }
#else
        (void)alone;  // pread keeps no position to share
#endif
        while (size > 0) {
            const size_t want = std::min<size_t>(size, size_t{1} << 30);
#ifdef _WIN32
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset);
            at.OffsetHigh = static_cast<DWORD>(offset >> 32);
            // The event's low bit set: the read's end is not posted to a completion port, which
            // the system (and Wine, through its server) would otherwise try for every read.
            at.hEvent = done != nullptr
                            ? reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(done) | 1)
                            : nullptr;
            DWORD got = 0;
            BOOL read = ::ReadFile(handle_, data, static_cast<DWORD>(want), &got,
                                   fromPosition ? nullptr : &at);
            if (!read && overlapped_ && ::GetLastError() == ERROR_IO_PENDING)
                read = ::GetOverlappedResult(handle_, &at, &got, TRUE);
            if (!read || got == 0) return false;
#else
            const ssize_t got = ::pread(fd_, data, want, static_cast<off_t>(offset));
            if (got <= 0) return false;
#endif
            data += got;
            size -= static_cast<size_t>(got);
            offset += static_cast<uint64_t>(got);
        }
        return true;
    }

private:
#ifdef _WIN32
    fw::UniqueKernelHandle owned_;
    HANDLE handle_ = nullptr;
    bool overlapped_ = false;
#else
    int fd_ = -1;
    bool owned_ = false;
#endif
};

}  // namespace

bool ReadAll(const fs::path& path, uint64_t maxBytes, std::vector<uint8_t>& out, std::string& error,
             int threads) {
    FILE* held = HeldFor(path);
    if (held != nullptr && std::fflush(held) != 0) {
        error = "cannot read the file";
        return false;
    }
    std::optional<ReadOnlyFile> file;
    if (held != nullptr)
        file.emplace(held);
    else
        file.emplace(path);
    const ReadOnlyFile& f = *file;
    if (!f.IsOpen()) {
        error = "cannot open file";
        return false;
    }
    uint64_t size = 0;
    if (!f.Size(size)) {
        error = "cannot read file size";
        return false;
    }
    if (size > maxBytes || size > SIZE_MAX) {
        error = "file too large";
        return false;
    }
    try {
        out.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        std::vector<uint8_t>().swap(out);
        error = "out of memory";
        return false;
    }
    // A large file is read in two halves at once: copying out of the file cache is quicker on two
    // cores.
    const bool halves = threads > 1 && out.size() >= (size_t{4} << 20);
    const size_t first = halves ? out.size() / 2 : out.size();
    bool ok[2] = {true, true};
    imaging::RunInParallel(halves ? 2 : 1, [&](int half) {
        const size_t from = half == 0 ? 0 : first;
        const size_t to = half == 0 ? first : out.size();
        ok[half] = f.ReadAt(from, out.data() + from, to - from, !halves);
    });
    if (!ok[0] || !ok[1]) {
        error = "file shorter than its size";
        return false;
    }
    return true;
}

bool IsSaveInProgressName(const fs::path& name) {
    const std::string text = name.filename().u8string();
    const size_t prefix = std::char_traits<char>::length(kSaveInProgressPrefix);
    return text.size() > prefix + 4 && text.compare(0, prefix, kSaveInProgressPrefix) == 0 &&
           text.compare(text.size() - 4, 4, ".tmp") == 0;
}

void RemoveStaleSaves(const fs::path& folder) noexcept {
    // A save still writing holds its file open, and the system keeps it.
    try {
#ifdef _WIN32
        // Only the names of saves are asked for: the system matches them as it reads the folder,
        // so that a save into a folder of thousands of files does not look at each of them (under
        // Wine, every name listed costs a look at its file).
        const fs::path pattern = folder / fs::path(std::string(kSaveInProgressPrefix) + "*.tmp");
        WIN32_FIND_DATAW found;
        const fw::UniqueFind find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                                     FindExSearchNameMatch, nullptr, 0));
        if (!find) return;
        do {
            // The pattern matches short names too: the long name decides.
            if (IsSaveInProgressName(found.cFileName))
                ::DeleteFileW((folder / found.cFileName).c_str());
        } while (::FindNextFileW(find.get(), &found));
#else
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (!IsSaveInProgressName(it->path())) continue;
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
#endif
    } catch (...) {
    }
}

bool ReplaceAtomically(const fs::path& target, const std::function<bool(FILE*)>& write,
                       std::string& error) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // What a save killed half way left here (power gone, the program killed) goes now.
    RemoveStaleSaves(folder);
    const fs::path temp = folder / fs::path(kSaveInProgressPrefix + Unique() + ".tmp");
    FilePtr f(Open(temp, "wb"));
    if (!f) {
        error = "cannot create a file in the target folder";
        return false;
    }
    bool ok = false;
    try {
        ok = write(f.get());
    } catch (...) {
        ok = false;
    }
    if (ok && !FlushToDisk(f.get())) {
        error = "cannot write the file";
        ok = false;
    } else if (!ok && error.empty()) {
        error = "cannot write the file";
    }
    if (!Close(f) && ok) {
        error = "cannot write the file";
        ok = false;
    }
    std::error_code ec;
    if (ok) {
        fs::rename(temp, target, ec);  // replaces the target in one step (MoveFileEx on Windows)
        if (ec) {
            error = "cannot replace the target file";
            ok = false;
        }
    }
    if (!ok) fs::remove(temp, ec);
    return ok;
}

bool HeldFile::Hold(const fs::path& path) {
    Release();
    FILE* f = OpenScratch(path, true);
    if (f == nullptr) return false;
    try {
        const std::lock_guard<std::mutex> lock(heldLock);
        HeldFiles().emplace_back(path, f);
    } catch (...) {
        std::fclose(f);
        return false;
    }
    file_ = f;
    return true;
}

void HeldFile::Release() noexcept {
    if (file_ == nullptr) return;
    {
        const std::lock_guard<std::mutex> lock(heldLock);
        auto& held = HeldFiles();
        for (auto it = held.begin(); it != held.end(); ++it)
            if (it->second == file_) {
                held.erase(it);
                break;
            }
    }
    std::fclose(file_);
    file_ = nullptr;
}

bool RewriteFile(const fs::path& path, const std::function<bool(FILE*, uint64_t&)>& write,
                 std::string& error) {
    FILE* const held = HeldFor(path);
    FilePtr opened(held != nullptr ? nullptr : OpenScratch(path));
    FILE* const f = held != nullptr ? held : opened.get();
    if (f == nullptr) {
        error = "cannot create the file";
        return false;
    }
    uint64_t length = 0;
    bool ok = held == nullptr || Seek(f, 0);
    try {
        ok = ok && write(f, length);
    } catch (...) {
        ok = false;
    }
    // Cut to its length through the open file: by path, it would be two more opens.
    if (ok) ok = std::fflush(f) == 0 && CutTo(f, length);
    if (held != nullptr)
        std::clearerr(f);  // the next page starts afresh
    else if (!Close(opened))
        ok = false;
    if (!ok && error.empty()) error = "cannot write the file";
    return ok;
}

bool SpoolFile::EnsureOpen() {
    if (file_) return true;
#ifdef _WIN32
    // 'D': the C library deletes the file when it is closed; 'T': keep it in memory if it can.
    std::error_code ec;
    const fs::path p =
        fs::temp_directory_path(ec) / fs::path("pellacor-spool-" + Unique() + ".tmp");
    if (ec) return false;
    file_.reset(_wfopen(p.c_str(), L"w+bDT"));
#else
    file_.reset(std::tmpfile());
#endif
    return file_ != nullptr;
}

bool SpoolFile::Append(const uint8_t* data, size_t size, uint64_t& offset) {
    if (!EnsureOpen() || !Seek(file_.get(), end_)) return false;
    if (size && std::fwrite(data, 1, size, file_.get()) != size) return false;
    offset = end_;
    end_ += size;
    return true;
}

bool SpoolFile::Read(uint64_t offset, uint64_t size,
                     const std::function<void(const uint8_t*, size_t)>& sink) {
    if (offset > end_ || size > end_ - offset) return false;
    if (size == 0) return true;
    if (!file_ || std::fflush(file_.get()) != 0 || !Seek(file_.get(), offset)) return false;
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(size, 65536)));
    while (size > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size, buf.size()));
        if (std::fread(buf.data(), 1, n, file_.get()) != n) return false;
        sink(buf.data(), n);
        size -= n;
    }
    return true;
}

}  // namespace fileio
