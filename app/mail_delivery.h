// E-mail delivery: the finished PDF handed to the user's mail program through Simple MAPI, as
// the attachment of a new message that the user addresses and sends there.
#pragma once

#include <windows.h>

#include "common/lumo_info_packet.h"

namespace mail {

// Handles one request posted with UM_SENDMAIL (name: the attachment's name as the user entered
// it; path: the temporary PDF) and deletes it; null is ignored. Holds the calling thread while
// the compose window is open. The PDF is deleted once the mail library has answered; when there
// is no mail library to ask, the user is told where the PDF was kept. Returns 1 when the library
// reported the message sent, else 0.
LRESULT DeliverRequest(CLumoInfoPacket* request);

}  // namespace mail
