// Control colours in their order, and the drag state machine.
#include <gtest/gtest.h>

#include "ui/control_colours.h"
#include "ui/drag_tracker.h"

namespace {

// Id 5 is in the green, white, cream and black lists and is expected to end with cream text and
// black set; id 7 is in no list and gets nothing.
TEST(ControlColours, RulesApplyInOrder) {
    const int transparent[] = {1, 2, 3, 6};
    const int green[] = {2, 4, 5};
    const int blue[] = {4};
    const int white[] = {5};
    const int cream[] = {5, 9};
    const int black[] = {3, 5};
    ui::ColourLists lists{transparent, green, blue, white, cream, black};
    const struct {
        int id;
        bool transparent, hasText;
        uint32_t text;
        bool black;
    } cases[] = {
        {1, true, false, 0, false},
        {2, true, true, ui::kGreenText, false},
        {3, true, false, 0, true},               // transparent, then black wins the brush
        {4, false, true, ui::kBlueText, false},  // blue after green
        {5, false, true, ui::kCreamText, true},  // the last text list wins
        {9, false, true, 0x00A5E2F3, false},     // cream is RGB(243, 226, 165)
        {7, false, false, 0, false},
    };
    for (const auto& c : cases) {
        ui::ControlPaint paint = ui::ResolveControlPaint(c.id, lists);
        EXPECT_EQ(paint.transparent, c.transparent) << c.id;
        EXPECT_EQ(paint.hasTextColour, c.hasText) << c.id;
        if (c.hasText) {
            EXPECT_EQ(paint.textColour, c.text) << c.id;
        }
        EXPECT_EQ(paint.black, c.black) << c.id;
    }
}

// A zero-length list counts as set yet contains nothing, while a default list is unset; neither
// may match, and default lists give a plain paint.
TEST(ControlColours, AbsentAndEmptyListsMatchNothing) {
    const int some[] = {1};
    ui::IdList empty(some, 0);
    EXPECT_TRUE(empty.IsSet());
    EXPECT_FALSE(empty.Contains(1));
    EXPECT_FALSE(ui::IdList().IsSet());
    EXPECT_FALSE(ui::IdList().Contains(0));
    ui::ControlPaint paint = ui::ResolveControlPaint(1, ui::ColourLists{});
    EXPECT_FALSE(paint.transparent || paint.hasTextColour || paint.black);
}

using Cursor = ui::DragTracker::Cursor;

// Without Begin, a move with the button down is expected to neither move nor capture; after Begin,
// the first move only records the anchor and later moves report offsets from it.
TEST(DragTracker, PressAndMoveDragsTheWindowFromTheAnchor) {
    ui::DragTracker drag;
    auto idle = drag.MouseMove(true, {50, 60});  // button down but no drag detected
    EXPECT_FALSE(idle.moveWindow || idle.releaseCapture);
    EXPECT_EQ(idle.cursor, Cursor::Hand);

    drag.Begin();
    auto first = drag.MouseMove(true, {50, 60});
    EXPECT_FALSE(first.moveWindow);
    EXPECT_TRUE(drag.anchored());
    EXPECT_EQ(drag.anchor(), (ui::Point{50, 60}));
    EXPECT_EQ(first.cursor, Cursor::Move);

    // 57 - 50 = 7 and 55 - 60 = -5.
    auto second = drag.MouseMove(true, {57, 55});
    EXPECT_TRUE(second.moveWindow);
    EXPECT_EQ(second.offset, (ui::Point{7, -5}));
    // The window moved under the cursor, so the anchor holds for the next step.
    auto third = drag.MouseMove(true, {48, 60});
    EXPECT_EQ(third.offset, (ui::Point{-2, 0}));
    EXPECT_EQ(drag.anchor(), (ui::Point{50, 60}));

    // ButtonUp is expected to report true while a drag holds capture and false once nothing does.
    EXPECT_TRUE(drag.ButtonUp());
    EXPECT_FALSE(drag.dragging());
    EXPECT_TRUE(drag.anchored());  // until the next move
    auto after = drag.MouseMove(false, {48, 60});
    EXPECT_FALSE(after.moveWindow || after.releaseCapture || drag.anchored());
    EXPECT_EQ(after.cursor, Cursor::Hand);
    EXPECT_FALSE(drag.ButtonUp());  // nothing captured any more
}

// Losing the button mid-drag is expected to request release of capture and clear the anchor within
// that same move, without moving the window.
TEST(DragTracker, MoveWithoutTheButtonEndsTheDragAtOnce) {
    ui::DragTracker drag;
    drag.Begin();
    drag.MouseMove(true, {10, 10});
    auto lost = drag.MouseMove(false, {30, 30});
    EXPECT_TRUE(lost.releaseCapture);
    EXPECT_FALSE(lost.moveWindow);
    EXPECT_FALSE(drag.dragging() || drag.anchored());
    EXPECT_EQ(lost.cursor, Cursor::Hand);
}

// An anchor at {0, 0} must still count as an anchor, so the next step is expected to move by the
// full {4, 3}.
TEST(DragTracker, AnAnchorAtTheClientOriginStillMoves) {
    ui::DragTracker drag;
    drag.Begin();
    drag.MouseMove(true, {0, 0});
    auto step = drag.MouseMove(true, {4, 3});
    EXPECT_TRUE(step.moveWindow);
    EXPECT_EQ(step.offset, (ui::Point{4, 3}));
}

}  // namespace
