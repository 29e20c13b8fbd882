// zlib-format compression (RFC 1950) with libdeflate, shared by the imaging engine and the PDF
// writer. libdeflate compresses whole buffers, several times faster than zlib at the same ratio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdfimage {

// Compresses `size` bytes into a zlib stream, levels 0 (stored) to 12, with the data cut at the
// offsets `cuts` (ascending, inside the data; none for one piece) into pieces that are compressed
// at the same time, one thread each, and joined into one stream: every piece but the last has its
// final block marked as not final and ends on a byte boundary with an empty stored block. Each
// piece starts without the history of the one before, which costs a little ratio at each cut.
// False when memory is short.
bool ZlibCompressInPieces(const uint8_t* data, size_t size, const std::vector<size_t>& cuts,
                          int level, std::vector<uint8_t>& out);

// One stretch of the data for ZlibCompressSpans: compressed with a search (`stride` 0), or rows
// of `stride` bytes that each hold one byte and then zeros (filtered rows equal to the row above,
// as blank paper gives), written straight away in a block of their own code, without a search.
// A searched stretch of `literals` is coded byte by byte, looking only for runs of one byte
// (as zlib's run-length strategy does): the filtered noise of a photograph holds no repeats worth
// their codes, and the short ones a search finds make it larger than its bytes coded alone; the
// runs keep a margin of paper beside the photograph cheap.
struct Span {
    size_t begin = 0, end = 0;
    size_t stride = 0;
    bool literals = false;
};

// As ZlibCompressInPieces, with the data given as spans that follow each other from 0 to `size`
// without gaps; the searched spans are compressed on up to `threads` threads.
bool ZlibCompressSpans(const uint8_t* data, size_t size, const std::vector<Span>& spans, int level,
                       int threads, std::vector<uint8_t>& out);

}  // namespace pdfimage
