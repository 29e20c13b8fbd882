// The e-mail request that the destination dialog posts to the main window with UM_SENDMAIL. Any
// process can post that message number with any LPARAM: only a request posted here is taken, and
// only once.
#pragma once

#include <windows.h>

#include <memory>

#include "common/lumo_info_packet.h"

namespace mail {

// Posts UM_SENDMAIL with `request` to `window`; whoever takes it owns it. FALSE when it could not
// be posted, and the request is gone. User-interface thread only, as TakeRequest.
BOOL PostRequest(HWND window, std::unique_ptr<CLumoInfoPacket> request);

// The request a UM_SENDMAIL's LPARAM names when PostRequest posted it and nobody has taken it
// yet; otherwise null, and the LPARAM is never read as an address.
std::unique_ptr<CLumoInfoPacket> TakeRequest(LPARAM lParam);

}  // namespace mail
