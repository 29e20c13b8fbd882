#include "pdfimage/literal_coder.h"

#include <algorithm>
#include <cstring>

#include "pdfimage/deflate_format.h"
#include "pdfimage/huffman.h"

namespace pdfimage {

namespace {

// A block's bytes: at most what one stored block holds, so that a block the codes cannot shrink
// is stored whole. Noise keeps its statistics from row to row, so longer blocks would only save
// a little of their headers.
constexpr size_t kBlockBytes = 65535;
constexpr int kMaxCodeLengthBits = 7;

// Bits least significant first, handed out four bytes at a time.
class BitSink {
public:
    explicit BitSink(uint8_t* out) : p_(out) {}
    // `n` at most 32; `bits` below 1 << n.
    void Put(uint64_t bits, int n) {
        acc_ |= bits << fill_;
        fill_ += n;
        if (fill_ >= 32) {
            for (int i = 0; i < 4; ++i) p_[i] = static_cast<uint8_t>(acc_ >> (8 * i));
            p_ += 4;
            acc_ >>= 32;
            fill_ -= 32;
        }
    }
    // Zero bits to the next byte boundary, and every bit written out.
    void Align() {
        for (; fill_ > 0; fill_ -= 8, acc_ >>= 8) *p_++ = static_cast<uint8_t>(acc_);
        fill_ = 0;
        acc_ = 0;
    }
    // Bytes as they are; only on a byte boundary.
    void Raw(const uint8_t* data, size_t n) {
        std::memcpy(p_, data, n);
        p_ += n;
    }
    uint8_t* End() const { return p_; }

private:
    uint8_t* p_;
    uint64_t acc_ = 0;
    int fill_ = 0;
};

// For a run length 3..258: its length symbol's index k (symbol 257 + k).
struct LengthCodes {
    uint8_t index[259];
    LengthCodes() {
        for (int k = 0, len = 3; len <= 258; ++len) {
            while (k < 28 && kLengthBase[k + 1] <= len) ++k;
            index[len] = static_cast<uint8_t>(k);
        }
    }
};
const LengthCodes& Lengths() {
    static const LengthCodes codes;
    return codes;
}

// How many of the `most` bytes at p are `byte`, eight compared at a time.
inline size_t RunLength(const uint8_t* p, uint8_t byte, size_t most) {
    size_t same = 0;
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const uint64_t all = 0x0101010101010101u * byte;
    for (; same + 8 <= most; same += 8) {
        uint64_t word;
        std::memcpy(&word, p + same, 8);
        if (const uint64_t differ = word ^ all) return same + __builtin_ctzll(differ) / 8;
    }
#endif
    while (same < most && p[same] == byte) ++same;
    return same;
}

// Walks the symbols of in[begin, end): literal(byte) for a byte, run(length) for a run of the
// byte before it. Runs look back only within `in`; the first byte is always a literal.
template <typename Literal, typename Run>
void ForEachSymbol(const uint8_t* in, size_t begin, size_t end, Literal literal, Run run) {
    size_t i = begin;
    if (i == 0 && i < end) literal(in[i++]);
    while (i < end) {
        const uint8_t before = in[i - 1];
        if (in[i] != before) {
            literal(in[i++]);
            continue;
        }
        const size_t same = RunLength(in + i, before, std::min<size_t>(258, end - i));
        if (same >= 3) {
            run(static_cast<unsigned>(same));
        } else {
            for (size_t k = 0; k < same; ++k) literal(before);
        }
        i += same;
    }
}

void StoredBlock(BitSink& bits, const uint8_t* data, size_t n, bool final) {
    bits.Put(final ? 1 : 0, 3);  // final flag, then type 00: stored
    bits.Align();
    const uint8_t header[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                               static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)};
    bits.Raw(header, 4);
    if (n) bits.Raw(data, n);
}

// One block of in[begin, end): dynamic codes, or stored when that is no larger.
void Block(const uint8_t* in, size_t begin, size_t end, bool final, BitSink& bits) {
    const LengthCodes& lengths = Lengths();
    uint32_t count[kLiteralCodes] = {};
    ForEachSymbol(
        in, begin, end, [&](uint8_t byte) { ++count[byte]; },
        [&](unsigned run) { ++count[257 + lengths.index[run]]; });
    count[kEndOfBlock] = 1;
    uint8_t length[kLiteralCodes];
    CodeLengths(count, kLiteralCodes, kMaxCodeBits, length);
    int literalCodes = kLiteralCodes;
    while (length[literalCodes - 1] == 0) --literalCodes;
    // The lengths as the header sends them: the literal/length code's, then the distance code's.
    // Distances are all 1: two one-bit codes, the second unused.
    uint8_t sent[kLiteralCodes + 2];
    std::copy(length, length + literalCodes, sent);
    sent[literalCodes] = sent[literalCodes + 1] = 1;

    LengthToken tokens[kLiteralCodes + 2];
    const int tokenCount = LengthTokens(sent, literalCodes + 2, tokens);
    uint32_t tokenUses[kCodeLengthCodes] = {};
    for (int t = 0; t < tokenCount; ++t) ++tokenUses[tokens[t].symbol];
    uint8_t tokenLength[kCodeLengthCodes];
    CodeLengths(tokenUses, kCodeLengthCodes, kMaxCodeLengthBits, tokenLength);
    int orderCount = kCodeLengthCodes;
    while (orderCount > 4 && tokenLength[kCodeLengthOrder[orderCount - 1]] == 0) --orderCount;

    uint64_t cost = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(orderCount);
    for (int s = 0; s < kCodeLengthCodes; ++s) {
        const int extra = s >= 16 ? kRepeatExtraBits[s - 16] : 0;
        cost += uint64_t{tokenUses[s]} * (tokenLength[s] + extra);
    }
    for (int s = 0; s < kLiteralCodes; ++s) {
        const int extra = s > kEndOfBlock ? kLengthExtra[s - 257] + 1 : 0;  // + the distance bit
        cost += uint64_t{count[s]} * (length[s] + extra);
    }
    // Stored: its three bits, at most seven to the byte boundary, LEN and NLEN, the bytes.
    if (cost >= 3 + 7 + 32 + 8 * uint64_t{end - begin}) {
        StoredBlock(bits, in + begin, end - begin, final);
        return;
    }

    uint32_t code[kLiteralCodes], tokenCode[kCodeLengthCodes];
    CanonicalCodes(length, kLiteralCodes, code);
    CanonicalCodes(tokenLength, kCodeLengthCodes, tokenCode);
    bits.Put(final ? 1 : 0, 1);
    bits.Put(2, 2);  // dynamic codes
    bits.Put(static_cast<uint32_t>(literalCodes - 257), 5);
    bits.Put(2 - 1, 5);
    bits.Put(static_cast<uint32_t>(orderCount - 4), 4);
    for (int i = 0; i < orderCount; ++i) bits.Put(tokenLength[kCodeLengthOrder[i]], 3);
    for (int t = 0; t < tokenCount; ++t) {
        const int s = tokens[t].symbol;
        bits.Put(tokenCode[s], tokenLength[s]);
        if (s >= 16) bits.Put(tokens[t].extra, kRepeatExtraBits[s - 16]);
    }
    // Each symbol whole in one call: a literal's code, or a length's code, its extra bits and the
    // distance code (0, one bit), at most 21 bits.
    uint32_t send[kLiteralCodes];
    for (int s = 0; s < kLiteralCodes; ++s) send[s] = code[s] | uint32_t{length[s]} << 24;
    // A copy of the sink that nothing else can see stays in registers while bytes are written.
    BitSink local = bits;
    ForEachSymbol(
        in, begin, end,
        [&](uint8_t byte) { local.Put(send[byte] & 0xFFFFFF, static_cast<int>(send[byte] >> 24)); },
        [&](unsigned run) {
            const unsigned k = lengths.index[run];
            const uint32_t s = send[257 + k];
            const int len = static_cast<int>(s >> 24);
            local.Put((s & 0xFFFFFF) | uint64_t{run - kLengthBase[k]} << len,
                      len + kLengthExtra[k] + 1);
        });
    local.Put(code[kEndOfBlock], length[kEndOfBlock]);
    bits = local;
}

}  // namespace

size_t LiteralsBound(size_t n) {
    // A block is never larger than stored (five bytes of framing and its bytes), plus the bits
    // left over from the one before, plus the ending.
    return n + 6 * (n / kBlockBytes + 3) + 16;
}

size_t CodeLiterals(const uint8_t* in, size_t n, bool last, uint8_t* out) {
    BitSink bits(out);
    for (size_t begin = 0; begin < n; begin += kBlockBytes) {
        const size_t end = std::min(n, begin + kBlockBytes);
        Block(in, begin, end, last && end == n, bits);
    }
    if (n == 0 || !last) StoredBlock(bits, nullptr, 0, last);  // the empty ending: a sync flush
    bits.Align();
    return static_cast<size_t>(bits.End() - out);
}

}  // namespace pdfimage
