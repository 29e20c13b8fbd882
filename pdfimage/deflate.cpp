#include "pdfimage/deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <utility>

#include "imaging/parallel.h"
#include "pdfimage/deflate_blocks.h"
#include "pdfimage/deflate_format.h"
#include "pdfimage/huffman.h"
#include "pdfimage/literal_coder.h"

namespace pdfimage {

namespace {

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

// The calling thread's compressor for `level`, kept from call to call: one is over half a
// megabyte, which the system would hand out fresh for every page (page faults every 4 KiB, and
// under Wine a mapping and unmapping besides). Null when memory is short.
libdeflate_compressor* ThreadCompressor(int level) {
    static thread_local Compressor kept;
    static thread_local int keptLevel = -1;
    if (!kept || keptLevel != level) {
        kept.reset(libdeflate_alloc_compressor(level));
        keptLevel = kept ? level : -1;
    }
    return kept.get();
}

// Pieces are at most this large, so that their lengths fit zlib's 32-bit counters everywhere.
constexpr size_t kMaxPiece = 0x7FFFFFFFu;

struct Piece {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    uint32_t adler = 1;
    bool ok = false;
};

// Ends a piece that is not the last: its final block is marked as not final, and an empty stored
// block, as zlib's sync flush writes, brings it to a byte boundary.
bool EndAsNotLast(uint8_t* out, size_t& size) {
    uint64_t header = 0, end = 0;
    if (!FindLastDeflateBlock(out, size, header, end)) return false;
    out[header / 8] &= static_cast<uint8_t>(~(1u << (header % 8)));
    // Three zero bits (not final, stored), zero bits to the byte boundary, LEN 0 and NLEN 0xFFFF.
    size = static_cast<size_t>(end / 8);
    const unsigned bit = static_cast<unsigned>(end % 8);
    if (bit != 0) out[size++] &= static_cast<uint8_t>((1u << bit) - 1);
    if (bit == 0 || bit > 5) out[size++] = 0;
    const uint8_t empty[] = {0x00, 0x00, 0xFF, 0xFF};
    for (uint8_t b : empty) out[size++] = b;
    return true;
}

void DeflatePiece(libdeflate_compressor* c, const uint8_t* in, size_t n, bool last, Piece& piece) {
    const size_t bound = libdeflate_deflate_compress_bound(c, n) + 8;
    // Not zeroed: only the pages that are written are ever touched.
    piece.data.reset(new (std::nothrow) uint8_t[bound]);
    if (!piece.data) return;
    size_t size = libdeflate_deflate_compress(c, in, n, piece.data.get(), bound);
    if (size == 0) return;
    piece.adler = libdeflate_adler32(1, in, n);
    if (!last && !EndAsNotLast(piece.data.get(), size)) return;
    piece.size = size;
    piece.ok = true;
}

// Deflate's bits, least significant first; Huffman codes go in reversed.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint32_t bits, int n) {
        acc_ |= uint64_t{bits} << fill_;
        for (fill_ += n; fill_ >= 8; fill_ -= 8, acc_ >>= 8)
            out_.push_back(static_cast<uint8_t>(acc_));
    }
    void Align() {
        if (fill_ > 0) Put(0, 8 - fill_);
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int fill_ = 0;
};

// `rows` rows of one byte `first` and `zeros` zeros, as one block of a dynamic code made for
// them: each row is its first byte, a zero, and copies of the byte before (distance 1, 258 at a
// time), a few bits a row whatever its width. Not the last block: it ends with an empty stored
// block, on a byte boundary.
void WriteZeroRows(uint8_t first, size_t zeros, size_t rows, bool last, std::vector<uint8_t>& out) {
    // One row's symbols: its first byte, a literal zero, whole copies, a shorter copy (or the one
    // or two zeros left as literals).
    size_t copies = 0, tail = 0, tailZeros = 0;
    if (zeros > 0) {
        copies = (zeros - 1) / 258;
        tail = (zeros - 1) % 258;
        if (tail < 3) tailZeros = std::exchange(tail, 0);
    }
    int tailCode = 0;
    while (tail && kLengthBase[tailCode + 1] <= tail) ++tailCode;
    uint64_t count[kLiteralCodes] = {};
    count[first] += rows;
    count[0] += (zeros > 0 ? rows : 0) + tailZeros * rows;
    count[kLength258] += copies * rows;
    if (tail) count[257 + tailCode] += rows;
    count[kEndOfBlock] += 1;
    // The symbols used, the most frequent first, get lengths 1, 2, ..., n-1, n-1: a complete code.
    std::vector<int> used;
    for (int sym = 0; sym < kLiteralCodes; ++sym)
        if (count[sym]) used.push_back(sym);
    std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return count[a] > count[b]; });
    uint8_t length[kLiteralCodes + 2] = {};
    for (size_t k = 0; k < used.size(); ++k)
        length[used[k]] = static_cast<uint8_t>(std::min(k + 1, used.size() - 1));
    uint32_t code[kLiteralCodes];
    CanonicalCodes(length, kLiteralCodes, code);
    // Two distance codes, 1 bit each: distances 1 and 2.
    length[kLiteralCodes] = length[kLiteralCodes + 1] = 1;
    // The code length code: lengths 0 to 4 and the repeats 16 to 18, 3 bits each.
    uint8_t tokenLength[kCodeLengthCodes] = {3, 3, 3, 3, 3, 0, 0, 0, 0, 0,
                                             0, 0, 0, 0, 0, 0, 3, 3, 3};
    uint32_t tokenCode[kCodeLengthCodes];
    CanonicalCodes(tokenLength, kCodeLengthCodes, tokenCode);
    LengthToken tokens[kLiteralCodes + 2];
    const int tokenCount = LengthTokens(length, kLiteralCodes + 2, tokens);

    BitWriter w(out);
    w.Put(last ? 1 : 0, 1);
    w.Put(2, 2);  // dynamic Huffman codes
    w.Put(kLiteralCodes - 257, 5);
    w.Put(2 - 1, 5);
    w.Put(kCodeLengthCodes - 4, 4);  // all 19 code length code lengths
    for (int sym : kCodeLengthOrder) w.Put(tokenLength[sym], 3);
    for (int t = 0; t < tokenCount; ++t) {
        const int s = tokens[t].symbol;
        w.Put(tokenCode[s], 3);
        if (s >= 16) w.Put(tokens[t].extra, kRepeatExtraBits[s - 16]);
    }
    auto put = [&](int sym) { w.Put(code[sym], length[sym]); };
    for (size_t row = 0; row < rows; ++row) {
        put(first);
        if (zeros == 0) continue;
        put(0);
        for (size_t k = 0; k < copies; ++k) {
            put(kLength258);
            w.Put(0, 1);  // distance 1
        }
        if (tail) {
            put(257 + tailCode);
            w.Put(static_cast<uint32_t>(tail - kLengthBase[tailCode]), kLengthExtra[tailCode]);
            w.Put(0, 1);
        }
        for (size_t k = 0; k < tailZeros; ++k) put(0);
    }
    put(kEndOfBlock);
    if (last) {
        w.Align();
        return;
    }
    w.Put(0, 3);
    w.Align();
    for (uint8_t b : {0x00, 0x00, 0xFF, 0xFF}) out.push_back(b);
}

// A stretch coded byte by byte and by runs of one byte: a piece that is not the last ends as
// zlib's sync flush ends it, with a block that is not final and an empty stored block.
void LiteralsPiece(const uint8_t* in, size_t n, bool last, Piece& piece) {
    piece.data.reset(new (std::nothrow) uint8_t[LiteralsBound(n)]);
    if (!piece.data) return;
    piece.size = CodeLiterals(in, n, last, piece.data.get());
    piece.adler = libdeflate_adler32(1, in, n);
    piece.ok = true;
}

// The rows of a zero-row span, checked to be such rows.
bool ZeroRowsPiece(const uint8_t* in, size_t n, size_t stride, bool last, Piece& piece) {
    for (size_t at = 0; at < n; at += stride)
        if (in[at] != in[0] ||
            std::any_of(in + at + 1, in + at + stride, [](uint8_t b) { return b != 0; }))
            return false;
    std::vector<uint8_t> out;
    WriteZeroRows(in[0], stride - 1, n / stride, last, out);
    piece.data.reset(new (std::nothrow) uint8_t[out.size()]);
    if (!piece.data) return false;
    std::copy(out.begin(), out.end(), piece.data.get());
    piece.size = out.size();
    piece.adler = libdeflate_adler32(1, in, n);
    piece.ok = true;
    return true;
}

}  // namespace

bool ZlibCompressSpans(const uint8_t* data, size_t size, const std::vector<Span>& spans, int level,
                       int threads, std::vector<uint8_t>& out) {
    const size_t count = std::max<size_t>(spans.size(), 1);
    std::vector<Piece> pieces;
    try {
        pieces.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::vector<Span> whole = {Span{0, size, 0}};
    const std::vector<Span>& list = spans.empty() ? whole : spans;
    size_t at = 0, searched = 0, literals = 0;
    for (const Span& s : list) {
        if (s.begin != at || s.end < s.begin || s.end > size || s.end - s.begin > kMaxPiece)
            return false;
        if (s.stride != 0 && (s.end == s.begin || (s.end - s.begin) % s.stride != 0)) return false;
        searched += s.stride == 0;
        literals += s.stride == 0 && s.literals && level > 0;
        at = s.end;
    }
    if (at != size) return false;

    std::atomic<size_t> next{0};
    auto work = [&] {
        libdeflate_compressor* const c = searched > literals ? ThreadCompressor(level) : nullptr;
        for (size_t i; (i = next++) < count;) {
            const Span& s = list[i];
            try {
                if (s.stride != 0)
                    ZeroRowsPiece(data + s.begin, s.end - s.begin, s.stride, i + 1 == count,
                                  pieces[i]);
                else if (s.literals && level > 0)
                    LiteralsPiece(data + s.begin, s.end - s.begin, i + 1 == count, pieces[i]);
                else if (c)
                    DeflatePiece(c, data + s.begin, s.end - s.begin, i + 1 == count, pieces[i]);
            } catch (const std::exception&) {
                pieces[i].ok = false;
            }
        }
    };
    const size_t helpers =
        std::min<size_t>(static_cast<size_t>(std::max(threads, 1)), std::max<size_t>(searched, 1)) -
        1;
    // Each thread takes pieces until none is left.
    imaging::RunInParallel(static_cast<int>(helpers) + 1, [&](int) { work(); });

    size_t total = 6;
    uLong adler = 1;
    for (size_t i = 0; i < count; ++i) {
        if (!pieces[i].ok) return false;
        total += pieces[i].size;
        adler = i == 0 ? pieces[i].adler
                       : adler32_combine(adler, pieces[i].adler,
                                         static_cast<z_off_t>(list[i].end - list[i].begin));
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

bool ZlibCompressInPieces(const uint8_t* data, size_t size, const std::vector<size_t>& cuts,
                          int level, std::vector<uint8_t>& out) {
    std::vector<Span> spans;
    try {
        spans.reserve(cuts.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t begin = 0;
    for (size_t cut : cuts) {
        if (cut <= begin || cut >= size) return false;
        spans.push_back(Span{begin, cut, 0});
        begin = cut;
    }
    spans.push_back(Span{begin, size, 0});
    return ZlibCompressSpans(data, size, spans, level, static_cast<int>(spans.size()), out);
}

}  // namespace pdfimage
