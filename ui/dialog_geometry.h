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

// Maps design coordinates to the screen: value * screen / design, truncating toward zero.
// Without scaling the screen size is the design size, so every mapping is 1:1.
class Scaling {
public:
    Scaling(Size screen, Size design, bool scaleToScreen);
    int X(int value) const;
    int Y(int value) const;

private:
    Size screen_;
    Size design_;
};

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
