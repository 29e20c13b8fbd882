// The skinned dialog's arithmetic: size, position, layout scaling, shape and font heights.
#include "ui/dialog_geometry.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

using ui::FrameMetrics;
using ui::Point;
using ui::Rect;
using ui::Scaling;
using ui::Size;

const FrameMetrics kFrame{3, 3, 19};

TEST(DialogGeometry, WindowFitsThePictureAtDesignScale) {
    Scaling oneToOne({1920, 1080}, {640, 480}, false);
    EXPECT_EQ(ui::DialogWindowSize({506, 250}, oneToOne, kFrame), (Size{512, 275}));
    // A picture that failed to load leaves the frame and caption only.
    EXPECT_EQ(ui::DialogWindowSize({0, 0}, oneToOne, kFrame), (Size{6, 25}));
}

TEST(DialogGeometry, ScalingMultipliesFirstAndTruncates) {
    Scaling scaled({1024, 768}, {640, 480}, true);
    EXPECT_EQ(ui::DialogWindowSize({506, 250}, scaled, kFrame),
              (Size{506 * 1024 / 640 + 6, 250 * 768 / 480 + 25}));
    EXPECT_EQ(ui::ScalePlacement({7, 9, 101, 33}, scaled),
              (ui::Placement{7 * 1024 / 640, 9 * 768 / 480, 101 * 1024 / 640, 33 * 768 / 480}));
    EXPECT_EQ(ui::ScalePlacement({-7, 9, 101, 33}, scaled).x, -11);  // toward zero, not down
    // Sizes from a derived dialog's table must not overflow, nor a zero design size divide.
    EXPECT_EQ(Scaling({4000, 4000}, {1, 1}, true).X(INT_MAX), INT_MAX);
    EXPECT_EQ(Scaling({1024, 768}, {0, 0}, true).X(37), 37);
    EXPECT_EQ(Scaling({1024, 768}, {0, -5}, false).Y(37), 37);
}

TEST(DialogGeometry, PositionCentresInTheWorkAreaExtent) {
    EXPECT_EQ(ui::DialogWindowPosition({0, 0, 1024, 738}, {512, 300}, 20), (Point{256, 209}));
    // Only the extent counts: a work area below a top task bar gives the same place.
    EXPECT_EQ(ui::DialogWindowPosition({0, 30, 1024, 768}, {512, 300}, 20), (Point{256, 209}));
    // Odd sizes truncate each half on its own.
    EXPECT_EQ(ui::DialogWindowPosition({0, 0, 1023, 737}, {511, 301}, 19),
              (Point{511 - 255, 368 - 160}));
}

TEST(DialogGeometry, ShapeIsTheClientAreaWithRoundedCorners) {
    ui::RoundedShape shape = ui::DialogShape({506, 250}, kFrame, 32, 32);
    EXPECT_EQ(shape.bounds, (Rect{3, 22, 508, 271}));  // 505 by 249
    EXPECT_EQ(shape.CrossBar(), (Rect{3, 54, 508, 239}));
    EXPECT_EQ(shape.CrossPost(), (Rect{35, 22, 476, 271}));
    EXPECT_EQ(shape.CornerEllipse(0), (Rect{3, 22, 67, 86}));
    EXPECT_EQ(shape.CornerEllipse(3), (Rect{444, 207, 508, 271}));

    const Rect& b = shape.bounds;
    struct Case {
        Point p;
        bool inside;
    } cases[] = {
        {{b.left + 12, b.top + 12}, true},  // just inside the top-left arc
        {{b.left + 8, b.top + 8}, false},   // just outside it
        {{b.right - 13, b.top + 12}, true},    {{b.right - 9, b.top + 8}, false},
        {{b.left + 12, b.bottom - 13}, true},  {{b.left + 8, b.bottom - 9}, false},
        {{b.right - 13, b.bottom - 13}, true}, {{b.right - 9, b.bottom - 9}, false},
        {{b.left, b.top + 32}, true},          {{b.left + 32, b.top}, true},
        {{b.right - 1, b.bottom - 33}, true},  {{b.right, b.bottom - 33}, false},
        {{b.left + 200, b.bottom - 1}, true},  {{b.left + 200, b.bottom}, false},
        {{b.left - 1, b.top + 100}, false},    {{200, 10}, false},  // caption
    };
    for (const Case& c : cases) EXPECT_EQ(shape.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(DialogGeometry, ShapeWithoutRadiiIsThePlainRectangle) {
    ui::RoundedShape shape = ui::DialogShape({100, 50}, kFrame, 0, 0);
    EXPECT_TRUE(shape.Contains({3, 22}));
    EXPECT_TRUE(shape.Contains({101, 70}));
    EXPECT_FALSE(shape.Contains({102, 70}));  // last column cut off
    EXPECT_FALSE(shape.Contains({101, 71}));  // last row cut off
}

TEST(DialogGeometry, FontHeightsTruncateTowardZero) {
    const struct {
        int points, dpi, height;
    } cases[] = {{8, 96, -10},  {9, 96, -12},  {10, 96, -13}, {12, 96, -16},
                 {14, 96, -18}, {8, 120, -13}, {14, 144, -28}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::FontHeight(c.points, c.dpi), c.height) << c.points << "pt at " << c.dpi;
}

}  // namespace
