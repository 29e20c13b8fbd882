// The life of one print job, in one place: every step of a job asks here whether it may happen,
// and every way a job can end goes through End.
//
//   waiting --Accept--> accepted --BeginPage--> imaging --EndPage--> accepted
//                          |                                 (a cancel during the page ends it)
//                          +--BeginFinish--> finishing --BeginSave, then End(delivered)
//                                            (a cancel before the save ends it)
//   any state but ended --End(why)--> ended; a Cancel while waiting or between pages ends at once
#pragma once

#include <cstdint>

enum class JobState : uint8_t { kWaiting, kAccepted, kImaging, kFinishing, kEnded };

enum class JobEnding : uint8_t {
    kNone,           // not ended
    kDelivered,      // saved to its file or handed to e-mail
    kNothingToSave,  // ended without a page
    kCancelled,      // by its user, or by silent mode's refusal
    kFailed,         // a page or the document could not be made or saved
    kDriverGone,     // its driver's connection closed
    kProgramEnding,  // Pellacor is ending
};

class JobLife {
public:
    enum class CancelResult {
        kEndedNow,   // nothing was in hand: the job has ended
        kAfterStep,  // a page or the end is in hand: the job ends when that step checks
        kIgnored,    // the save has begun, or the job has already ended
    };

    JobState state() const { return state_; }
    JobEnding ending() const { return ending_; }
    bool ended() const { return state_ == JobState::kEnded; }
    // Between its acceptance and its end: pages may be in hand or come.
    bool busy() const { return state_ != JobState::kWaiting && !ended(); }
    bool cancelPending() const { return cancelPending_; }
    // What the job queue and the tests read of the dialog: 0 waiting for the user, 1 accepted
    // (or delivered), 2 ended any other way.
    int32_t dialogState() const;

    bool Accept();     // waiting -> accepted
    bool BeginPage();  // accepted -> imaging; false in any other state
    // imaging -> accepted; false when a cancel came during the page: the job has ended.
    bool EndPage();
    bool BeginFinish();  // accepted -> finishing
    // The last moment a cancel can stop the job: false when one came, and the job has ended.
    bool BeginSave();
    CancelResult Cancel();
    // Any state -> ended; false when it had already ended (the first reason stays).
    bool End(JobEnding why);

private:
    JobState state_ = JobState::kWaiting;
    JobEnding ending_ = JobEnding::kNone;
    bool cancelPending_ = false;
    bool saving_ = false;
};
