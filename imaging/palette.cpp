/*
 * Turns rows of pixels into colour numbers for an indexed image and packs those numbers at 1, 2, 4
 * or 8 bits. ColourNumbering keeps an open-addressed hash table of up to 256 colours, numbered in
 * the order they are first met. Find both looks up a colour and gives new colours their number.
 * AddRow collects a row's colours, and IndexRow writes a row's numbers, reusing the numbers of the
 * row above where the pixels match. PackIndexRow then packs a row of numbers with the first sample
 * in the highest bits, using SSE2 for whole groups and a byte-at-a-time tail.
 */
#include "imaging/palette.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace imaging {

namespace {

// No 0xRRGGBB value reaches this, so it marks both an empty hash slot and the absence of a
// previous colour.
constexpr uint32_t kNoColour = 0xFFFFFFFFu;

// Indexes one row of `w` pixels into `band`: see ColourNumbering::IndexRow.
template <bool Bgr>
bool IndexRowAs(const uint8_t* cur, const uint8_t* above, const uint8_t* aboveIndex, int w,
                ColourNumbering& band, uint8_t* out) {
    // The colour of the previous pixel and its number. A pixel equal to the previous one reuses
    // lastIndex without a lookup.
    uint32_t last = kNoColour;
    uint8_t lastIndex = 0;
#ifdef __SSE2__
    // 16 pixels of the last colour, as 48 bytes: the run that a single comparison can skip.
    uint32_t runColour = kNoColour;
    // Built only when `last` changes (see runColour), so long stretches of one colour pay for it
    // once.
    __m128i run[3] = {};
#endif
    int x = 0;
    while (x < w) {
#ifdef __SSE2__
        // Only when 16 whole pixels remain: the three 16-byte loads read bytes 3x to 3x+47, which
        // stay inside the row.
        if (x + 16 <= w) {
            const uint8_t* p = cur + 3 * static_cast<size_t>(x);
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
            if (above) {
                const uint8_t* q = above + 3 * static_cast<size_t>(x);
                const __m128i eq = _mm_and_si128(
                    _mm_and_si128(
                        _mm_cmpeq_epi8(a0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q))),
                        _mm_cmpeq_epi8(a1,
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)))),
                    _mm_cmpeq_epi8(a2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32))));
                // Every byte lane equal means all 48 bytes match the row above. The 16 numbers are
                // then copied from it.
                if (_mm_movemask_epi8(eq) == 0xFFFF) {
                    std::memcpy(out + x, aboveIndex + x, 16);
                    x += 16;
                    continue;
                }
            }
            // The first pixel of a row has no previous colour, so this comparison cannot apply
            // until one pixel is indexed.
            if (last != kNoColour) {
                if (runColour != last) {
                    uint8_t bytes[48];
                    for (int i = 0; i < 48; i += 3) {
                        // The pattern is laid out in the row's own byte order: for B G R rows,
                        // byte 0 is B (bits 0-7 of 0xRRGGBB).
                        bytes[i] = static_cast<uint8_t>(last >> (Bgr ? 0 : 16));
                        bytes[i + 1] = static_cast<uint8_t>(last >> 8);
                        bytes[i + 2] = static_cast<uint8_t>(last >> (Bgr ? 16 : 0));
                    }
                    for (int i = 0; i < 3; ++i)
                        run[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
                    runColour = last;
                }
                const __m128i eq = _mm_and_si128(
                    _mm_and_si128(_mm_cmpeq_epi8(a0, run[0]), _mm_cmpeq_epi8(a1, run[1])),
                    _mm_cmpeq_epi8(a2, run[2]));
                if (_mm_movemask_epi8(eq) == 0xFFFF) {
                    std::memset(out + x, lastIndex, 16);
                    x += 16;
                    continue;
                }
            }
        }
#endif
        // Indexes at most 16 pixels one at a time before the SSE2 test is tried again. This also
        // handles a tail of fewer than 16.
        for (const int end = std::min(w, x + 16); x < end; ++x) {
            const size_t at = 3 * static_cast<size_t>(x);
            const uint32_t c = PixelValue(cur + at, Bgr);
            if (c != last) {
                // A pixel equal to the one above takes that pixel's number and skips the hash
                // lookup. This relies on aboveIndex holding numbers from this same numbering.
                if (above && c == PixelValue(above + at, Bgr)) {
                    lastIndex = aboveIndex[x];
                } else {
                    const int i = band.Find(c);
                    // At a 257th colour the row fails part-way, and `out` is left partly written.
                    if (i < 0) return false;
                    lastIndex = static_cast<uint8_t>(i);
                }
                last = c;
            }
            out[x] = lastIndex;
        }
    }
    return true;
}

}  // namespace

void ColourNumbering::Clear() {
    // Only the keys are reset. index_ is read only where a key is set, and colours_ only below
    // count_.
    std::fill(key_, key_ + kSlots, kNoColour);
    count_ = 0;
}

int ColourNumbering::Find(uint32_t c) {
    // Multiplying and keeping the top 10 bits of the 32-bit product gives a slot from 0 to 1023.
    // Probing is linear with wrap-around. It always ends, because at most 256 of the 1024 slots
    // are ever filled.
    for (unsigned h = (c * 0x9E3779B1u) >> 22;; h = (h + 1) & (kSlots - 1)) {
        if (key_[h] == c) return index_[h];
        if (key_[h] != kNoColour) continue;
        // When the table is full, a new colour gets no slot and no number.
        if (count_ == 256) return -1;
        key_[h] = c;
        index_[h] = static_cast<uint8_t>(count_);
        colours_[count_] = c;
        return static_cast<int>(count_++);
    }
}

bool ColourNumbering::AddRow(const uint8_t* row, int width, bool bgr) {
    uint32_t last = kNoColour;
    for (int x = 0; x < width; ++x) {
        const uint32_t c = PixelValue(row + 3 * static_cast<size_t>(x), bgr);
        // A run of equal pixels costs one Find at its start.
        if (c != last && Find(c) < 0) return false;
        last = c;
    }
    return true;
}

bool ColourNumbering::IndexRow(const uint8_t* row, const uint8_t* above, const uint8_t* aboveIndex,
                               int width, bool bgr, uint8_t* out) {
    return bgr ? IndexRowAs<true>(row, above, aboveIndex, width, *this, out)
               : IndexRowAs<false>(row, above, aboveIndex, width, *this, out);
}

void PackIndexRow(const uint8_t* indices, int width, int bits, uint8_t* out) {
    const size_t w = static_cast<size_t>(width);
    // At 8 bits the numbers are already one per byte.
    if (bits == 8) {
        std::memcpy(out, indices, w);
        return;
    }
    size_t o = 0, x = 0;
#ifdef __SSE2__
    // Neighbouring samples joined in 16-bit lanes, the first one high, then narrowed to bytes.
    const __m128i low = _mm_set1_epi16(0x00FF);
    // In a little-endian 16-bit lane, the earlier sample is the low byte. With shift 4 and samples
    // 3 and 9, (3 << 4) | 9 = 0x39. This relies on every number being below 1 << bits.
    auto join = [&](__m128i v, int shift) {
        return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, low), shift), _mm_srli_epi16(v, 8));
    };
    auto at = [&](size_t i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
    };
    if (bits == 4) {
        // Each group of 32 numbers becomes 16 lanes, which are narrowed to 16 bytes of two samples
        // each.
        for (; x + 32 <= w; x += 32, o += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o),
                             _mm_packus_epi16(join(at(x), 4), join(at(x + 16), 4)));
    } else if (bits == 2) {
        // Two stages: pairs are first joined into 4-bit values, then pairs of those are joined
        // into bytes of four samples. 64 numbers become 16 bytes.
        for (; x + 64 <= w; x += 64, o += 16) {
            const __m128i a = _mm_packus_epi16(join(at(x), 2), join(at(x + 16), 2));
            const __m128i b = _mm_packus_epi16(join(at(x + 32), 2), join(at(x + 48), 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o),
                             _mm_packus_epi16(join(a, 4), join(b, 4)));
        }
    } else {
        // Shifting each lane left by 7 moves each byte's lowest bit into its top bit, which is the
        // bit movemask reads. This needs numbers of 0 or 1.
        for (; x + 16 <= w; x += 16, o += 2) {
            // movemask gives the first sample in the lowest bit; PDF wants it in the highest.
            const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(at(x), 7)));
            out[o] = ReverseBits(static_cast<uint8_t>(m));
            out[o + 1] = ReverseBits(static_cast<uint8_t>(m >> 8));
        }
    }
#endif
    // The bytes left after the SSE2 groups, or the whole row without SSE2, are filled perByte
    // samples at a time, the earliest shifted highest.
    const int perByte = 8 / bits;
    for (; x + static_cast<size_t>(perByte) <= w; x += static_cast<size_t>(perByte)) {
        unsigned b = 0;
        for (int i = 0; i < perByte; ++i) b = b << bits | indices[x + static_cast<size_t>(i)];
        out[o++] = static_cast<uint8_t>(b);
    }
    if (x < w) {
        unsigned b = 0;
        int used = 0;
        for (; x < w; ++x, ++used) b = b << bits | indices[x];
        // Moves the last samples to the top and leaves the unused low bits zero. Example: width 5
        // at 2 bits leaves one sample, shifted by 2 * (4 - 1) = 6 into bits 6 and 7.
        out[o] = static_cast<uint8_t>(b << (bits * (perByte - used)));
    }
}

}  // namespace imaging
