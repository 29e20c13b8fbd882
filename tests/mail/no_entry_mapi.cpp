// A MAPI32.DLL without MAPISendMail: a mail library that cannot take the request.
#include <windows.h>

#include <mapi.h>

extern "C" ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE) {
    return MAPI_E_NOT_SUPPORTED;
}
