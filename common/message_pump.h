// The nested message pump with which the program waits for a modeless dialog.
#pragma once

// Waits until at least one message is there, dispatches every message waiting, then runs idle
// processing. A WM_QUIT met here is posted again so that the main loop still ends.
void PumpPendingMessages();
