/*
 * Keeps each job's state: every step checks the current state and returns false when it may not
 * happen there. A cancel that comes while a page or the finish is in hand only sets
 * cancelPending_; EndPage or BeginSave then ends the job as cancelled and returns false. End is
 * the only way into ended, and its first reason stays.
 */
#include "common/job_life.h"

int32_t JobLife::dialogState() const {
    if (state_ == JobState::kWaiting) return 0;
    // Accepted, imaging, finishing and delivered all read as 1; every other ending reads as 2.
    if (!ended() || ending_ == JobEnding::kDelivered) return 1;
    return 2;
}

bool JobLife::Accept() {
    if (state_ != JobState::kWaiting) return false;
    state_ = JobState::kAccepted;
    return true;
}

bool JobLife::BeginPage() {
    if (state_ != JobState::kAccepted) return false;
    state_ = JobState::kImaging;
    return true;
}

bool JobLife::EndPage() {
    if (state_ != JobState::kImaging) return false;
    // End cannot refuse here, since the job has not ended, so EndPage returns false.
    if (cancelPending_) return !End(JobEnding::kCancelled);
    state_ = JobState::kAccepted;
    return true;
}

bool JobLife::BeginFinish() {
    if (state_ != JobState::kAccepted) return false;
    state_ = JobState::kFinishing;
    return true;
}

bool JobLife::BeginSave() {
    if (state_ != JobState::kFinishing || saving_) return false;
    if (cancelPending_) return !End(JobEnding::kCancelled);
    saving_ = true;
    return true;
}

JobLife::CancelResult JobLife::Cancel() {
    switch (state_) {
        case JobState::kWaiting:
        case JobState::kAccepted:
            End(JobEnding::kCancelled);
            return CancelResult::kEndedNow;
        case JobState::kImaging:
            cancelPending_ = true;
            return CancelResult::kAfterStep;
        case JobState::kFinishing:
            if (saving_) return CancelResult::kIgnored;
            cancelPending_ = true;
            return CancelResult::kAfterStep;
        case JobState::kEnded:
            break;
    }
    return CancelResult::kIgnored;
}

bool JobLife::End(JobEnding why) {
    if (ended() || why == JobEnding::kNone) return false;
    state_ = JobState::kEnded;
    ending_ = why;
    cancelPending_ = false;
    saving_ = false;
    return true;
}
