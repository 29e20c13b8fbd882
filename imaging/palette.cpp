#include "imaging/palette.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/parallel.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace imaging {

namespace {

constexpr uint32_t kNoColour = 0xFFFFFFFFu;
constexpr unsigned kSlots = 1024;  // a quarter full at most: short probes

// The colours one band of rows has met, numbered as met.
struct BandColours {
    uint32_t key[kSlots];
    uint8_t index[kSlots];
    uint32_t colours[256];
    unsigned count = 0;
    int first = 0;  // the band's first row

    BandColours() { std::fill(key, key + kSlots, kNoColour); }

    // The colour's number, given one when new; -1 for a 257th colour.
    int Find(uint32_t c) {
        for (unsigned h = (c * 0x9E3779B1u) >> 22;; h = (h + 1) & (kSlots - 1)) {
            if (key[h] == c) return index[h];
            if (key[h] != kNoColour) continue;
            if (count == 256) return -1;
            key[h] = c;
            index[h] = static_cast<uint8_t>(count);
            colours[count] = c;
            return static_cast<int>(count++);
        }
    }
};

// A pixel as one number that orders colours by R, then G, then B.
template <bool Bgr>
inline uint32_t Pixel(const uint8_t* p) {
    return Bgr ? uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]
               : uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// Indexes one row of `w` pixels. `above` and `aboveIndex` are the row above and its indices in
// the same band's numbering, or null for the band's first row. False past 256 colours.
template <bool Bgr>
bool IndexRow(const uint8_t* cur, const uint8_t* above, const uint8_t* aboveIndex, int w,
              BandColours& band, uint8_t* out) {
    uint32_t last = kNoColour;
    uint8_t lastIndex = 0;
#ifdef __SSE2__
    // 16 pixels of the last colour, as 48 bytes: the run that a single comparison can skip.
    uint32_t runColour = kNoColour;
    __m128i run[3] = {};
#endif
    int x = 0;
    while (x < w) {
#ifdef __SSE2__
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
                if (_mm_movemask_epi8(eq) == 0xFFFF) {
                    std::memcpy(out + x, aboveIndex + x, 16);
                    x += 16;
                    continue;
                }
            }
            if (last != kNoColour) {
                if (runColour != last) {
                    uint8_t bytes[48];
                    for (int i = 0; i < 48; i += 3) {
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
        for (const int end = std::min(w, x + 16); x < end; ++x) {
            const size_t at = 3 * static_cast<size_t>(x);
            const uint32_t c = Pixel<Bgr>(cur + at);
            if (c != last) {
                if (above && c == Pixel<Bgr>(above + at)) {
                    lastIndex = aboveIndex[x];
                } else {
                    const int i = band.Find(c);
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

bool IndexRgbRows(int width, int height, const RowSource& row, int threads, uint8_t* indices,
                  Palette& palette, bool bgr) {
    if (width <= 0 || height <= 0) return false;
    const size_t w = static_cast<size_t>(width), rowBytes = 3 * w;
    // Below a megabyte a second thread costs more than it brings.
    if (rowBytes * static_cast<size_t>(height) < (size_t{1} << 20)) threads = 1;
    threads = std::max(1, std::min(threads, height / 16));
    std::unique_ptr<BandColours[]> bands(new (std::nothrow) BandColours[threads]);
    if (!bands) return false;

    std::atomic<bool> more{false};  // a band met a 257th colour: the image stays RGB
    std::atomic<int> nextBand{0};
    std::atomic<bool> ok{true};
    imaging::ForEachBand(height, threads, [&](int first, int last) {
        BandColours& band = bands[static_cast<size_t>(nextBand++)];
        band.first = first;
        std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[2 * rowBytes]);
        if (!scratch) {
            ok = false;
            return;
        }
        uint8_t* spare[2] = {scratch.get(), scratch.get() + rowBytes};
        const uint8_t* prev = nullptr;
        for (int y = first; y < last && !more; ++y) {
            uint8_t* unused = prev == spare[0] ? spare[1] : spare[0];
            const uint8_t* cur = row(y, unused);
            uint8_t* out = indices + w * static_cast<size_t>(y);
            if (prev && std::memcmp(cur, prev, rowBytes) == 0) {
                std::memcpy(out, out - w, w);
            } else if (!(bgr ? IndexRow<true> : IndexRow<false>)(cur, prev,
                                                                 prev ? out - w : nullptr, width,
                                                                 band, out)) {
                more = true;
                return;
            }
            prev = cur;
        }
    });
    if (!ok || more) return false;

    // The bands' colours together, in order of value, and each band's numbers mapped to theirs.
    std::vector<uint32_t> merged;
    for (int b = 0; b < threads; ++b)
        merged.insert(merged.end(), bands[b].colours, bands[b].colours + bands[b].count);
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    if (merged.size() > 256) return false;
    if (threads > 1 || merged.size() > 1) {
        imaging::ForEachBand(height, threads, [&](int first, int last) {
            const BandColours* band = &bands[0];
            for (int b = 0; b < threads; ++b)
                if (bands[b].first == first) band = &bands[b];
            uint8_t map[256] = {};
            for (unsigned i = 0; i < band->count; ++i)
                map[i] = static_cast<uint8_t>(
                    std::lower_bound(merged.begin(), merged.end(), band->colours[i]) -
                    merged.begin());
            bool identity = true;
            for (unsigned i = 0; i < band->count; ++i) identity = identity && map[i] == i;
            if (identity) return;
            uint8_t* p = indices + w * static_cast<size_t>(first);
            uint8_t* const end = indices + w * static_cast<size_t>(last);
            for (; p < end; ++p) *p = map[*p];
        });
    }
    palette.rgb.clear();
    for (uint32_t c : merged) {
        palette.rgb.push_back(static_cast<uint8_t>(c >> 16));
        palette.rgb.push_back(static_cast<uint8_t>(c >> 8));
        palette.rgb.push_back(static_cast<uint8_t>(c));
    }
    const size_t n = merged.size();
    palette.bits = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    return true;
}

void PackIndexRow(const uint8_t* indices, int width, int bits, uint8_t* out) {
    const size_t w = static_cast<size_t>(width);
    if (bits == 8) {
        std::memcpy(out, indices, w);
        return;
    }
    size_t o = 0, x = 0;
#ifdef __SSE2__
    // Neighbouring samples joined in 16-bit lanes, the first one high, then narrowed to bytes.
    const __m128i low = _mm_set1_epi16(0x00FF);
    auto join = [&](__m128i v, int shift) {
        return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, low), shift), _mm_srli_epi16(v, 8));
    };
    auto at = [&](size_t i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
    };
    if (bits == 4) {
        for (; x + 32 <= w; x += 32, o += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o),
                             _mm_packus_epi16(join(at(x), 4), join(at(x + 16), 4)));
    } else if (bits == 2) {
        for (; x + 64 <= w; x += 64, o += 16) {
            const __m128i a = _mm_packus_epi16(join(at(x), 2), join(at(x + 16), 2));
            const __m128i b = _mm_packus_epi16(join(at(x + 32), 2), join(at(x + 48), 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o),
                             _mm_packus_epi16(join(a, 4), join(b, 4)));
        }
    } else {
        for (; x + 16 <= w; x += 16, o += 2) {
            // movemask gives the first sample in the lowest bit; PDF wants it in the highest.
            const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(at(x), 7)));
            out[o] = ReverseBits(static_cast<uint8_t>(m));
            out[o + 1] = ReverseBits(static_cast<uint8_t>(m >> 8));
        }
    }
#endif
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
        out[o] = static_cast<uint8_t>(b << (bits * (perByte - used)));
    }
}

}  // namespace imaging
