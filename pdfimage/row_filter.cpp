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

// What a filtered row holds: the sum of its residuals' sizes (a signed byte each), how many are
// zero, small (1 to 15 either way: noise, photographs) and large (edges of text and flat colour).
struct Residuals {
    uint64_t sum = 0;
    uint32_t zero = 0, small = 0, large = 0;
};
Residuals CountResiduals(const uint8_t* filtered, size_t n) {
    Residuals r;
    size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1), sixteen = _mm_set1_epi8(16);
    __m128i sum = zero, zeros = zero, large = zero;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(filtered + i));
        const __m128i size = _mm_min_epu8(v, _mm_sub_epi8(zero, v));
        const __m128i isLarge = _mm_cmpeq_epi8(_mm_max_epu8(size, sixteen), size);
        sum = _mm_add_epi64(sum, _mm_sad_epu8(size, zero));
        zeros =
            _mm_add_epi64(zeros, _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(v, zero), one), zero));
        large = _mm_add_epi64(large, _mm_sad_epu8(_mm_and_si128(isLarge, one), zero));
    }
    auto total = [](__m128i v) {
        return static_cast<uint32_t>(_mm_cvtsi128_si32(v) +
                                     _mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
    };
    r.sum = total(sum);
    r.zero = total(zeros);
    r.large = total(large);
    r.small = static_cast<uint32_t>(i) - r.zero - r.large;
#endif
    for (; i < n; ++i) {
        const int v = std::abs(static_cast<int>(static_cast<int8_t>(filtered[i])));
        r.sum += static_cast<uint64_t>(v);
        r.zero += v == 0;
        r.small += v != 0 && v < 16;
        r.large += v >= 16;
    }
    return r;
}

// What a row is to the compressor: searched, coded byte by byte (noise), or part of a long run of
// rows equal to the row above (written without a search).
enum class RowKind : uint8_t { Searched, Noise, Run };

// What compressing a row costs, in tenths of the time deflate takes for a byte of a zero run,
// measured with libdeflate 1.14 on printed pages: a varied byte costs far more at the text
// level (6) than one level lower, where its search gives up sooner. A piece that is not the
// last is also inflated once more to find its last block (`walk`). Noise coded byte by byte by
// zlib costs about five times a zero run's byte, the same for every byte, and zlib ends its
// pieces itself.
struct RowCost {
    uint64_t deflate = 0, walk = 0;
};
RowCost CostOf(RowKind kind, uint32_t busy, size_t stride, int level) {
    if (kind == RowKind::Run) return {};
    if (kind == RowKind::Noise) return {50 * stride, 0};
    return level >= 6
               ? RowCost{10 * stride + 260 * uint64_t{busy}, 5 * stride + 20 * uint64_t{busy}}
               : RowCost{10 * stride + 40 * uint64_t{busy}, 2 * stride + 9 * uint64_t{busy}};
}

// Cuts between rows that give each of `pieces` pieces about the same work.
std::vector<size_t> ChooseCuts(const std::vector<uint32_t>& busy, const std::vector<RowKind>& kind,
                               size_t stride, int pieces, int level) {
    std::vector<size_t> cuts;
    if (pieces < 2) return cuts;
    uint64_t deflate = 0, walk = 0;
    for (size_t y = 0; y < busy.size(); ++y) {
        const RowCost c = CostOf(kind[y], busy[y], stride, level);
        deflate += c.deflate;
        walk += c.walk;
    }
    const uint64_t k = static_cast<uint64_t>(pieces);
    const uint64_t target = (deflate + walk * (k - 1) / k) / k;
    uint64_t acc = 0;
    for (size_t y = 0; y + 1 < busy.size() && cuts.size() + 1 < k; ++y) {
        const RowCost c = CostOf(kind[y], busy[y], stride, level);
        acc += c.deflate + c.walk;
        if (acc >= target) {
            cuts.push_back(stride * (y + 1));
            acc = 0;
        }
    }
    return cuts;
}

// Rows equal to the row above, this many or more in a row, are not worth a search.
constexpr int kLongRun = 16;
// Noisy rows, this many or more in a row, are coded byte by byte; fewer are searched with the
// rows around them.
constexpr int kNoiseRun = 32;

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

void AverageFilterRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out) {
    size_t i = 0;
    for (; i < bpp && i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - prev[i] / 2);
#ifdef __SSE2__
    // The encoder knows every left neighbour beforehand, so sixteen samples go at once. pavgb
    // rounds up; the filter rounds down, one less where the sum is odd.
    const __m128i one = _mm_set1_epi8(1);
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i - bpp));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i avg =
            _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(x, avg));
    }
#endif
    for (; i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - (cur[i - bpp] + prev[i]) / 2);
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
    std::vector<RowKind> kind;
    try {
        if (workspace.size() < total) workspace.resize(total);
        busy.resize(static_cast<size_t>(height));
        kind.assign(static_cast<size_t>(height), RowKind::Searched);
    } catch (const std::bad_alloc&) {
        std::vector<uint8_t>().swap(workspace);
        return false;
    }
    uint8_t* const filtered = workspace.data();
    const size_t bpp = static_cast<size_t>(bytesPerPixel);
    std::atomic<bool> ok{true};
    imaging::ForEachBand(height, threads, [&](int first, int last) {
        std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[3 * rowBytes]);
        if (!scratch) {
            ok = false;
            return;
        }
        uint8_t* spare[2] = {scratch.get(), scratch.get() + rowBytes};
        uint8_t* const paeth = scratch.get() + 2 * rowBytes;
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
            uint32_t& b = busy[static_cast<size_t>(y)];
            if (std::memcmp(cur, prev, rowBytes) == 0) {
                // A row like the one above (blank paper, mostly) predicts itself exactly.
                o[0] = 2;  // Up
                std::memset(o + 1, 0, rowBytes);
                b = 0;
            } else {
                // The predictor with the smaller residuals, unless they are mostly edges: text
                // and flat colour, whose repeated shapes deflate finds better in the pixels
                // themselves, go unfiltered.
                AverageFilterRow(cur, prev, rowBytes, bpp, o + 1);
                const Residuals average = CountResiduals(o + 1, rowBytes);
                // Edges twice as many as small residuals: text, whatever Paeth would leave.
                Residuals paethed;
                if (average.large < 2 * average.small + 1) {
                    PaethFilterRow(cur, prev, rowBytes, bpp, paeth);
                    paethed = CountResiduals(paeth, rowBytes);
                } else {
                    paethed.sum = UINT64_MAX;
                }
                const bool usePaeth = paethed.sum <= average.sum;
                const Residuals& r = usePaeth ? paethed : average;
                b = static_cast<uint32_t>(rowBytes) - r.zero;
                if (r.large > 0 && r.large >= r.small) {
                    o[0] = 0;  // None
                    std::memcpy(o + 1, cur, rowBytes);
                } else {
                    o[0] = usePaeth ? 4 : 3;
                    if (usePaeth) std::memcpy(o + 1, paeth, rowBytes);
                    // Mostly small residuals: a photograph's noise.
                    if (r.small * size_t{2} > rowBytes)
                        kind[static_cast<size_t>(y)] = RowKind::Noise;
                }
            }
            prev = cur;
        }
    });
    if (!ok) return false;

    // Long runs of rows equal to the row above are written without a search, long runs of noisy
    // rows (photographs) byte by byte, which is faster and smaller (about 4%) than the fastest
    // search, and the rest is searched. The work is shared between the threads in pieces of about
    // the same work.
    std::vector<Span> spans;
    try {
        // Stretches of rows that `is` holds for: those of `minimum` rows or more become `as`,
        // shorter ones `shorter` (or stay as they are, when null).
        auto mark = [&](auto is, int minimum, RowKind as, const RowKind* shorter) {
            for (int y = 0; y < height;) {
                int end = y;
                while (end < height && is(static_cast<size_t>(end))) ++end;
                if (end - y >= minimum)
                    std::fill(kind.begin() + y, kind.begin() + end, as);
                else if (shorter)
                    std::fill(kind.begin() + y, kind.begin() + end, *shorter);
                y = std::max(end, y + 1);
            }
        };
        const RowKind searched = RowKind::Searched;
        mark([&](size_t y) { return kind[y] == RowKind::Noise; }, kNoiseRun, RowKind::Noise,
             &searched);
        mark([&](size_t y) { return filtered[stride * y] == 2; }, kLongRun, RowKind::Run, nullptr);
        const std::vector<size_t> cuts = ChooseCuts(busy, kind, stride, threads, level);
        auto cut = cuts.begin();
        for (int y = 0; y < height;) {
            while (cut != cuts.end() && *cut <= stride * static_cast<size_t>(y)) ++cut;
            const RowKind k = kind[static_cast<size_t>(y)];
            int end = y + 1;
            while (end < height && kind[static_cast<size_t>(end)] == k &&
                   (k == RowKind::Run || cut == cuts.end() ||
                    *cut != stride * static_cast<size_t>(end)))
                ++end;
            spans.push_back(Span{stride * static_cast<size_t>(y), stride * static_cast<size_t>(end),
                                 k == RowKind::Run ? stride : 0, k == RowKind::Noise});
            y = end;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return ZlibCompressSpans(filtered, total, spans, level, threads, out);
}

}  // namespace pdfimage
