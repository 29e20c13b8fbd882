// Before a driver hands over a document's name and its pages, it makes sure of whom it talks to:
// on a terminal server any program of another session or user could have created the pipe's
// name first.
#include "client/pellacor_client.h"

#include <memory>
#include <vector>

namespace pellacor {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The user a process runs as, as its SID's bytes; empty when it cannot be read.
std::vector<BYTE> ProcessUser(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    Handle owned(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!::IsValidSid(sid)) return {};
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + ::GetLengthSid(sid));
}

std::wstring ImagePath(HANDLE process) {
    std::vector<wchar_t> path(32768);
    DWORD size = static_cast<DWORD>(path.size());
    if (!::QueryFullProcessImageNameW(process, 0, path.data(), &size)) return L"";
    return std::wstring(path.data(), size);
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The folder the machine names as Pellacor's ("Location"), read only; empty when none is named.
std::wstring InstalledFolder() {
    wchar_t folder[MAX_PATH + 1] = L"";
    DWORD size = sizeof folder - sizeof(wchar_t);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vantrel\\Orlenta\\Settings", L"Location",
                       RRF_RT_REG_SZ, nullptr, folder, &size) != ERROR_SUCCESS)
        return L"";
    std::wstring text = folder;
    while (!text.empty() && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    return text;
}

// Pellacor's program file: "Pellacor.exe", and in the folder the machine names when it names one.
bool IsPellacorProgram(const std::wstring& image) {
    const size_t cut = image.find_last_of(L"\\/");
    if (cut == std::wstring::npos || !SameText(image.substr(cut + 1), L"Pellacor.exe"))
        return false;
    const std::wstring installed = InstalledFolder();
    return installed.empty() || SameText(image.substr(0, cut), installed);
}

}  // namespace

bool ServedByPellacor(HANDLE pipe) {
    ULONG serverId = 0;
    if (!::GetNamedPipeServerProcessId(pipe, &serverId) || serverId == 0) return false;
    DWORD ourSession = 0, theirSession = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &ourSession) ||
        !::ProcessIdToSessionId(serverId, &theirSession) || ourSession != theirSession)
        return false;
    Handle server(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverId));
    if (!server) return false;
    const std::vector<BYTE> ours = ProcessUser(::GetCurrentProcess());
    const std::vector<BYTE> theirs = ProcessUser(server.get());
    if (ours.empty() || ours != theirs) return false;
    return IsPellacorProgram(ImagePath(server.get()));
}

}  // namespace pellacor
