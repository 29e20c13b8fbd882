#include "app/job_queue.h"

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

// The job `jobId` of `source`, when it is accepted and between pages; a job belongs to the
// connection that started it.
JobList::iterator FindReady(JobList& jobs, int32_t jobId, const JobSource& source) {
    auto entry = Find(jobs, jobId);
    if (entry == jobs.end() || entry->connection != source.connection ||
        entry->dialog->jobState() != JobState::kAccepted)
        return jobs.end();
    return entry;
}

// A PDF saved to disk succeeded as well, though FinishDocument answers 1 only for e-mail: the
// reply to the end tells a driver a saved document from a failed one.
int32_t EndReply(const CPellacorDlg& dialog, BOOL mailed) {
    return mailed || dialog.delivered() ? 1 : 0;
}

void DestroyDialogWindow(CPellacorDlg& dialog) {
    if (::IsWindow(dialog.m_hWnd)) dialog.DestroyWindow();
}

// Jobs that ended by themselves (a Cancel between pages) leave the list with the next packet.
void RemoveEnded(JobList& jobs) {
    jobs.remove_if([](const QueuedJob& job) { return job.dialog->jobState() == JobState::kEnded; });
}

bool QuitPending() {
    MSG quit;
    return ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

fw::UniqueKernelHandle DuplicateEvent(HANDLE event) {
    HANDLE copy = nullptr;
    if (event == nullptr || !::DuplicateHandle(::GetCurrentProcess(), event, ::GetCurrentProcess(),
                                               &copy, EVENT_MODIFY_STATE, FALSE, 0))
        return fw::UniqueKernelHandle();
    return fw::UniqueKernelHandle(copy);
}

// WM_COPYDATA's sender waits inside its SendMessage; so does this call, pumping other jobs'
// messages until the user has answered or the frame, the dialog or the program has gone.
int32_t WaitForAnswer(CMainFrame& frame, const std::shared_ptr<CPellacorDlg>& dialog,
                      int32_t jobId) {
    const HWND frameWindow = frame.m_hWnd;
    while (::IsWindow(frameWindow) && dialog->jobState() == JobState::kWaiting && !QuitPending())
        PumpPendingMessages();
    // A frame that went has ended every job, this one included: nothing of it may be touched.
    if (!::IsWindow(frameWindow)) return 0;
    return CollectAnswer(frame, 0, jobId);
}

int32_t StartDocument(CMainFrame& frame, const PipePacket& packet, const JobSource& source) {
    // Read for every job: a change applies from the next job on.
    const bool silent = settings::IsYes(settings::Read(settings::kSilentMode));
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
    QueuedJob job{std::move(record), dialog, source.connection, DuplicateEvent(source.answered)};
    if (source.connection != 0 && !job.answered) return 0;  // its connection could never learn
    if (job.answered) {
        const HANDLE event = job.answered.get();
        dialog->SetAnswerHandler([event] { ::SetEvent(event); });
    }
    jobs.push_back(std::move(job));

    if (dialog->IsSilentMode())
        dialog->PostMessage(UM_SILENTRUN, 0, 0);
    else
        dialog->ShowWindow(SW_SHOW);
    return source.connection != 0 ? jobId : WaitForAnswer(frame, dialog, jobId);
}

int32_t AddPage(CMainFrame& frame, const PipePacket& packet, const JobSource& source) {
    JobList& jobs = frame.jobList;
    const auto entry = FindReady(jobs, packet.jobId, source);
    if (entry == jobs.end()) return 0;
    const std::shared_ptr<CPellacorDlg> dialog = entry->dialog;
    const HWND frameWindow = frame.m_hWnd;
    const BOOL added = dialog->ImagePage(FieldText(packet.pageFile), packet);
    if (!::IsWindow(frameWindow)) return 0;  // the frame ended the job under the call
    if (added) return 1;
    // The job has ended; what a message box let in may have taken it off the list already.
    const auto ended = Find(jobs, packet.jobId);
    if (ended != jobs.end() && ended->dialog == dialog) jobs.erase(ended);
    DestroyDialogWindow(*dialog);
    return 0;
}

int32_t EndDocument(CMainFrame& frame, const PipePacket& packet, const JobSource& source) {
    JobList& jobs = frame.jobList;
    const auto entry = FindReady(jobs, packet.jobId, source);
    if (entry == jobs.end()) return 0;
    // Off the list before the end runs: a repeated end finds no job.
    QueuedJob job = std::move(*entry);
    jobs.erase(entry);
    CPellacorDlg& dialog = *job.dialog;
    // The sender has its answer as soon as the document is saved: freeing the document and
    // destroying the window take tens of milliseconds it need not wait for. Nothing of the sender
    // (its packet, its source) is touched after the reply.
    dialog.SetFinishedHandler([&dialog](BOOL mailed) {
        if (::InSendMessage()) ::ReplyMessage(EndReply(dialog, mailed));
    });
    const int32_t reply = EndReply(dialog, dialog.FinishDocument());
    DestroyDialogWindow(dialog);
    return reply;
}

}  // namespace

int32_t DispatchJobPacket(CMainFrame& frame, const PipePacket& packet, const JobSource& source) {
    RemoveEnded(frame.jobList);
    switch (packet.command) {
        case CMD_STARTDOC:
            return StartDocument(frame, packet, source);
        case CMD_ADD_PAGE:
            return AddPage(frame, packet, source);
        case CMD_ENDDOC:
            return EndDocument(frame, packet, source);
        default:
            return 0;
    }
}

int32_t CollectAnswer(CMainFrame& frame, uint32_t connection, int32_t jobId) {
    JobList& jobs = frame.jobList;
    const auto entry = Find(jobs, jobId);
    if (entry == jobs.end() || entry->connection != connection) return 0;
    CPellacorDlg& dialog = *entry->dialog;
    switch (dialog.jobState()) {
        case JobState::kWaiting:
            return kStillWaiting;
        case JobState::kEnded:
            jobs.erase(entry);
            return 0;
        default:
            entry->record->dialog = &dialog;
            return jobId;
    }
}

void EndConnectionJobs(JobList& jobs, uint32_t connection) {
    if (connection == 0) return;
    // Off the list first: what a window's destruction sends can find no job half ended.
    JobList ending;
    for (auto entry = jobs.begin(); entry != jobs.end();) {
        auto next = std::next(entry);
        if (entry->connection == connection) ending.splice(ending.end(), jobs, entry);
        entry = next;
    }
    for (QueuedJob& job : ending) job.dialog->EndJob(JobEnding::kDriverGone);
}

void EndOpenJobs(JobList& jobs) {
    JobList ending;
    ending.swap(jobs);
    for (QueuedJob& job : ending) job.dialog->EndJob(JobEnding::kProgramEnding);
}
