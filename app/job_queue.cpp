#include "app/job_queue.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "app/main_frame.h"
#include "common/message_pump.h"
#include "common/messages.h"
#include "common/settings_store.h"
#include "pdf/pellacor_dlg.h"

namespace {

template <size_t N>
std::wstring FieldText(const char16_t (&field)[N]) {
    std::u16string text = ReadPacketString(field);
    return std::wstring(text.begin(), text.end());
}

JobList::iterator Find(JobList& jobs, int32_t jobId) {
    return std::find_if(jobs.begin(), jobs.end(),
                        [jobId](const QueuedJob& job) { return job.record->jobId == jobId; });
}

// An accepted job that no other packet of its own is being handled for.
JobList::iterator FindReady(JobList& jobs, int32_t jobId) {
    auto entry = Find(jobs, jobId);
    // A record still waiting for its user belongs to the CMD_STARTDOC that waits for it.
    if (entry == jobs.end() || entry->record->dialog == nullptr || entry->inCall) return jobs.end();
    return entry;
}

void DestroyDialogWindow(CPellacorDlg& dialog) {
    if (::IsWindow(dialog.m_hWnd)) dialog.DestroyWindow();
}

bool QuitPending() {
    MSG quit;
    return ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

int32_t StartDocument(CMainFrame& frame, const PipePacket& packet, bool silent) {
    const std::wstring name = FieldText(packet.documentName);
    auto dialog = std::make_shared<CPellacorDlg>(&frame);
    dialog->SetFileName(name);
    dialog->SetPrinterColor(packet.colorMode);
    dialog->SetSilentMode(silent);
    if (!dialog->Create()) return 0;  // no id drawn for a job that never had a dialog

    auto record = std::make_unique<CLumoInfoPacket>();
    record->name = name;
    JobList& jobs = frame.jobList;
    record->jobId =
        frame.jobIds.DrawUnique([&jobs](int32_t id) { return Find(jobs, id) != jobs.end(); });
    const int32_t jobId = record->jobId;
    if (jobId == 0) return 0;
    // Only this call removes the entry while it waits, so the position stays valid.
    const auto entry = jobs.insert(jobs.end(), QueuedJob{std::move(record), dialog});

    if (dialog->IsSilentMode())
        dialog->PostMessage(UM_SILENTRUN, 0, 0);
    else
        dialog->ShowWindow(SW_SHOW);

    // Other jobs' packets are handled in here; the frame, the dialog's window or the program may
    // go meanwhile.
    const HWND frameWindow = frame.m_hWnd;
    while (::IsWindow(frameWindow) && ::IsWindow(dialog->m_hWnd) &&
           dialog->dialogState() == CPellacorDlg::kWaiting && !QuitPending())
        PumpPendingMessages();
    // A frame that went has ended every job, this one included: nothing of it may be touched.
    if (!::IsWindow(frameWindow)) return 0;
    if (dialog->dialogState() != CPellacorDlg::kAccepted) {
        jobs.erase(entry);
        DestroyDialogWindow(*dialog);
        return 0;
    }
    dialog->SetDialogState(CPellacorDlg::kWaiting);
    entry->record->dialog = dialog.get();
    return jobId;
}

int32_t AddPage(CMainFrame& frame, const PipePacket& packet) {
    JobList& jobs = frame.jobList;
    const auto entry = FindReady(jobs, packet.jobId);
    if (entry == jobs.end()) return 0;
    const std::shared_ptr<CPellacorDlg> dialog = entry->dialog;
    const HWND frameWindow = frame.m_hWnd;
    entry->inCall = true;
    const BOOL added = dialog->ImagePage(FieldText(packet.pageFile), packet);
    if (!::IsWindow(frameWindow)) return 0;  // the frame ended the job under the call
    entry->inCall = false;
    if (added) {
        dialog->SetDialogState(CPellacorDlg::kWaiting);
        return 1;
    }
    jobs.erase(entry);
    DestroyDialogWindow(*dialog);
    return 0;
}

int32_t EndDocument(CMainFrame& frame, const PipePacket& packet) {
    JobList& jobs = frame.jobList;
    const auto entry = FindReady(jobs, packet.jobId);
    if (entry == jobs.end()) return 0;
    // Out of the list before the end runs: a repeated end finds no job.
    QueuedJob job = std::move(*entry);
    jobs.erase(entry);
    // A PDF saved to disk succeeded as well, though FinishDocument answers 1 only for e-mail:
    // the reply then tells a driver a saved document from a failed one.
    const BOOL mailed = job.dialog->FinishDocument();
    const int32_t result = mailed || job.dialog->delivered() ? 1 : 0;
    DestroyDialogWindow(*job.dialog);
    return result;
}

}  // namespace

int32_t DispatchJobPacket(CMainFrame& frame, const PipePacket& packet) {
    // Read for every packet: a change applies from the next job on.
    const bool silent = settings::IsYes(settings::Read(settings::kSilentMode));
    switch (packet.command) {
        case CMD_STARTDOC:
            return StartDocument(frame, packet, silent);
        case CMD_ADD_PAGE:
            return AddPage(frame, packet);
        case CMD_ENDDOC:
            return EndDocument(frame, packet);
        default:
            return 0;
    }
}

void EndOpenJobs(JobList& jobs) {
    // Out of the list first: what a window's destruction sends can find no job half ended.
    JobList ending;
    ending.swap(jobs);
    for (QueuedJob& job : ending) DestroyDialogWindow(*job.dialog);
}
