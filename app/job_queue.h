// The job queue: where every packet from the pipe (or WM_COPYDATA) goes. It runs on the
// user-interface thread only. A job started over the pipe never holds the thread while its user
// answers: its start returns at once, and its connection thread waits for the answer and then
// collects it (CollectAnswer). Only WM_COPYDATA, which has no connection to wait on, waits in a
// nested pump. Message boxes of a page or an end still let other packets in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <list>
#include <memory>

#include "app/job_source.h"
#include "common/lumo_info_packet.h"
#include "common/pipe_packet.h"
#include "framework/handles.h"

class CMainFrame;
class CPellacorDlg;

// One entry of the frame's job list: the record and the dialog from the moment the job's id is
// drawn until the job has ended and is taken off the list.
struct QueuedJob {
    std::unique_ptr<CLumoInfoPacket> record;
    // Shared with a call in progress, so that a job ended under it (the frame closing in a
    // message box) leaves the object alive until that call returns.
    std::shared_ptr<CPellacorDlg> dialog;
    uint32_t connection = 0;
    fw::UniqueKernelHandle answered;  // our own handle on the connection's event
};
using JobList = std::list<QueuedJob>;

// What CollectAnswer says while the user has not answered yet.
constexpr int32_t kStillWaiting = -1;

// Handles one packet and returns what goes into the reply (ApplyDispatchResult). A start of
// document from a connection returns the new job's id while it waits for its user; the
// connection then waits for its event and collects the answer. `packet` is never changed.
int32_t DispatchJobPacket(CMainFrame& frame, const PipePacket& packet, const JobSource& source);

// The answer to a start of document that `connection` waits for: the job id once its user has
// accepted it, 0 when it was cancelled or has ended, kStillWaiting before the user answered.
int32_t CollectAnswer(CMainFrame& frame, uint32_t connection, int32_t jobId);

// A driver's connection has closed: every job it started and has not ended is cancelled.
void EndConnectionJobs(JobList& jobs, uint32_t connection);

// Ends every job still open, waiting or accepted: nothing is saved, their temporary files go.
void EndOpenJobs(JobList& jobs);
