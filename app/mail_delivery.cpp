/*
 * Hands one finished PDF to the mail program through Simple MAPI. DeliverRequest takes ownership
 * of the request, keeps its name and path, and loads MAPI32.DLL anew. Send converts the path,
 * attachment name, subject and body into ANSI buffers and calls MAPISendMail with the compose
 * dialog. The temporary PDF is deleted afterwards.
 */
#include "app/mail_delivery.h"

#include <mapi.h>

#include <memory>
#include <string>

#include "app/ansi_buffer.h"
#include "app/mail_rules.h"
#include "common/settings_store.h"
#include "framework/handles.h"
#include "framework/message_box.h"
#include "res/resource.h"

namespace mail {

namespace {

LPMAPISENDMAIL FindSendMail(HMODULE library) {
    if (library == nullptr) return nullptr;
    return reinterpret_cast<LPMAPISENDMAIL>(
        reinterpret_cast<void*>(::GetProcAddress(library, "MAPISendMail")));
}

ULONG Send(LPMAPISENDMAIL sendMail, const std::wstring& name, const std::wstring& path) {
    // The path goes through ToAnsiPath, so a folder named outside the code page can still be
    // opened by its short form.
    AnsiBuffer pathText = ToAnsiPath(path, kTextBufferSize);
    AnsiBuffer fileName = ToAnsiBuffer(AttachmentName(name), kTextBufferSize);
    AnsiBuffer subject = ToAnsiBuffer(name, kTextBufferSize);
    // The body is the user's configured text, with the resource string as its default.
    AnsiBuffer body =
        ToAnsiBuffer(settings::Read(settings::kEmailText, fw::LoadResString(IDS_MAIL_BODY).c_str()),
                     kBodyBufferSize);

    MapiFileDesc file{};
    file.nPosition = 0xFFFFFFFF;  // not placed in the body text
    file.lpszPathName = pathText.bytes.data();
    file.lpszFileName = fileName.bytes.data();

    // No recipients: the user adds them in the compose window.
    MapiMessage message{};
    message.lpszSubject = subject.bytes.data();
    message.lpszNoteText = body.bytes.data();
    message.nFileCount = 1;
    message.lpFiles = &file;

    // MAPI_LOGON_UI and MAPI_DIALOG let the library log on and show its compose window. The
    // buffers above must live until this call returns.
    return sendMail(0, reinterpret_cast<ULONG_PTR>(::GetDesktopWindow()), &message,
                    MAPI_LOGON_UI | MAPI_DIALOG, 0);
}

}  // namespace

LRESULT DeliverRequest(CLumoInfoPacket* request) {
    if (request == nullptr) return 0;
    std::wstring name;
    std::wstring path;
    {
        // The request is freed when this block ends, before the compose window opens; only copies
        // of its name and path are used after.
        std::unique_ptr<CLumoInfoPacket> owned(request);
        name = owned->name;
        path = owned->path;
    }

    ULONG code = MAPI_E_FAILURE;
    {
        // Loaded for each request: a mail program installed or removed meanwhile counts.
        fw::UniqueModule library(::LoadLibraryW(L"MAPI32.DLL"));
        LPMAPISENDMAIL sendMail = FindSendMail(library.get());
        if (sendMail == nullptr) {
            // The user's document would otherwise go nowhere without a word: say where it is.
            std::wstring text = fw::FormatString1(fw::LoadResString(IDS_MAIL_NOT_STARTED), path);
            AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
            // The PDF is kept here, because the message just told the user where it is.
            return 0;
        }
        code = Send(sendMail, name, path);
        // Success and the user's cancel map to no string id, so nothing is shown for them.
        if (unsigned stringId = ErrorStringId(code)) AfxMessageBox(stringId, MB_OK, 0);
    }
    ::DeleteFileW(path.c_str());
    return code == SUCCESS_SUCCESS ? 1 : 0;
}

}  // namespace mail
