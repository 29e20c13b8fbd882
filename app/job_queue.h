// The job queue: where every packet from the pipe (or WM_COPYDATA) goes. It runs on the
// user-interface thread only, and is re-entered from the nested pump while a job waits for its
// user, and from message boxes while a page is imaged or a document finished.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "common/lumo_info_packet.h"
#include "common/pipe_packet.h"

class CMainFrame;
class CPellacorDlg;

// One entry of the frame's job list. The entry owns the record and the dialog from the moment
// the job's id is drawn; the record names the dialog only once the user has accepted it.
struct QueuedJob {
    std::unique_ptr<CLumoInfoPacket> record;
    // Shared only with a call in progress, so that a job ended under it (the frame closing in a
    // message box) leaves the object alive until that call returns.
    std::shared_ptr<CPellacorDlg> dialog;
    bool inCall = false;  // a page or the end is being handled: nested packets of the job fail
};
using JobList = std::list<QueuedJob>;

// Handles one packet and returns what goes into the reply (ApplyDispatchResult). `packet` is
// the queue's own copy; it is never changed.
int32_t DispatchJobPacket(CMainFrame& frame, const PipePacket& packet);

// Ends every job still open, accepted or waiting: their dialogs go, and with them each job's
// document and temporary image.
void EndOpenJobs(JobList& jobs);
