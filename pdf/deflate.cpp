/*
 * Produces zlib streams: ZlibCompress deflates a whole buffer at once, while CompressPngRows
 * Paeth-filters image rows and deflates bands of rows on parallel threads through CompressBand.
 * Each band is a raw deflate stream with its own Adler-32 and length; CompressPngRows joins them
 * behind one zlib header and appends the combined checksum. HorizontalDifference is a row
 * predictor that this file does not call.
 */
#include "pdf/deflate.h"

#include <zlib.h>

#include <new>

namespace imaging {

bool ZlibCompress(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out) {
    // The cap keeps the casts to uLong exact where uLong is 32 bits.
    if (size > 0x7FFFFFFFu) return false;
    // compressBound is zlib's worst case, so compress2 has room; `out` is then cut to the real
    // length.
    uLongf n = compressBound(static_cast<uLong>(size));
    try {
        out.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (compress2(out.data(), &n, data, static_cast<uLong>(size), level) != Z_OK) return false;
    out.resize(n);
    return true;
}

void HorizontalDifference(const uint8_t* in, int width, int channels, uint8_t* out) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(channels);
    const size_t c = static_cast<size_t>(channels);
    for (size_t i = 0; i < c && i < n; ++i) out[i] = in[i];
    // Each byte after the first pixel is its difference from the same channel one pixel to the
    // left, modulo 256: with 3 channels, 10,20,30,15,18,40 becomes 10,20,30,5,254,10.
    for (size_t i = c; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] - in[i - c]);
}

}  // namespace imaging

#include <cstdlib>
#include <thread>

namespace imaging {

namespace {

void PaethRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out) {
    // In the first pixel the left and upper-left bytes count as zero, so Paeth predicts the byte
    // above.
    for (size_t i = 0; i < bpp && i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - prev[i]);
    for (size_t i = bpp; i < n; ++i) {
        const int a = cur[i - bpp], b = prev[i], c = prev[i - bpp];
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        // Ties favour left, then above: a=100, b=110, c=105 gives p=105 and distances 5, 5, 0, so
        // c is the prediction.
        const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = static_cast<uint8_t>(cur[i] - pred);
    }
}

struct Band {
    int first = 0, last = 0;  // rows [first, last)
    std::vector<uint8_t> data;
    uLong adler = 1;
    uLong length = 0;  // uncompressed bytes
    bool ok = false;
};

void CompressBand(Band& band, size_t rowBytes, size_t bpp, const std::function<void(int, uint8_t*)>& row,
                  int level, bool lastBand) {
    z_stream s{};
    // Negative window bits give a raw stream with no header or trailer; if this fails, band.ok
    // stays false and the whole call fails.
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    const int kBatch = 16;
    const size_t filtered = rowBytes + 1;
    std::vector<uint8_t> prev(rowBytes, 0), cur(rowBytes), batch(filtered * kBatch);
    // Reading the row above lets the band's first row be filtered as it would be in one pass; the
    // first band sees zeros.
    if (band.first > 0) row(band.first - 1, prev.data());
    band.data.resize(deflateBound(&s, static_cast<uLong>(std::min<size_t>(filtered * 64, 1u << 20))));
    size_t used = 0;
    bool ok = true;
    auto pump = [&](int flush) {
        s.next_in = batch.data();
        do {
            if (band.data.size() - used < 65536) band.data.resize(band.data.size() * 2 + 65536);
            s.next_out = band.data.data() + used;
            s.avail_out = static_cast<uInt>(band.data.size() - used);
            const int rc = deflate(&s, flush);
            used = band.data.size() - s.avail_out;
            if (rc == Z_STREAM_ERROR) return false;
        } while (s.avail_out == 0 || (flush == Z_FINISH && s.avail_in != 0));
        return s.avail_in == 0;
    };
    for (int y = band.first; y < band.last && ok;) {
        int n = 0;
        for (; n < kBatch && y < band.last; ++n, ++y) {
            row(y, cur.data());
            uint8_t* o = batch.data() + filtered * n;
            o[0] = 4;  // Paeth
            PaethRow(cur.data(), prev.data(), rowBytes, bpp, o + 1);
            cur.swap(prev);
        }
        const size_t bytes = filtered * n;
        band.adler = adler32(band.adler, batch.data(), static_cast<uInt>(bytes));
        band.length += static_cast<uLong>(bytes);
        s.avail_in = static_cast<uInt>(bytes);
        ok = pump(Z_NO_FLUSH);
    }
    if (ok) {
        s.avail_in = 0;
        // A sync flush ends on a byte boundary with no final block, so the next band's stream can
        // follow directly.
        ok = pump(lastBand ? Z_FINISH : Z_SYNC_FLUSH);
    }
    deflateEnd(&s);
    band.data.resize(used);
    band.ok = ok;
}

}  // namespace

bool CompressPngRows(int height, size_t rowBytes, int bytesPerPixel,
                     const std::function<void(int y, uint8_t* out)>& row, int level, int threads,
                     std::vector<uint8_t>& out) {
    if (height <= 0 || rowBytes == 0 || bytesPerPixel <= 0) return false;
    // At least 64 rows per band: a height of 200 with 8 threads asked gives min(8, 4) = 4 bands of
    // 50 rows.
    threads = std::max(1, std::min(threads, height / 64 + 1));
    std::vector<Band> bands(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        bands[static_cast<size_t>(i)].first = static_cast<int>(int64_t{height} * i / threads);
        bands[static_cast<size_t>(i)].last = static_cast<int>(int64_t{height} * (i + 1) / threads);
    }
    try {
        std::vector<std::thread> workers;
        for (int i = 1; i < threads; ++i)
            workers.emplace_back(CompressBand, std::ref(bands[static_cast<size_t>(i)]), rowBytes,
                                 static_cast<size_t>(bytesPerPixel), std::cref(row), level, i == threads - 1);
        CompressBand(bands[0], rowBytes, static_cast<size_t>(bytesPerPixel), row, level, threads == 1);
        for (std::thread& t : workers) t.join();
    } catch (const std::exception&) {
        return false;
    }
    // Two header bytes plus the four-byte Adler-32 trailer.
    size_t total = 6;
    uLong adler = 1;
    for (const Band& b : bands) {
        if (!b.ok || b.length > 0x7FFFFFFFu) return false;  // z_off_t may be 32 bits
        total += b.data.size();
        // Combining by each band's length gives the checksum of all filtered bytes in order.
        adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.length));
    }
    out.clear();
    out.reserve(total);
    out.push_back(0x78);  // zlib header: deflate, 32K window
    out.push_back(0x9C);
    for (const Band& b : bands) out.insert(out.end(), b.data.begin(), b.data.end());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
    return true;
}

}  // namespace imaging
