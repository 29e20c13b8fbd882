// The stand-in mail library: a MAPI32.DLL that records what MAPISendMail was given into the file
// named by STAND_IN_MAPI_RECORD and returns the code in STAND_IN_MAPI_RESULT (0 when unset).
#include <windows.h>

#include <mapi.h>

#include <cstdlib>
#include <string>

#include "framework/handles.h"
#include "tests/mail/mapi_call.h"

namespace {

using testing_support::MapiCall;
using testing_support::Text;

// The variable is read into a fixed 1024-character buffer. GetEnvironmentVariableW returns the
// length without the terminator when the value fits, and the size it needs (1024 or more) when it
// does not. So an unset, empty or too-long value all give an empty string.
std::wstring Environment(const wchar_t* name) {
    wchar_t value[1024] = L"";
    DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

// A null field and an empty string stay distinct in the record: null becomes an empty optional,
// and any other pointer becomes a copy of the text.
Text Copy(const char* text) {
    return text != nullptr ? Text(text) : std::nullopt;
}

// As a mail program would: by the ANSI path it was given.
void ReadAttachment(const char* path, MapiCall& call) {
    if (path == nullptr) return;
    fw::UniqueKernelHandle file(::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A path that cannot be opened leaves attachmentOpened false and no bytes, which is how the
    // record shows an unreadable attachment.
    if (!file) return;
    call.attachmentOpened = true;
    char chunk[4096];
    DWORD read = 0;
    // Reading goes in 4096-byte chunks until ReadFile fails or reports zero bytes at end of file.
    // Each chunk is appended, so the record holds the whole file.
    while (::ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0)
        call.attachmentBytes.append(chunk, read);
}

// Copies the arguments, the message fields and the first file descriptor into a MapiCall. It stops
// early with hasMessage false when the message is null, and with hasFile false when there is no
// file to read.
MapiCall Record(LHANDLE session, ULONG_PTR uiParam, const MapiMessage* message, FLAGS flags,
                ULONG reserved) {
    MapiCall call;
    call.session = session;
    call.uiParam = uiParam;
    call.flags = flags;
    call.reserved = reserved;
    if (message == nullptr) return call;
    call.hasMessage = true;
    call.messageReserved = message->ulReserved;
    call.subject = Copy(message->lpszSubject);
    call.noteText = Copy(message->lpszNoteText);
    call.messageType = Copy(message->lpszMessageType);
    call.dateReceived = Copy(message->lpszDateReceived);
    call.conversationId = Copy(message->lpszConversationID);
    call.messageFlags = message->flFlags;
    call.hasOriginator = message->lpOriginator != nullptr;
    call.recipCount = message->nRecipCount;
    call.hasRecips = message->lpRecips != nullptr;
    call.fileCount = message->nFileCount;
    // Only the first descriptor is read, and only when nFileCount is positive, so lpFiles is never
    // touched when the count is zero or less.
    const MapiFileDesc* file = message->nFileCount > 0 ? message->lpFiles : nullptr;
    if (file == nullptr) return call;
    call.hasFile = true;
    call.fileReserved = file->ulReserved;
    call.fileFlags = file->flFlags;
    call.position = file->nPosition;
    call.pathName = Copy(file->lpszPathName);
    call.fileName = Copy(file->lpszFileName);
    call.hasFileType = file->lpFileType != nullptr;
    ReadAttachment(file->lpszPathName, call);
    return call;
}

}  // namespace

extern "C" ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message,
                                     FLAGS flags, ULONG reserved) {
    try {
        // Without STAND_IN_MAPI_RECORD nothing is written, but the result code is still returned.
        std::wstring record = Environment(L"STAND_IN_MAPI_RECORD");
        if (!record.empty())
            testing_support::WriteMapiCall(record,
                                           Record(session, uiParam, message, flags, reserved));
        // wcstoul of an empty string gives 0, so an unset STAND_IN_MAPI_RESULT answers 0; a value
        // of "5" answers 5.
        return std::wcstoul(Environment(L"STAND_IN_MAPI_RESULT").c_str(), nullptr, 10);
    } catch (...) {
        // No record tells the test that something went wrong here.
        return MAPI_E_FAILURE;
    }
}
