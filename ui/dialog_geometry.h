// Where a skinned dialog goes and what shape it has: the arithmetic of its set-up, kept free of the
// Windows API so that it is built and tested natively as well.
#pragma once

namespace ui {

struct Point {
    int x = 0;
    int y = 0;
};
struct Size {
    int width = 0;
    int height = 0;
};
// Left and top inside, right and bottom outside, as the platform's rectangles.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};
inline bool operator==(Point a, Point b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(Size a, Size b) {
    return a.width == b.width && a.height == b.height;
}
inline bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The window frame the system draws around a dialog.
struct FrameMetrics {
    int frameX = 0;   // SM_CXDLGFRAME
    int frameY = 0;   // SM_CYDLGFRAME
    int caption = 0;  // SM_CYCAPTION
};

// The dots per inch a dialog is designed at: 100% display scale.
constexpr int kDesignDpi = 96;

// Maps design coordinates to the screen: value * screen / design * dpi / 96, truncating toward
// zero once, at the end. Without scaling to the screen the screen size is the design size, and at
// 96 dots per inch every mapping is 1:1. The pictures drawn for each display scale use the same
// arithmetic, so controls and pictures agree to the pixel.
class Scaling {
public:
    Scaling(Size screen, Size design, bool scaleToScreen, int dpi = kDesignDpi);
    int X(int value) const;
    int Y(int value) const;
    int dpi() const { return dpi_; }

private:
    Size screen_;
    Size design_;
    int dpi_;
};

// The display scales a program draws its pictures for, in dots per inch: 100%, 125%, 150%, 200%.
constexpr int kPictureDpis[] = {96, 120, 144, 192};
// Resource ids of the pictures for the n-th of those scales: the 100% picture's id + n * step.
constexpr int kScaledPictureStep = 1000;
// Which of the pictures to draw at `dpi`: the one made for it, or else the smallest one larger
// (drawn smaller), or the largest; an index into kPictureDpis.
int PictureScaleIndex(int dpi);

// Outer size of a dialog whose client area shows the picture (scaled).
Size DialogWindowSize(Size picture, const Scaling& scaling, const FrameMetrics& frame);

// Top-left corner that centres the window in a work area of the given width and height. Only the
// work area's extent counts, not its origin, and the caption is counted twice in the height.
Point DialogWindowPosition(const Rect& workArea, Size window, int caption);

// A control's position and size; each of the four is mapped on its own.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
inline bool operator==(const Placement& a, const Placement& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
Placement ScalePlacement(const Placement& design, const Scaling& scaling);

// Font height for a point size: -(points * dpi) / 72, truncating toward zero.
int FontHeight(int points, int logPixelsY);
// Font height for a character height given in design pixels, at the scaling's dots per inch.
int FontHeightForPixels(int designPixels, const Scaling& scaling);

// The window's visible shape: the client area in window coordinates, less its last column and
// row, with rounded corners. It is the union of two rectangles and four corner ellipses.
struct RoundedShape {
    Rect bounds;  // (L, T, R, B)
    int radiusX = 0;
    int radiusY = 0;

    // The parts in the order they are combined: two rectangles, then the ellipses top-left,
    // top-right, bottom-left, bottom-right (each given by its bounding box).
    Rect CrossBar() const;   // (L, T + ry, R, B - ry)
    Rect CrossPost() const;  // (L + rx, T, R - rx, B)
    Rect CornerEllipse(int corner) const;

    // Whether a window point lies in the shape; the ellipses are sampled at pixel centres.
    bool Contains(Point p) const;
};

RoundedShape DialogShape(Size client, const FrameMetrics& frame, int radiusX, int radiusY);

}  // namespace ui
