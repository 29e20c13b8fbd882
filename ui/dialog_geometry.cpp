/*
 * Turns design-scale sizes, positions and font heights into screen pixels through Scaling, which
 * each mapping function here takes. Scaling is built once from the screen size, the design size
 * and the dots per inch. Its X and Y then map each value with a single truncation at the end. The
 * dialog's rounded window shape is built from its frame metrics as two rectangles and four corner
 * ellipses, and Contains tests a point against those parts in the order RoundedShape lists them.
 */
#include "ui/dialog_geometry.h"

#include <climits>
#include <cstdint>

namespace ui {
namespace {

// Layout tables come from derived dialogs; a large value must not overflow the product.
int MulDivTruncate(int value, int64_t numerator, int64_t denominator) {
    // Returns the value unmapped instead of dividing by zero. Scaling never passes zero here,
    // since its constructor forces design sizes to at least 1 and the dots per inch above 0.
    if (denominator == 0) return value;
    // 64-bit division truncates toward zero. For example, value 100 with a screen width of 1920 at
    // 120 dpi and a design width of 1280 at 96 gives 100 * 230400 / 122880 = 187.5, which becomes
    // 187.
    int64_t result = static_cast<int64_t>(value) * numerator / denominator;
    if (result > INT_MAX) return INT_MAX;
    if (result < INT_MIN) return INT_MIN;
    return static_cast<int>(result);
}

bool InRect(const Rect& r, Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool InEllipse(const Rect& box, Point p) {
    if (!InRect(box, p)) return false;
    // Pixel centre against the ellipse inscribed in the box, in doubled units to stay exact.
    int64_t w = box.Width(), h = box.Height();
    if (w <= 0 || h <= 0) return false;
    // The offsets from the box centre are doubled so that pixel centres stay whole numbers. In a
    // box 4 wide, pixel 0 gives -3 and pixel 3 gives +3. The test below is (dx/w)^2 + (dy/h)^2 <=
    // 1 multiplied through by w^2 * h^2.
    int64_t dx = 2 * (p.x - box.left) + 1 - w;
    int64_t dy = 2 * (p.y - box.top) + 1 - h;
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

}  // namespace

Scaling::Scaling(Size screen, Size design, bool scaleToScreen, int dpi)
    : screen_(scaleToScreen ? screen : design), design_(design), dpi_(dpi > 0 ? dpi : kDesignDpi) {
    // A design size of zero or less cannot be scaled from: draw 1:1.
    if (design_.width <= 0) screen_.width = design_.width = 1;
    if (design_.height <= 0) screen_.height = design_.height = 1;
}

int Scaling::X(int value) const {
    return MulDivTruncate(value, static_cast<int64_t>(screen_.width) * dpi_,
                          static_cast<int64_t>(design_.width) * kDesignDpi);
}
int Scaling::Y(int value) const {
    return MulDivTruncate(value, static_cast<int64_t>(screen_.height) * dpi_,
                          static_cast<int64_t>(design_.height) * kDesignDpi);
}

int PictureScaleIndex(int dpi) {
    constexpr int count = static_cast<int>(sizeof kPictureDpis / sizeof kPictureDpis[0]);
    // Picks the first scale at or above dpi. For example, 110 gives index 1 (120), and 200 is
    // above every entry and gives the last index, 3 (192).
    for (int i = 0; i < count; ++i)
        if (kPictureDpis[i] >= dpi) return i;
    return count - 1;
}

Size DialogWindowSize(Size picture, const Scaling& scaling, const FrameMetrics& frame) {
    return {scaling.X(picture.width) + 2 * frame.frameX,
            scaling.Y(picture.height) + 2 * frame.frameY + frame.caption};
}

Point DialogWindowPosition(const Rect& workArea, Size window, int caption) {
    // For example, a 1920 by 1040 work area, an 800 by 600 window and a caption of 23 give x = 960
    // - 400 = 560 and y = 520 - 623 / 2 = 520 - 311 = 209.
    return {workArea.Width() / 2 - window.width / 2,
            workArea.Height() / 2 - (window.height + caption) / 2};
}

Placement ScalePlacement(const Placement& design, const Scaling& scaling) {
    return {scaling.X(design.x), scaling.Y(design.y), scaling.X(design.width),
            scaling.Y(design.height)};
}

int FontHeight(int points, int logPixelsY) {
    // For example, 9 points at 120 dpi gives 1080 / 72 = 15, returned as -15. The negative sign
    // asks the font mapper for a character height rather than a cell height.
    return -static_cast<int>(static_cast<int64_t>(points) * logPixelsY / 72);
}

int FontHeightForPixels(int designPixels, const Scaling& scaling) {
    return -scaling.Y(designPixels);
}

Rect RoundedShape::CrossBar() const {
    return {bounds.left, bounds.top + radiusY, bounds.right, bounds.bottom - radiusY};
}

Rect RoundedShape::CrossPost() const {
    return {bounds.left + radiusX, bounds.top, bounds.right - radiusX, bounds.bottom};
}

Rect RoundedShape::CornerEllipse(int corner) const {
    const Rect& b = bounds;
    // Each corner box is twice the radius wide and high, so the quarter of its ellipse fills the
    // corner square that the cross bar and cross post leave uncovered.
    int dx = 2 * radiusX, dy = 2 * radiusY;
    switch (corner) {
        case 0:
            return {b.left, b.top, b.left + dx, b.top + dy};
        case 1:
            return {b.right - dx, b.top, b.right, b.top + dy};
        case 2:
            return {b.left, b.bottom - dy, b.left + dx, b.bottom};
        default:
            return {b.right - dx, b.bottom - dy, b.right, b.bottom};
    }
}

bool RoundedShape::Contains(Point p) const {
    if (InRect(CrossBar(), p) || InRect(CrossPost(), p)) return true;
    for (int corner = 0; corner < 4; ++corner)
        if (InEllipse(CornerEllipse(corner), p)) return true;
    return false;
}

RoundedShape DialogShape(Size client, const FrameMetrics& frame, int radiusX, int radiusY) {
    int left = frame.frameX, top = frame.frameY + frame.caption;
    // Right and bottom are one less than left plus width and top plus height, which drops the
    // client area's last column and row from the shape.
    return {{left, top, left + client.width - 1, top + client.height - 1}, radiusX, radiusY};
}

}  // namespace ui
