#include "ui/drag_tracker.h"

namespace ui {

bool DragTracker::ButtonUp() {
    bool release = dragging_;
    dragging_ = false;
    return release;
}

DragTracker::MoveResult DragTracker::MouseMove(bool leftButtonDown, Point point) {
    MoveResult result;
    if (dragging_ && !leftButtonDown) {
        // The release happened where we could not see it (outside the dialog, or lost capture).
        result.releaseCapture = true;
        dragging_ = false;
    }
    if (dragging_) {
        if (!anchored_) {
            anchored_ = true;
            anchor_ = point;
        } else {
            result.moveWindow = true;
            result.offset = {point.x - anchor_.x, point.y - anchor_.y};
        }
    } else {
        anchored_ = false;
        anchor_ = {};
    }
    result.cursor = anchored_ ? Cursor::Move : Cursor::Hand;
    return result;
}

}  // namespace ui
