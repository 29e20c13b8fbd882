/*
 * Walks a raw deflate stream block by block without producing any output. It uses a bit reader
 * that peeks whole little-endian words, a table-driven Huffman decoder built from code lengths,
 * and readers for a dynamic header and for a block's symbols. FindLastDeflateBlock reads each
 * block's header, skips stored bytes or decodes symbols just far enough to learn their bit
 * lengths, and stops at the block with the final flag. Reads past the end see zeros, so bounds are
 * checked with Past after a header or a symbol rather than before every read.
 */
#include "pdfimage/deflate_blocks.h"

#include <cstring>
#include <vector>

namespace pdfimage {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "bits are peeked as little-endian words");

// Deflate's bits, least significant first, read from a bit position.
class Bits {
public:
    Bits(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // At least 56 bits from the position; zeros past the end.
    uint64_t Peek() const {
        const size_t byte = static_cast<size_t>(pos >> 3);
        uint64_t v = 0;
        // Eight whole bytes when they lie inside the data; near the end only the bytes that exist
        // are put in, so nothing past size_ is read.
        if (byte + 8 <= size_) {
            std::memcpy(&v, data_ + byte, 8);
        } else {
            for (size_t i = 0; byte + i < size_ && i < 8; ++i)
                v |= uint64_t{data_[byte + i]} << (8 * i);
        }
        return v >> (pos & 7);
    }
    uint32_t Get(int n) {
        // n must stay below 64 for the mask and the result is cut to 32 bits; callers read at most
        // 16.
        const uint32_t v = static_cast<uint32_t>(Peek() & ((uint64_t{1} << n) - 1));
        pos += static_cast<uint64_t>(n);
        return v;
    }
    // Ending exactly on the last bit is not past; only a position beyond size * 8 is.
    bool Past() const { return pos > uint64_t{size_} * 8; }

    uint64_t pos = 0;

private:
    const uint8_t* data_;
    size_t size_;
};

// A canonical Huffman code as a table indexed by the next `bits` bits of the stream: each entry
// is the symbol << 4 | its code length, 0 where no code starts.
struct Code {
    std::vector<uint16_t> table;
    int bits = 1;
    uint64_t mask = 1;

    // False when the lengths oversubscribe the code; an incomplete code is allowed (deflate's
    // single distance code), its missing codes fail when met.
    bool Build(const uint8_t* lengths, int count) {
        int perLength[16] = {};
        bits = 1;
        for (int s = 0; s < count; ++s) {
            ++perLength[lengths[s]];
            if (lengths[s] > bits) bits = lengths[s];
        }
        // Length 0 is counted and then dropped, so unused symbols take no code and do not shift
        // the others.
        perLength[0] = 0;
        // Kraft check: left is the number of codes still free at each length; it goes negative
        // only when a length is given more codes than remain.
        int left = 1;
        for (int len = 1; len <= 15; ++len) {
            left = (left << 1) - perLength[len];
            if (left < 0) return false;
        }
        uint32_t next[16] = {};
        // First canonical code of each length, as deflate defines it: lengths {2,1,3,3} start
        // length 1 at 0, length 2 at 2 (10), length 3 at 6 (110).
        for (int len = 1, code = 0; len <= 15; ++len) {
            code = (code + perLength[len - 1]) << 1;
            next[len] = static_cast<uint32_t>(code);
        }
        const size_t size = size_t{1} << bits;
        mask = size - 1;
        table.assign(size, 0);
        for (int s = 0; s < count; ++s) {
            const int len = lengths[s];
            if (len == 0) continue;
            // Reversed because the stream is read least significant bit first.
            uint32_t code = next[len]++, reversed = 0;
            for (int i = 0; i < len; ++i, code >>= 1) reversed = reversed << 1 | (code & 1);
            const uint16_t entry = static_cast<uint16_t>(s << 4 | len);
            // The entry repeats every 1 << len slots, so any value of the higher, unused bits of
            // the peek finds it.
            for (size_t i = reversed; i < size; i += size_t{1} << len) table[i] = entry;
        }
        return true;
    }
};

constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The code lengths of a dynamic block's two codes, from its header.
bool ReadDynamicHeader(Bits& in, Code& literals, Code& distances) {
    const int nLiterals = static_cast<int>(in.Get(5)) + 257;
    const int nDistances = static_cast<int>(in.Get(5)) + 1;
    const int nLengths = static_cast<int>(in.Get(4)) + 4;
    // Deflate allows at most 286 literal/length and 30 distance codes; the lengths array below is
    // sized to exactly that.
    if (nLiterals > 286 || nDistances > 30) return false;
    static const int kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                   11, 4,  12, 3, 13, 2, 14, 1, 15};
    uint8_t clLengths[19] = {};
    for (int i = 0; i < nLengths; ++i) clLengths[kOrder[i]] = static_cast<uint8_t>(in.Get(3));
    Code cl;
    if (!cl.Build(clLengths, 19)) return false;
    uint8_t lengths[286 + 30] = {};
    const int total = nLiterals + nDistances;
    for (int i = 0; i < total;) {
        const uint16_t e = cl.table[in.Peek() & cl.mask];
        // A zero entry means the bits match no code of the possibly incomplete code length code.
        if (!(e & 15)) return false;
        in.pos += e & 15;
        const int sym = e >> 4;
        if (sym < 16) {
            lengths[i++] = static_cast<uint8_t>(sym);
            continue;
        }
        int repeat;
        uint8_t value = 0;
        if (sym == 16) {
            // Code 16 copies the previous length, so it cannot come first; repeats may run from
            // the literal lengths on into the distance lengths, as deflate allows.
            if (i == 0) return false;
            value = lengths[i - 1];
            repeat = 3 + static_cast<int>(in.Get(2));
        } else if (sym == 17) {
            repeat = 3 + static_cast<int>(in.Get(3));
        } else {
            repeat = 11 + static_cast<int>(in.Get(7));
        }
        // A repeat must not overrun the two codes' combined count.
        if (i + repeat > total) return false;
        for (; repeat > 0; --repeat) lengths[i++] = value;
    }
    // Without a code for end-of-block the block could never end; reads past the data gave zeros,
    // so running out is caught here once.
    if (lengths[256] == 0 || in.Past()) return false;
    return literals.Build(lengths, nLiterals) && distances.Build(lengths + nLiterals, nDistances);
}

// Walks a Huffman-coded block's symbols up to its end-of-block code.
bool SkipSymbols(Bits& in, const Code& literals, const Code& distances) {
    for (;;) {
        uint64_t v = in.Peek();
        const uint16_t e = literals.table[v & literals.mask];
        if (!(e & 15)) return false;
        const int sym = e >> 4;
        in.pos += e & 15;
        if (sym < 256) {
            if (in.Past()) return false;
            continue;
        }
        if (sym == 256) return !in.Past();
        // Symbols 286 and 287 exist only in the fixed code and are never valid in data.
        if (sym > 285) return false;
        // 15 + 5 bits used of at least 56: the distance and its extra bits are in the same word.
        v >>= (e & 15);
        const int lengthExtra = kLengthExtra[sym - 257];
        v >>= lengthExtra;
        const uint16_t d = distances.table[v & distances.mask];
        // Likewise fixed distance symbols 30 and 31 are not valid.
        if (!(d & 15) || (d >> 4) >= 30) return false;
        // The distance's extra bits are skipped unread, since the copied bytes are never produced.
        in.pos += static_cast<uint64_t>(lengthExtra + (d & 15) + kDistanceExtra[d >> 4]);
    }
}

}  // namespace

bool FindLastDeflateBlock(const uint8_t* data, size_t size, uint64_t& header, uint64_t& end) {
    Bits in(data, size);
    Code literals, distances;
    bool fixedBuilt = false;
    Code fixedLiterals, fixedDistances;
    for (;;) {
        const uint64_t start = in.pos;
        const bool last = in.Get(1) != 0;
        const uint32_t type = in.Get(2);
        if (type == 0) {
            // A stored block's LEN and NLEN start on the next byte boundary.
            in.pos = (in.pos + 7) & ~uint64_t{7};
            const uint32_t len = in.Get(16), nlen = in.Get(16);
            // NLEN must be the ones' complement of LEN.
            if ((len ^ 0xFFFFu) != nlen) return false;
            in.pos += uint64_t{len} * 8;
        } else if (type == 1) {
            if (!fixedBuilt) {
                // The fixed codes: literals 0-143 take 8 bits, 144-255 9, 256-279 7, 280-287 8,
                // and the 30 distances 5 bits; built at most once per call, only when a fixed
                // block appears.
                uint8_t lengths[288 + 30];
                std::memset(lengths, 8, 144);
                std::memset(lengths + 144, 9, 112);
                std::memset(lengths + 256, 7, 24);
                std::memset(lengths + 280, 8, 8);
                std::memset(lengths + 288, 5, 30);
                fixedLiterals.Build(lengths, 288);
                fixedDistances.Build(lengths + 288, 30);
                fixedBuilt = true;
            }
            if (!SkipSymbols(in, fixedLiterals, fixedDistances)) return false;
        } else if (type == 2) {
            if (!ReadDynamicHeader(in, literals, distances) ||
                !SkipSymbols(in, literals, distances))
                return false;
        } else {
            return false;
        }
        // Each block advances at least three bits, so this check also ends the loop on truncated
        // data.
        if (in.Past()) return false;
        if (last) {
            header = start;
            end = in.pos;
            // The stream must end in the data's last byte: an end at bit 8001 needs size 1001, so
            // any bytes after the final block fail. header is the final flag's bit, the one a
            // caller clears to make the block not final.
            return (end + 7) / 8 == size;
        }
    }
}

}  // namespace pdfimage
