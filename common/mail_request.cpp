/*
 * Tracks the addresses of e-mail requests posted with UM_SENDMAIL. TakeRequest turns an LPARAM
 * back into an owned request only when PostRequest put exactly that address in the set and it has
 * not been taken since.
 */
#include "common/mail_request.h"

#include <new>
#include <set>

#include "common/messages.h"

namespace mail {

namespace {

// Requests posted and not yet taken. Only the user-interface thread posts and takes them.
std::set<CLumoInfoPacket*>& Pending() {
    static std::set<CLumoInfoPacket*> pending;
    return pending;
}

}  // namespace

BOOL PostRequest(HWND window, std::unique_ptr<CLumoInfoPacket> request) {
    if (window == nullptr || request == nullptr) return FALSE;
    CLumoInfoPacket* posted = request.get();
    try {
        Pending().insert(posted);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    if (!::PostMessageW(window, UM_SENDMAIL, 0, reinterpret_cast<LPARAM>(posted))) {
        Pending().erase(posted);
        return FALSE;
    }
    // Released only after the post succeeded. On any earlier failure the unique_ptr still deletes
    // the request.
    request.release();
    return TRUE;
}

std::unique_ptr<CLumoInfoPacket> TakeRequest(LPARAM lParam) {
    auto it = Pending().find(reinterpret_cast<CLumoInfoPacket*>(lParam));
    if (it == Pending().end()) return nullptr;
    std::unique_ptr<CLumoInfoPacket> request(*it);
    Pending().erase(it);
    return request;
}

}  // namespace mail
