// Dragging a dialog by its body: a small state machine fed with the dialog's mouse messages.
//   idle -> (press detected as a drag) pressed -> (first move) anchored -> (moves) window follows
// A button release, or a move that arrives without the left button down, ends the drag.
#pragma once

#include "ui/dialog_geometry.h"

namespace ui {

class DragTracker {
public:
    enum class Cursor { Hand, Move };

    struct MoveResult {
        bool releaseCapture = false;
        bool moveWindow = false;
        Point offset;  // how far to move the window when moveWindow is set
        Cursor cursor = Cursor::Hand;
    };

    // The press was detected as the start of a drag; the caller captures the mouse.
    void Begin() { dragging_ = true; }
    // Returns whether the caller must release the capture.
    bool ButtonUp();
    // A mouse move at a client point; the window moves under the cursor, so the anchor stays.
    MoveResult MouseMove(bool leftButtonDown, Point point);

    bool dragging() const { return dragging_; }
    bool anchored() const { return anchored_; }
    Point anchor() const { return anchor_; }

private:
    bool dragging_ = false;
    // Kept apart from the point so that a drag anchored at client (0, 0) still moves the window.
    bool anchored_ = false;
    Point anchor_;
};

}  // namespace ui
