#include "imaging/page_layout.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <new>

#include "imaging/parallel.h"

namespace imaging {

namespace {

// An indexed band shorter than this is kept as RGB: its palette and its edges would cost more than
// its indices save.
constexpr int kMinBandRows = 16;

// A number that no row of the part uses.
constexpr uint32_t kUnused = 0xFFFFFFFFu;

// Rows [first, last) indexed in one numbering.
struct Part {
    int first = 0, last = 0;
    std::vector<uint32_t> colours;  // number -> 0xRRGGBB, or kUnused
    unsigned above = 0;             // the first numbers, given to the colours of the row above
};

// Rows [first, last) of the page: an indexed band, whose parts' colours together are `colours`
// (ascending), or rows of many colours.
struct Segment {
    int first = 0, last = 0;
    bool rich = false;
    std::vector<Part> parts;
    std::vector<uint32_t> colours;
};

// A photograph's rectangle: [x0, x1) x [y0, y1).
struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Adds `s` below the last segment of `list`, joining the two when both are of many colours, or
// both indexed with at most 256 colours together.
void Append(std::vector<Segment>& list, Segment s) {
    if (!list.empty()) {
        Segment& back = list.back();
        if (back.rich && s.rich) {
            back.last = s.last;
            return;
        }
        if (!back.rich && !s.rich) {
            std::vector<uint32_t> both;
            both.reserve(back.colours.size() + s.colours.size());
            std::set_union(back.colours.begin(), back.colours.end(), s.colours.begin(),
                           s.colours.end(), std::back_inserter(both));
            if (both.size() <= 256) {
                back.colours = std::move(both);
                back.last = s.last;
                for (Part& p : s.parts) back.parts.push_back(std::move(p));
                return;
            }
        }
    }
    list.push_back(std::move(s));
}

// Indexes rows [first, last) into bands, each as long as its colours allow. A band also numbers
// the colours of the row above it, which it is drawn over, where they leave room; a row of more
// than 256 colours is of many colours. The indices go to the page's rows in `indices`.
bool IndexRows(int first, int last, int width, const RowSource& row, bool bgr, uint8_t* indices,
               std::vector<Segment>& out) {
    const size_t w = static_cast<size_t>(width), rowBytes = 3 * w;
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[2 * rowBytes]);
    std::unique_ptr<ColourNumbering> band(new (std::nothrow) ColourNumbering);
    if (!scratch || !band) return false;
    uint8_t* spare[2] = {scratch.get(), scratch.get() + rowBytes};
    const uint8_t* prev = first > 0 ? row(first - 1, spare[1]) : nullptr;
    bool prevRich = false, open = false;
    int bandFirst = 0;
    unsigned counted = 0;  // the band's colours before the row being indexed
    unsigned above = 0;    // the band's colours from the row above it
    auto close = [&](int end) {
        Segment s;
        s.first = bandFirst;
        s.last = end;
        // Without the colours that the row that did not fit numbered.
        s.parts.push_back(Part{bandFirst, end,
                               std::vector<uint32_t>(band->Colours(), band->Colours() + counted),
                               above});
        s.colours = s.parts.back().colours;
        std::sort(s.colours.begin(), s.colours.end());
        Append(out, std::move(s));
    };
    for (int y = first; y < last; ++y) {
        // Never fill the scratch row that `prev` may point at.
        uint8_t* unused = prev == spare[0] ? spare[1] : spare[0];
        const uint8_t* cur = row(y, unused);
        uint8_t* o = indices + w * static_cast<size_t>(y);
        if (open) {
            const bool inBand = y > bandFirst;
            if (inBand && std::memcmp(cur, prev, rowBytes) == 0) {
                std::memcpy(o, o - w, w);
                prev = cur;
                continue;
            }
            counted = band->Count();
            if (band->IndexRow(cur, inBand ? prev : nullptr, inBand ? o - w : nullptr, width, bgr,
                               o)) {
                prev = cur;
                continue;
            }
            close(y);
            open = false;
        }
        // A new band, with the colours of the row above unless that row is drawn as RGB; when
        // they leave no room, without them (a strip of RGB will cover where the bands meet).
        band->Clear();
        above = 0;
        bool fits = false;
        if (prev && !prevRich) {
            if (band->AddRow(prev, width, bgr)) {
                above = band->Count();
                fits = band->IndexRow(cur, nullptr, nullptr, width, bgr, o);
            }
            if (!fits) {
                band->Clear();
                above = 0;
            }
        }
        if (!fits) fits = band->IndexRow(cur, nullptr, nullptr, width, bgr, o);
        if (fits) {
            open = true;
            bandFirst = y;
            prevRich = false;
        } else {
            Segment s;
            s.first = y;
            s.last = y + 1;
            s.rich = true;
            Append(out, std::move(s));
            prevRich = true;
        }
        prev = cur;
    }
    if (open) {
        counted = band->Count();
        close(last);
    }
    return true;
}

// IndexRows on up to `threads` threads, each taking a band of the rows; the bands' segments are
// joined where they allow it.
bool IndexRowsOnThreads(int first, int last, int width, const RowSource& row, bool bgr, int threads,
                        uint8_t* indices, std::vector<Segment>& out) {
    const int rows = last - first;
    // Below a megabyte a second thread costs more than it brings.
    if (3 * static_cast<size_t>(width) * static_cast<size_t>(rows) < (size_t{1} << 20)) threads = 1;
    threads = std::max(1, std::min(threads, rows / 16));
    std::vector<std::vector<Segment>> lists(static_cast<size_t>(threads));
    std::atomic<bool> ok{true};
    RunInParallel(threads, [&](int i) {
        const int a = first + static_cast<int>(int64_t{rows} * i / threads);
        const int b = first + static_cast<int>(int64_t{rows} * (i + 1) / threads);
        try {
            if (!IndexRows(a, b, width, row, bgr, indices, lists[static_cast<size_t>(i)]))
                ok = false;
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    });
    if (!ok) return false;
    for (std::vector<Segment>& list : lists)
        for (Segment& s : list) Append(out, std::move(s));
    return true;
}

// A band below rows of many colours is not drawn over the row above it: the colours it numbered
// for that row and does not use itself are dropped.
void DropColoursOfRowAbove(Segment& s, int width, const uint8_t* indices) {
    Part& p = s.parts.front();
    if (p.above == 0) return;
    bool used[256] = {};
    const size_t w = static_cast<size_t>(width);
    for (const uint8_t *q = indices + w * static_cast<size_t>(p.first),
                       *end = indices + w * static_cast<size_t>(p.last);
         q < end; ++q)
        used[*q] = true;
    for (size_t i = 0; i < p.colours.size(); ++i)
        if (!used[i]) p.colours[i] = kUnused;
    p.above = 0;
    s.colours.clear();
    for (const Part& part : s.parts)
        for (uint32_t c : part.colours)
            if (c != kUnused) s.colours.push_back(c);
    std::sort(s.colours.begin(), s.colours.end());
    s.colours.erase(std::unique(s.colours.begin(), s.colours.end()), s.colours.end());
}

// Bands too short to be worth a palette become rows of many colours; a band below such rows drops
// the colours of the row above it.
std::vector<Segment> KeepShortBandsAsRgb(std::vector<Segment> segments, int width,
                                         const uint8_t* indices) {
    if (segments.size() < 2) return segments;
    for (Segment& s : segments) {
        if (!s.rich && s.last - s.first < kMinBandRows) {
            s.rich = true;
            s.parts.clear();
            s.colours.clear();
        }
    }
    std::vector<Segment> out;
    for (Segment& s : segments) {
        if (!s.rich && (out.empty() || out.back().rich)) DropColoursOfRowAbove(s, width, indices);
        Append(out, std::move(s));
    }
    return out;
}

// Within rows [first, last) of many colours, the rectangle outside which every pixel has a colour
// of the indexed bands beside them (`above`, `below`, either may be null): a photograph among
// them. False when it would leave less than an eighth of the rows' width outside.
bool FindPhotograph(int first, int last, int width, const RowSource& row, bool bgr,
                    const Segment* above, const Segment* below, Rect& rect) {
    // (A margin of paper is one colour: the last colour found is found again at once.)
    uint32_t lastFound = kUnused;
    auto known = [&](uint32_t c) {
        if (c == lastFound) return true;
        const bool found =
            (above && std::binary_search(above->colours.begin(), above->colours.end(), c)) ||
            (below && std::binary_search(below->colours.begin(), below->colours.end(), c));
        if (found) lastFound = c;
        return found;
    };
    std::vector<uint8_t> scratch(3 * static_cast<size_t>(width));
    int x0 = width, x1 = 0;
    for (int y = first; y < last; ++y) {
        const uint8_t* r = row(y, scratch.data());
        int left = 0;
        while (left < x0 && known(PixelValue(r + 3 * static_cast<size_t>(left), bgr))) ++left;
        if (left == width) continue;  // the whole row is of the bands' colours
        x0 = std::min(x0, left);
        int right = width;
        while (right > x1 && right > left &&
               known(PixelValue(r + 3 * static_cast<size_t>(right - 1), bgr)))
            --right;
        x1 = std::max(x1, right);
    }
    if (x0 >= x1 || int64_t{x1 - x0} * 8 > int64_t{width} * 7) return false;
    rect = Rect{x0, first, x1, last};
    return true;
}

// Rows of the page with the photograph's rectangle filled with the colour beside it in each row,
// one of the bands' colours.
RowSource Filled(const RowSource& row, int width, const Rect& r) {
    const size_t rowBytes = 3 * static_cast<size_t>(width);
    return [&row, r, rowBytes](int y, uint8_t* scratch) -> const uint8_t* {
        const uint8_t* at = row(y, scratch);
        if (y < r.y0 || y >= r.y1) return at;
        if (at != scratch) std::memcpy(scratch, at, rowBytes);
        const uint8_t* beside = scratch + 3 * static_cast<size_t>(r.x0 > 0 ? r.x0 - 1 : r.x1);
        uint8_t pixel[3] = {beside[0], beside[1], beside[2]};
        for (int x = r.x0; x < r.x1; ++x)
            std::memcpy(scratch + 3 * static_cast<size_t>(x), pixel, 3);
        return scratch;
    };
}

// Rows of many colours beside indexed bands: a photograph's rectangle goes over a band of those
// rows with the rectangle filled, which joins the bands around it where it can.
bool LayPhotographs(std::vector<Segment>& segments, int width, const RowSource& row, bool bgr,
                    int threads, uint8_t* indices, std::vector<Rect>& photographs) {
    std::vector<Segment> laid;
    for (size_t i = 0; i < segments.size(); ++i) {
        Segment& s = segments[i];
        const Segment* above = !laid.empty() && !laid.back().rich ? &laid.back() : nullptr;
        const Segment* below =
            i + 1 < segments.size() && !segments[i + 1].rich ? &segments[i + 1] : nullptr;
        Rect r;
        if (s.rich && (above || below) &&
            FindPhotograph(s.first, s.last, width, row, bgr, above, below, r)) {
            std::vector<Segment> filled;
            if (!IndexRowsOnThreads(s.first, s.last, width, Filled(row, width, r), bgr, threads,
                                    indices, filled))
                return false;
            for (Segment& f : filled) Append(laid, std::move(f));
            photographs.push_back(r);
            continue;
        }
        Append(laid, std::move(s));
    }
    segments = std::move(laid);
    return true;
}

// How a band meets the indexed band above it.
enum class Meeting { None, Overlap, Strip };

// Where two indexed bands meet, the lower one is drawn over the upper one's last row: it needs
// that row's colours, which it has unless it had no room for them. Then a strip of two rows in
// RGB covers the meeting.
std::vector<Meeting> MeetBands(std::vector<Segment>& segments, int width, const uint8_t* indices) {
    const size_t w = static_cast<size_t>(width);
    std::vector<Meeting> meetings(segments.size(), Meeting::None);
    for (size_t k = 1; k < segments.size(); ++k) {
        Segment& s = segments[k];
        const Segment& up = segments[k - 1];
        if (s.rich || up.rich) continue;
        const Part& owner = up.parts.back();
        const uint8_t* at = indices + w * static_cast<size_t>(s.first - 1);
        bool used[256] = {};
        for (size_t x = 0; x < w; ++x) used[at[x]] = true;
        std::vector<uint32_t> missing;
        for (size_t i = 0; i < owner.colours.size(); ++i)
            if (used[i] &&
                !std::binary_search(s.colours.begin(), s.colours.end(), owner.colours[i]))
                missing.push_back(owner.colours[i]);
        if (s.colours.size() + missing.size() <= 256) {
            s.colours.insert(s.colours.end(), missing.begin(), missing.end());
            std::sort(s.colours.begin(), s.colours.end());
            meetings[k] = Meeting::Overlap;
        } else {
            meetings[k] = Meeting::Strip;
        }
    }
    return meetings;
}

// Each part's indices in its band's final numbering: the palette's ascending order.
void Renumber(const std::vector<Segment>& segments, int width, int threads, uint8_t* indices) {
    const size_t w = static_cast<size_t>(width);
    for (const Segment& s : segments) {
        for (const Part& p : s.parts) {
            uint8_t map[256] = {};
            bool identity = true;
            for (size_t i = 0; i < p.colours.size(); ++i) {
                if (p.colours[i] == kUnused) continue;
                map[i] = static_cast<uint8_t>(
                    std::lower_bound(s.colours.begin(), s.colours.end(), p.colours[i]) -
                    s.colours.begin());
                identity = identity && map[i] == i;
            }
            if (identity) continue;
            ForEachBand(p.last - p.first, (p.last - p.first) >= 64 ? threads : 1,
                        [&](int a, int b) {
                            uint8_t* q = indices + w * static_cast<size_t>(p.first + a);
                            uint8_t* const end = indices + w * static_cast<size_t>(p.first + b);
                            for (; q < end; ++q) *q = map[*q];
                        });
        }
    }
}

// A band's piece: indexed, or RGB reaching a row into the bands beside it.
PagePiece BandPiece(const std::vector<Segment>& segments, size_t k, Meeting meeting, int width,
                    int height) {
    const Segment& s = segments[k];
    PagePiece p;
    p.width = width;
    if (s.rich) {
        p.y = std::max(0, s.first - 1);
        p.height = std::min(height, s.last + 1) - p.y;
        return p;
    }
    p.indexed = true;
    p.overlapAbove = meeting == Meeting::Overlap;
    p.y = s.first - (p.overlapAbove ? 1 : 0);
    p.height = s.last - p.y;
    for (uint32_t c : s.colours) {
        p.palette.rgb.push_back(static_cast<uint8_t>(c >> 16));
        p.palette.rgb.push_back(static_cast<uint8_t>(c >> 8));
        p.palette.rgb.push_back(static_cast<uint8_t>(c));
    }
    p.palette.bits = IndexBits(s.colours.size());
    if (p.overlapAbove) {
        const std::vector<uint32_t>& up = segments[k - 1].colours;
        for (size_t i = 0; i < up.size(); ++i) {
            const auto it = std::lower_bound(s.colours.begin(), s.colours.end(), up[i]);
            p.fromAbove[i] = it != s.colours.end() && *it == up[i]
                                 ? static_cast<uint8_t>(it - s.colours.begin())
                                 : 0;
        }
    }
    return p;
}

// The layout's work; throws std::bad_alloc when memory is short.
bool Lay(int width, int height, const RowSource& row, bool bgr, int threads, PageLayout& layout) {
    uint8_t* const indices = layout.indices.get();
    std::vector<Segment> segments;
    std::vector<Rect> photographs;
    if (!IndexRowsOnThreads(0, height, width, row, bgr, threads, indices, segments)) return false;
    segments = KeepShortBandsAsRgb(std::move(segments), width, indices);
    if (!LayPhotographs(segments, width, row, bgr, threads, indices, photographs)) return false;
    const std::vector<Meeting> meetings = MeetBands(segments, width, indices);
    Renumber(segments, width, threads, indices);

    // The bands from the top; then the strips over meetings, and the photographs with a ring of
    // pixels around them.
    std::vector<PagePiece>& pieces = layout.pieces;
    for (size_t k = 0; k < segments.size(); ++k)
        pieces.push_back(BandPiece(segments, k, meetings[k], width, height));
    for (size_t k = 0; k < segments.size(); ++k) {
        if (meetings[k] != Meeting::Strip) continue;
        PagePiece p;
        p.width = width;
        p.y = segments[k].first - 1;
        p.height = 2;
        pieces.push_back(std::move(p));
    }
    for (const Rect& r : photographs) {
        PagePiece p;
        p.x = std::max(0, r.x0 - 1);
        p.y = std::max(0, r.y0 - 1);
        p.width = std::min(width, r.x1 + 1) - p.x;
        p.height = std::min(height, r.y1 + 1) - p.y;
        pieces.push_back(std::move(p));
    }
    return true;
}

}  // namespace

void LayOutAsOnePiece(int width, int height, PageLayout& layout) {
    layout.width = width;
    layout.height = height;
    layout.pieces.assign(1, PagePiece());
    layout.pieces[0].width = width;
    layout.pieces[0].height = height;
}

bool LayOutPage(int width, int height, const RowSource& row, bool bgr, int threads,
                PageLayout& layout) {
    layout.pieces.clear();
    layout.width = width;
    layout.height = height;
    if (width <= 0 || height <= 0) return false;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (layout.capacity < pixels) {
        // Not zeroed: a photograph's rows are never written.
        layout.indices.reset();
        layout.capacity = 0;
        layout.indices.reset(new (std::nothrow) uint8_t[pixels]);
        if (!layout.indices) return false;
        layout.capacity = pixels;
    }
    try {
        if (Lay(width, height, row, bgr, threads, layout)) return true;
    } catch (const std::bad_alloc&) {
    }
    layout.pieces.clear();
    return false;
}

const uint8_t* PieceIndexRow(const PageLayout& layout, const PagePiece& piece, int r,
                             uint8_t* scratch) {
    const size_t w = static_cast<size_t>(layout.width);
    const uint8_t* at = layout.indices.get() + w * static_cast<size_t>(piece.y + r);
    if (r != 0 || !piece.overlapAbove) return at;
    for (size_t x = 0; x < w; ++x) scratch[x] = piece.fromAbove[at[x]];
    return scratch;
}

void PieceRgbRow(const uint8_t* pageRow, bool bgr, const PagePiece& piece, uint8_t* out) {
    const uint8_t* in = pageRow + 3 * static_cast<size_t>(piece.x);
    const size_t n = 3 * static_cast<size_t>(piece.width);
    if (!bgr) {
        std::memcpy(out, in, n);
        return;
    }
    for (size_t i = 0; i < n; i += 3) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
    }
}

}  // namespace imaging
