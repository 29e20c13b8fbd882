#include "pdfimage/deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <new>
#include <thread>

namespace pdfimage {

namespace {

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

// A raw deflate stream being inflated, ended when it goes out of scope.
struct RawInflater {
    RawInflater() { started = inflateInit2(&stream, -15) == Z_OK; }
    ~RawInflater() {
        if (started) inflateEnd(&stream);
    }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    z_stream stream{};
    bool started = false;
};

// Pieces are at most this large, so that their lengths fit zlib's 32-bit counters everywhere.
constexpr size_t kMaxPiece = 0x7FFFFFFFu;

// Where the last block of a raw deflate stream begins (its header's first bit, the final flag)
// and where its data ends, both in bits from the start. zlib's inflate stops at each block
// boundary when asked with Z_BLOCK and says how many bits of the last byte it has not used.
bool FindLastBlock(const uint8_t* data, size_t size, uint64_t& header, uint64_t& end) {
    RawInflater inflater;
    if (!inflater.started) return false;
    z_stream& s = inflater.stream;
    std::unique_ptr<uint8_t[]> window(new (std::nothrow) uint8_t[1 << 16]);
    bool ok = false;
    header = 0;  // a one-block stream: its header is the first bit
    s.next_in = const_cast<uint8_t*>(data);
    s.avail_in = static_cast<uInt>(size);
    bool ended = false;
    while (window) {
        s.next_out = window.get();
        s.avail_out = 1 << 16;
        const int rc = inflate(&s, Z_BLOCK);
        if (rc == Z_STREAM_END) {
            ok = ended && s.avail_in == 0;
            break;
        }
        if (rc != Z_OK) break;
        // At the end of a block: 64 says it was the last one. (Once the stream has ended the
        // bits left in its last byte are no longer counted, so the end is taken here.)
        if (s.data_type & 128) {
            const uint64_t at =
                uint64_t{size - s.avail_in} * 8 - static_cast<unsigned>(s.data_type & 7);
            if (s.data_type & 64) {
                end = at;
                ended = true;
            } else {
                header = at;
            }
        }
    }
    return ok;
}

struct Piece {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    uint32_t adler = 1;
    bool ok = false;
};

void DeflatePiece(const uint8_t* in, size_t n, int level, bool last, Piece& piece) {
    Compressor c(libdeflate_alloc_compressor(level));
    if (!c) return;
    const size_t bound = libdeflate_deflate_compress_bound(c.get(), n) + 8;
    // Not zeroed: only the pages that are written are ever touched.
    piece.data.reset(new (std::nothrow) uint8_t[bound]);
    if (!piece.data) return;
    uint8_t* out = piece.data.get();
    size_t size = libdeflate_deflate_compress(c.get(), in, n, out, bound);
    if (size == 0) return;
    piece.adler = libdeflate_adler32(1, in, n);
    if (!last) {
        uint64_t header = 0, end = 0;
        if (!FindLastBlock(out, size, header, end)) return;
        out[header / 8] &= static_cast<uint8_t>(~(1u << (header % 8)));
        // Close with an empty stored block, as zlib's sync flush does: three zero bits (not
        // final, stored), zero bits to the byte boundary, LEN 0 and NLEN 0xFFFF.
        size = static_cast<size_t>(end / 8);
        const unsigned bit = static_cast<unsigned>(end % 8);
        if (bit != 0) out[size++] &= static_cast<uint8_t>((1u << bit) - 1);
        if (bit == 0 || bit > 5) out[size++] = 0;
        const uint8_t empty[] = {0x00, 0x00, 0xFF, 0xFF};
        for (uint8_t b : empty) out[size++] = b;
    }
    piece.size = size;
    piece.ok = true;
}

}  // namespace

bool ZlibCompressInPieces(const uint8_t* data, size_t size, const std::vector<size_t>& cuts,
                          int level, std::vector<uint8_t>& out) {
    std::vector<size_t> bounds;
    std::vector<Piece> pieces;
    try {
        bounds.reserve(cuts.size() + 2);
        pieces.resize(cuts.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    bounds.push_back(0);
    for (size_t cut : cuts) {
        if (cut <= bounds.back() || cut >= size) return false;
        bounds.push_back(cut);
    }
    bounds.push_back(size);
    const size_t count = bounds.size() - 1;
    for (size_t i = 0; i < count; ++i)
        if (bounds[i + 1] - bounds[i] > kMaxPiece) return false;

    std::vector<std::thread> workers;
    bool started = true;
    try {
        workers.reserve(count);
        for (size_t i = 1; i < count; ++i)
            workers.emplace_back(DeflatePiece, data + bounds[i], bounds[i + 1] - bounds[i], level,
                                 i + 1 == count, std::ref(pieces[i]));
    } catch (const std::exception&) {
        started = false;  // the threads that did start are joined below
    }
    if (started) DeflatePiece(data, bounds[1], level, count == 1, pieces[0]);
    for (std::thread& t : workers) t.join();
    if (!started) return false;

    size_t total = 6;
    uLong adler = 1;
    for (size_t i = 0; i < count; ++i) {
        if (!pieces[i].ok) return false;
        total += pieces[i].size;
        adler = i == 0 ? pieces[i].adler
                       : adler32_combine(adler, pieces[i].adler,
                                         static_cast<z_off_t>(bounds[i + 1] - bounds[i]));
    }
    try {
        out.clear();
        out.reserve(total);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Deflate with a 32 KiB window; the check bits make 0x789C divisible by 31.
    out.push_back(0x78);
    out.push_back(0x9C);
    for (const Piece& p : pieces) out.insert(out.end(), p.data.get(), p.data.get() + p.size);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(adler >> shift));
    return true;
}

}  // namespace pdfimage
