#include "pdfimage/row_filter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "imaging/parallel.h"
#include "pdfimage/deflate.h"

namespace pdfimage {

namespace {

inline uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<uint8_t>((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c));
}

#ifdef __SSE2__
// Eight samples at once in 16-bit lanes. The encoder knows every neighbour beforehand, so unlike
// the decoder nothing depends on the result for the pixel to the left.
inline __m128i PaethPredict16(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i sum = _mm_add_epi16(bc, ac);
    const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
    const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
    const __m128i pc = _mm_max_epi16(sum, _mm_sub_epi16(zero, sum));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_and_si128(notB, c), _mm_andnot_si128(notB, b));
    return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
}
#endif

// Bytes of a filtered row that are not in all-zero runs of 8: flat colour filters to zeros,
// which deflate takes cheaply; varied data costs several times more per byte.
uint32_t BusyBytes(const uint8_t* filtered, size_t n) {
    uint32_t busy = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, filtered + i, 8);
        busy += w != 0 ? 8 : 0;
    }
    return busy + static_cast<uint32_t>(n - i);
}

// What compressing a piece costs, in tenths of the time deflate takes for a byte of a zero run,
// measured with libdeflate 1.14 on printed pages: a varied byte costs far more at the text
// level (6) than one level lower, where its search gives up sooner. A piece that is not the
// last is also inflated once more to find its last block.
struct PieceCosts {
    uint64_t plain, busy, walkPlain, walkBusy;
};
PieceCosts CostsAt(int level) {
    return level >= 6 ? PieceCosts{10, 260, 5, 20} : PieceCosts{10, 40, 2, 9};
}

// Cuts between rows that give each of `pieces` pieces about the same work.
std::vector<size_t> ChooseCuts(const std::vector<uint32_t>& busy, size_t stride, int pieces,
                               int level) {
    std::vector<size_t> cuts;
    if (pieces < 2) return cuts;
    const PieceCosts c = CostsAt(level);
    uint64_t deflate = 0, walk = 0;
    for (uint32_t b : busy) {
        deflate += c.plain * stride + c.busy * b;
        walk += c.walkPlain * stride + c.walkBusy * b;
    }
    const uint64_t k = static_cast<uint64_t>(pieces);
    const uint64_t target = (deflate + walk * (k - 1) / k) / k;
    uint64_t acc = 0;
    for (size_t y = 0; y + 1 < busy.size() && cuts.size() + 1 < k; ++y) {
        acc += (c.plain + c.walkPlain) * stride + (c.busy + c.walkBusy) * uint64_t{busy[y]};
        if (acc >= target) {
            cuts.push_back(stride * (y + 1));
            acc = 0;
        }
    }
    return cuts;
}

}  // namespace

void PaethFilterRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out) {
    size_t i = 0;
    for (; i < bpp && i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - prev[i]);
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i - bpp));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - bpp));
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i lo = PaethPredict16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                          _mm_unpacklo_epi8(c, zero));
        const __m128i hi = PaethPredict16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                          _mm_unpackhi_epi8(c, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_sub_epi8(x, _mm_packus_epi16(lo, hi)));
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<uint8_t>(cur[i] - Paeth(cur[i - bpp], prev[i], prev[i - bpp]));
}

bool CompressPngRows(int height, size_t rowBytes, int bytesPerPixel, const RowSource& row,
                     int level, int threads, std::vector<uint8_t>& workspace,
                     std::vector<uint8_t>& out) {
    if (height <= 0 || rowBytes == 0 || bytesPerPixel <= 0 ||
        static_cast<size_t>(bytesPerPixel) > rowBytes)
        return false;
    const size_t stride = rowBytes + 1;
    if (stride > SIZE_MAX / static_cast<size_t>(height) ||
        stride * static_cast<size_t>(height) > (size_t{1} << 32))
        return false;
    const size_t total = stride * static_cast<size_t>(height);
    // Below a megabyte a second thread and a cut cost more than they bring.
    if (total < (size_t{1} << 20)) threads = 1;
    threads = std::max(1, std::min(threads, height / 16));

    std::vector<uint32_t> busy;
    try {
        if (workspace.size() < total) workspace.resize(total);
        busy.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        std::vector<uint8_t>().swap(workspace);
        return false;
    }
    uint8_t* const filtered = workspace.data();
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    std::atomic<bool> ok{true};
    const bool started = imaging::ForEachBand(height, threads, [&](int first, int last) {
        std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[2 * rowBytes]);
        if (!scratch) {
            ok = false;
            return;
        }
        uint8_t* spare[2] = {scratch.get(), scratch.get() + rowBytes};
        const uint8_t* prev;
        if (first == 0) {
            std::memset(spare[1], 0, rowBytes);
            prev = spare[1];
        } else {
            prev = row(first - 1, spare[1]);
        }
        for (int y = first; y < last; ++y) {
            // Never fill the scratch row that `prev` may point at.
            uint8_t* unused = prev == spare[0] ? spare[1] : spare[0];
            const uint8_t* cur = row(y, unused);
            uint8_t* o = filtered + stride * static_cast<size_t>(y);
            o[0] = 4;  // Paeth
            if (std::memcmp(cur, prev, rowBytes) == 0) {
                // A row like the one above (blank paper, mostly) predicts itself exactly.
                std::memset(o + 1, 0, rowBytes);
                busy[static_cast<size_t>(y)] = 0;
            } else {
                PaethFilterRow(cur, prev, rowBytes, bpp, o + 1);
                busy[static_cast<size_t>(y)] = BusyBytes(o + 1, rowBytes);
            }
            prev = cur;
        }
    });
    if (!started || !ok) return false;

    // Photographs (much varied data) go one level lower: for them the higher level takes over
    // half again the time for about 2% of size, while text pages gain about 8% from it.
    uint64_t busyBytes = 0;
    for (uint32_t b : busy) busyBytes += b;
    if (level > 1 && busyBytes * 12 > total) --level;
    return ZlibCompressInPieces(filtered, total, ChooseCuts(busy, stride, threads, level), level,
                                out);
}

}  // namespace pdfimage
