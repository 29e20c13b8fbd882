/*
 * Sends one print job as three kinds of exchange on the shared connection, each with its own
 * time-out from timeouts_. Start records the job id from the reply, which AddPage and End then put
 * in their requests; a nonzero reply command means the page was taken or the PDF delivered.
 */
#include "client/pellacor_client.h"

namespace pellacor {

Status Job::Start(const std::wstring& documentName, bool monochrome, int32_t& jobId) {
    jobId = 0;
    PipePacket request = MakePacket(CMD_STARTDOC), reply;
    WritePacketString(request.documentName, ToU16(documentName));
    request.colorMode = monochrome ? kColorModeMonochrome : 2;
    const Status status = connection_.Exchange(request, reply, timeouts_.start);
    if (status == Status::kOk) jobId = reply.jobId;
    // Stored even when the exchange failed, as 0, so later steps would then send job id 0.
    jobId_ = jobId;
    return status;
}

Status Job::AddPage(const std::wstring& pageFile, const std::wstring& formName, bool landscape,
                    bool& added) {
    added = false;
    PipePacket request = MakePacket(CMD_ADD_PAGE, jobId_), reply;
    WritePacketString(request.pageFile, ToU16(pageFile));
    WritePacketString(request.formName, ToU16(formName));
    request.orientation = landscape ? kOrientationLandscape : 1;
    const Status status = connection_.Exchange(request, reply, timeouts_.page);
    if (status == Status::kOk) added = reply.command != 0;
    return status;
}

Status Job::End(bool& delivered) {
    delivered = false;
    PipePacket reply;
    const Status status =
        connection_.Exchange(MakePacket(CMD_ENDDOC, jobId_), reply, timeouts_.end);
    if (status == Status::kOk) delivered = reply.command != 0;
    return status;
}

}  // namespace pellacor
