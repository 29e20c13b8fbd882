/*
 * Adapts libtiff's client I/O callbacks to a TiffStream, which holds one of a read-only byte
 * buffer, a growing vector or an open FILE. In it, `pos` tracks the current offset and `size` the
 * furthest byte. OpenTiff caps each libtiff allocation at kMaxPixelBytes, routes errors into the
 * stream's error string and drops warnings. It passes the stream as the client handle, so the
 * stream must outlive the returned TIFF. OpenTiffForRead checks the header first, so non-TIFF
 * input fails with a plain message.
 */
#include "imaging/tiff_stream.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "imaging/file_io.h"
#include "imaging/image.h"

namespace imaging {

namespace {

// Reads at pos. For a file it seeks first, since pos is the stream's own offset and not the
// FILE's, and then advances by what fread returned. In memory it copies min(n, size - pos): with
// size 100, pos 90 and n 32, 10 bytes come back.
tmsize_t MemRead(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<TiffStream*>(h);
    if (f->file) {
        if (n <= 0 || !fileio::Seek(f->file, f->pos)) return 0;
        const size_t got = std::fread(buf, 1, static_cast<size_t>(n), f->file);
        f->pos += got;
        return static_cast<tmsize_t>(got);
    }
    const uint8_t* base = f->sink ? f->sink->data() : f->data;
    if (n <= 0 || f->pos >= f->size) return 0;
    const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), f->size - f->pos);
    std::memcpy(buf, base + f->pos, static_cast<size_t>(take));
    f->pos += take;
    return static_cast<tmsize_t>(take);
}

// Writes at pos and extends size to the furthest byte. A failed file write sets failed and returns
// -1. A memory sink grows to pos + n; it returns -1 past twice kMaxPixelBytes or when the
// allocation fails.
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<TiffStream*>(h);
    if (f->file) {
        if (n < 0 || !fileio::Seek(f->file, f->pos) ||
            std::fwrite(buf, 1, static_cast<size_t>(n), f->file) != static_cast<size_t>(n)) {
            f->failed = true;
            return -1;
        }
        f->pos += static_cast<uint64_t>(n);
        f->size = std::max<uint64_t>(f->size, f->pos);
        return n;
    }
    if (!f->sink || n < 0) return -1;
    const uint64_t end = f->pos + static_cast<uint64_t>(n);
    if (end > kMaxPixelBytes * 2) return -1;
    try {
        if (end > f->sink->size()) f->sink->resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(f->sink->data() + f->pos, buf, static_cast<size_t>(n));
    f->pos = end;
    f->size = std::max<uint64_t>(f->size, end);
    return n;
}

toff_t MemSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<TiffStream*>(h);
    const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(f->pos)
                         : whence == SEEK_END ? static_cast<int64_t>(f->size)
                                              : 0;
    const int64_t target = base + static_cast<int64_t>(off);  // a negative offset arrives wrapped
    // Only a read buffer refuses a seek past its end; a sink or file may seek ahead, and a later
    // write there extends it.
    if (target < 0 || (!f->sink && !f->file && static_cast<uint64_t>(target) > f->size))
        return static_cast<toff_t>(-1);
    f->pos = static_cast<uint64_t>(target);
    return f->pos;
}

int MemClose(thandle_t) {
    return 0;
}
toff_t MemSize(thandle_t h) {
    return static_cast<TiffStream*>(h)->size;
}
// Only a read buffer can be mapped; returning 0 for a sink or file makes libtiff use the read
// callback.
int MemMap(thandle_t h, void** base, toff_t* size) {
    auto* f = static_cast<TiffStream*>(h);
    if (f->sink || f->file) return 0;
    *base = const_cast<uint8_t*>(f->data);
    *size = f->size;
    return 1;
}
void MemUnmap(thandle_t, void*, toff_t) {}

int CaptureError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* f = static_cast<TiffStream*>(user);
    // Keeps only the first message, cut to 256 characters and prefixed with the module name.
    if (f->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, fmt, ap);
        f->error = std::string(module ? module : "libtiff") + ": " + text;
    }
    return 1;  // handled: nothing reaches the global handler
}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct OpenOptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

TiffPtr OpenTiff(TiffStream& f, const char* mode) {
    std::unique_ptr<TIFFOpenOptions, OpenOptionsFree> opts(TIFFOpenOptionsAlloc());
    if (!opts) return nullptr;
    // No single allocation of libtiff may exceed the page image limit.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), static_cast<tmsize_t>(kMaxPixelBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), CaptureError, &f);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), IgnoreWarning, &f);
    return TiffPtr(TIFFClientOpenExt("memory", mode, &f, MemRead, MemWrite, MemSeek, MemClose,
                                     MemSize, MemMap, MemUnmap, opts.get()));
}

bool OpenTiffForRead(const std::vector<uint8_t>& file, TiffStream& f, TiffPtr& t,
                     std::string& error, bool asStored) {
    f.data = file.data();
    f.size = file.size();
    if (!LooksLikeTiff(file.data(), file.size())) {
        error = "not a TIFF file";
        return false;
    }
    t = OpenTiff(f,
                 asStored ? "rmc" : "rm");  // 'm': read through our own buffer instead of mapping
    if (!t) {
        error = f.error.empty() ? "unreadable TIFF" : f.error;
        return false;
    }
    return true;
}

// Accepts little-endian 'II' and big-endian 'MM' with version 42 (classic) or 43 (BigTIFF), the
// version stored in the byte order those two bytes name.
bool LooksLikeTiff(const uint8_t* d, size_t size) {
    return size >= 8 && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0) ||
                         (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43)));
}

}  // namespace imaging
