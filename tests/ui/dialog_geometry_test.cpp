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

TEST(DialogGeometry, WindowIsThePictureScaledPlusFrameAndCaption) {
    // Frame 3 on each side and a caption of 19: 6 wider, 25 higher than the scaled picture.
    const struct {
        Size screen;
        bool scale;
        Size picture, window;
    } cases[] = {
        {{1920, 1080}, false, {506, 250}, {512, 275}},  // at design scale whatever the screen
        {{1920, 1080}, false, {0, 0}, {6, 25}},         // a picture that failed to load
        {{1024, 768}, true, {506, 250}, {815, 425}},    // x 1.6: 809.6 truncates to 809
        {{800, 600}, true, {506, 250}, {638, 337}},     // x 1.25: 632.5 and 312.5 truncate
    };
    for (const auto& c : cases) {
        Scaling scaling(c.screen, {640, 480}, c.scale);
        EXPECT_EQ(ui::DialogWindowSize(c.picture, scaling, kFrame), c.window)
            << c.screen.width << " " << c.picture.width;
    }
}

TEST(DialogGeometry, ScalingMultipliesFirstAndTruncatesTowardZero) {
    // 1024 by 768 from a design of 640 by 480: every value times 1.6.
    Scaling scaled({1024, 768}, {640, 480}, true);
    const struct {
        ui::Placement design, screen;
    } cases[] = {
        {{7, 9, 101, 33}, {11, 14, 161, 52}},  // 11.2, 14.4, 161.6, 52.8
        {{-7, 9, 0, 480}, {-11, 14, 0, 768}},  // -11.2 goes toward zero, not down
        {{640, 1, 5, 3}, {1024, 1, 8, 4}},     // 1.6 and 4.8 truncate
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::ScalePlacement(c.design, scaled), c.screen)
            << c.design.x << "," << c.design.y;
    // Sizes from a derived dialog's table must not overflow, nor a zero design size divide.
    EXPECT_EQ(Scaling({4000, 4000}, {1, 1}, true).X(INT_MAX), INT_MAX);
    EXPECT_EQ(Scaling({1024, 768}, {0, 0}, true).X(37), 37);
    EXPECT_EQ(Scaling({1024, 768}, {0, -5}, false).Y(37), 37);
}

TEST(DialogGeometry, DisplayScaleMultipliesWithTheScreenAndTruncatesOnce) {
    // 125%, 150% and 200% of the destination dialog's rows, as the pictures are drawn.
    const struct {
        int dpi;
        ui::Placement design, screen;
    } cases[] = {
        {96, {45, 130, 325, 24}, {45, 130, 325, 24}},
        {120, {45, 130, 325, 24}, {56, 162, 406, 30}},  // 56.25, 162.5, 406.25
        {144, {45, 130, 325, 24}, {67, 195, 487, 36}},  // 67.5, 487.5
        {192, {45, 130, 325, 24}, {90, 260, 650, 48}},
        {144, {28, 159, 349, 67}, {42, 238, 523, 100}},  // 238.5, 523.5, 100.5
        {168, {430, 4, 19, 14}, {752, 7, 33, 24}},       // 175%: 752.5, 7, 33.25, 24.5
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::ScalePlacement(c.design, Scaling({1920, 1080}, {640, 480}, false, c.dpi)),
                  c.screen)
            << c.dpi << " " << c.design.x;
    // Screen and display scale together, truncated once: 7 * 1.6 * 1.5 = 16.8, not 11 * 1.5.
    EXPECT_EQ(Scaling({1024, 768}, {640, 480}, true, 144).X(7), 16);
    // The picture at 150% is 759 by 375: with the frame of that scale around it.
    EXPECT_EQ(ui::DialogWindowSize({506, 250}, Scaling({1, 1}, {640, 480}, false, 144), {4, 4, 28}),
              (Size{767, 411}));
    // The controls' text: 11 design pixels.
    EXPECT_EQ(ui::FontHeightForPixels(11, Scaling({1, 1}, {640, 480}, false, 96)), -11);
    EXPECT_EQ(ui::FontHeightForPixels(11, Scaling({1, 1}, {640, 480}, false, 120)), -13);
    EXPECT_EQ(ui::FontHeightForPixels(11, Scaling({1, 1}, {640, 480}, false, 144)), -16);
    EXPECT_EQ(ui::FontHeightForPixels(11, Scaling({1, 1}, {640, 480}, false, 192)), -22);
    // No dots per inch known: 100%.
    EXPECT_EQ(Scaling({1, 1}, {640, 480}, false, 0).X(45), 45);
}

TEST(DialogGeometry, PictureForAScaleIsItsOwnOrTheNextLarger) {
    const struct {
        int dpi, index;
    } cases[] = {{72, 0}, {96, 0}, {97, 1}, {120, 1}, {144, 2}, {168, 3}, {192, 3}, {288, 3}};
    for (const auto& c : cases) EXPECT_EQ(ui::PictureScaleIndex(c.dpi), c.index) << c.dpi;
}

TEST(DialogGeometry, PositionCentresInTheWorkAreaExtent) {
    const struct {
        Rect work;
        Size window;
        int caption;
        Point at;
    } cases[] = {
        // 512 - 256, 369 - 160: the caption counts twice in the height.
        {{0, 0, 1024, 738}, {512, 300}, 20, {256, 209}},
        // Only the extent counts: a work area below a top task bar gives the same place, and one
        // right of a left task bar is not moved right by it (400 - 256, 300 - 147).
        {{0, 30, 1024, 768}, {512, 300}, 20, {256, 209}},
        {{100, 0, 901, 601}, {512, 275}, 19, {144, 153}},
        // Odd sizes truncate each half on its own: 511 - 255, 368 - 160.
        {{0, 0, 1023, 737}, {511, 301}, 19, {256, 208}},
        // A window larger than the work area starts left of and above it.
        {{0, 0, 640, 480}, {800, 600}, 20, {-80, -70}},
    };
    for (const auto& c : cases) {
        Point at = ui::DialogWindowPosition(c.work, c.window, c.caption);
        EXPECT_EQ(at, c.at) << c.work.top << " " << c.work.right << " " << c.window.width;
    }
}

TEST(DialogGeometry, ShapeIsTheClientAreaWithRoundedCorners) {
    ui::RoundedShape shape = ui::DialogShape({506, 250}, kFrame, 32, 32);
    EXPECT_EQ(shape.bounds, (Rect{3, 22, 508, 271}));  // 505 by 249
    EXPECT_EQ(shape.CrossBar(), (Rect{3, 54, 508, 239}));
    EXPECT_EQ(shape.CrossPost(), (Rect{35, 22, 476, 271}));
    EXPECT_EQ(shape.CornerEllipse(0), (Rect{3, 22, 67, 86}));
    EXPECT_EQ(shape.CornerEllipse(1), (Rect{444, 22, 508, 86}));
    EXPECT_EQ(shape.CornerEllipse(2), (Rect{3, 207, 67, 271}));
    EXPECT_EQ(shape.CornerEllipse(3), (Rect{444, 207, 508, 271}));

    const struct {
        Point p;
        bool inside;
    } cases[] = {
        {{15, 34}, true},   {{11, 30}, false},    // just inside the top-left arc, just outside it
        {{495, 34}, true},  {{499, 30}, false},   // top right
        {{15, 258}, true},  {{11, 262}, false},   // bottom left
        {{495, 258}, true}, {{499, 262}, false},  // bottom right
        {{3, 54}, true},    {{35, 22}, true},     // where the straight edges begin
        {{507, 238}, true}, {{508, 238}, false},  // last column cut off
        {{203, 270}, true}, {{203, 271}, false},  // last row cut off
        {{2, 122}, false},  {{200, 10}, false},   // frame, caption
    };
    for (const auto& c : cases) EXPECT_EQ(shape.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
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
