// libtiff over our own storage: a TIFF read from a buffer in memory, or written to a growing
// buffer or to an open file. Every TIFF the program reads or writes goes through here, so that
// libtiff's limits and error capture are set in one place.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace imaging {

// What libtiff reads from or writes to. Exactly one of `data`, `sink` and `file` is set.
struct TiffStream {
    const uint8_t* data = nullptr;         // read: the whole file in memory
    std::vector<uint8_t>* sink = nullptr;  // write: grows as libtiff writes
    FILE* file = nullptr;                  // write: an open file, from its start
    bool failed = false;                   // a write to `file` failed
    uint64_t size = 0;
    uint64_t pos = 0;
    std::string error;  // libtiff's first error message
};

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

bool LooksLikeTiff(const uint8_t* data, size_t size);

// Opens `stream` with libtiff (`mode` as TIFFOpen takes it); errors go to `stream.error`, and no
// single allocation of libtiff may exceed the page image limit. Null when libtiff refuses.
TiffPtr OpenTiff(TiffStream& stream, const char* mode);

// Opens a TIFF held in memory for reading. `asStored` keeps a single uncompressed strip as one
// strip; otherwise libtiff reads it as many smaller strips, so that decoding it needs no buffer
// of the whole strip.
bool OpenTiffForRead(const std::vector<uint8_t>& file, TiffStream& stream, TiffPtr& tiff,
                     std::string& error, bool asStored = false);

}  // namespace imaging
