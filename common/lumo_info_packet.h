// A job record of the job queue, and the request to e-mail a finished PDF.
#pragma once

#include <cstdint>
#include <list>
#include <string>

class CPellacorDlg;

class CLumoInfoPacket {
public:
    virtual ~CLumoInfoPacket() = default;

    int32_t jobId = 0;
    std::wstring name;  // document name, or the attachment's name
    std::wstring path;  // the PDF to send; empty for a job record
    std::list<std::wstring> strings;
    CPellacorDlg* dialog = nullptr;  // not owned; set once the user accepted the job
};
