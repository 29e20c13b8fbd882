// A print job's life as a table: each case is a sequence of steps, what each step answered, and
// where the job stands at the end.
#include "common/job_life.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// There is one enumerator per JobLife call the table can make. The five ending steps all go
// through End, each with a different JobEnding.
enum class Step {
    Accept,
    BeginPage,
    EndPage,
    BeginFinish,
    BeginSave,
    Cancel,
    Delivered,
    Failed,
    DriverGone,
    ProgramEnding,
    NothingToSave
};

// What a step answered: 1 allowed, 0 refused; for Cancel 'n' ended now, 'a' after the step in
// hand, 'i' ignored.
char Apply(JobLife& life, Step step) {
    switch (step) {
        case Step::Accept:
            return life.Accept() ? '1' : '0';
        case Step::BeginPage:
            return life.BeginPage() ? '1' : '0';
        case Step::EndPage:
            return life.EndPage() ? '1' : '0';
        case Step::BeginFinish:
            return life.BeginFinish() ? '1' : '0';
        case Step::BeginSave:
            return life.BeginSave() ? '1' : '0';
        case Step::Cancel:
            switch (life.Cancel()) {
                case JobLife::CancelResult::kEndedNow:
                    return 'n';
                case JobLife::CancelResult::kAfterStep:
                    return 'a';
                case JobLife::CancelResult::kIgnored:
                    return 'i';
            }
            // This is reached only for a CancelResult outside the three cases, so an unexpected
            // value shows as '?' in the answers and fails the comparison.
            return '?';
        case Step::Delivered:
            return life.End(JobEnding::kDelivered) ? '1' : '0';
        case Step::Failed:
            return life.End(JobEnding::kFailed) ? '1' : '0';
        case Step::DriverGone:
            return life.End(JobEnding::kDriverGone) ? '1' : '0';
        case Step::ProgramEnding:
            return life.End(JobEnding::kProgramEnding) ? '1' : '0';
        case Step::NothingToSave:
            return life.End(JobEnding::kNothingToSave) ? '1' : '0';
    }
    return '?';
}

// One row of the table holds the steps run on a fresh JobLife, the answer string Apply should
// build from them in order, and the state, ending and dialogState expected afterwards.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string answers;  // one character per step
    JobState state;
    JobEnding ending;
    // In these rows dialogState is 0 while waiting and 1 once accepted or delivered. It is 2 once
    // the job is cancelled or ends any other way, as with Failed, DriverGone, ProgramEnding and
    // NothingToSave.
    int dialogState;
};

using S = Step;
using St = JobState;
using E = JobEnding;

// Example: in "cancel during a page ends after it", Cancel answers 'a' twice while the page is
// open. EndPage then answers 0 and the job ends as cancelled, so the following BeginPage is
// refused too. In "the first ending stays", DriverGone answers 1 and every later ending answers 0.
const Case kCases[] = {
    {"a new job waits", {}, "", St::kWaiting, E::kNone, 0},
    {"a whole job",
     {S::Accept, S::BeginPage, S::EndPage, S::BeginPage, S::EndPage, S::BeginFinish, S::BeginSave,
      S::Delivered},
     "11111111",
     St::kEnded,
     E::kDelivered,
     1},
    {"accepted once only", {S::Accept, S::Accept}, "10", St::kAccepted, E::kNone, 1},
    {"no page before acceptance", {S::BeginPage, S::BeginFinish}, "00", St::kWaiting, E::kNone, 0},
    {"no page inside a page",
     {S::Accept, S::BeginPage, S::BeginPage, S::BeginFinish},
     "1100",
     St::kImaging,
     E::kNone,
     1},
    {"no page while finishing",
     {S::Accept, S::BeginFinish, S::BeginPage, S::BeginFinish},
     "1100",
     St::kFinishing,
     E::kNone,
     1},
    {"cancel while waiting ends at once",
     {S::Cancel, S::Accept},
     "n0",
     St::kEnded,
     E::kCancelled,
     2},
    {"cancel between pages ends at once",
     {S::Accept, S::BeginPage, S::EndPage, S::Cancel, S::BeginPage},
     "111n0",
     St::kEnded,
     E::kCancelled,
     2},
    {"cancel during a page ends after it",
     {S::Accept, S::BeginPage, S::Cancel, S::Cancel, S::EndPage, S::BeginPage},
     "11aa00",
     St::kEnded,
     E::kCancelled,
     2},
    {"cancel before the save ends the job",
     {S::Accept, S::BeginFinish, S::Cancel, S::BeginSave},
     "11a0",
     St::kEnded,
     E::kCancelled,
     2},
    {"cancel after the save began is too late",
     {S::Accept, S::BeginFinish, S::BeginSave, S::Cancel, S::Delivered},
     "111i1",
     St::kEnded,
     E::kDelivered,
     1},
    {"a save begins once",
     {S::Accept, S::BeginFinish, S::BeginSave, S::BeginSave},
     "1110",
     St::kFinishing,
     E::kNone,
     1},
    {"cancel after the end is ignored",
     {S::Accept, S::Failed, S::Cancel},
     "11i",
     St::kEnded,
     E::kFailed,
     2},
    {"the first ending stays",
     {S::Accept, S::BeginPage, S::DriverGone, S::ProgramEnding, S::Delivered, S::EndPage},
     "111000",
     St::kEnded,
     E::kDriverGone,
     2},
    {"a waiting job ends with the program",
     {S::ProgramEnding},
     "1",
     St::kEnded,
     E::kProgramEnding,
     2},
    {"a job without pages",
     {S::Accept, S::BeginFinish, S::NothingToSave},
     "111",
     St::kEnded,
     E::kNothingToSave,
     2},
};

// Each row starts from a new JobLife, so no row depends on another.
TEST(JobLife, Transitions) {
    for (const Case& c : kCases) {
        // SCOPED_TRACE puts the row's name into any failure message, since all rows share one
        // test.
        SCOPED_TRACE(c.name);
        JobLife life;
        std::string answers;
        for (Step step : c.steps) answers += Apply(life, step);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(life.state(), c.state);
        EXPECT_EQ(life.ending(), c.ending);
        EXPECT_EQ(life.dialogState(), c.dialogState);
        // busy is checked against the final state alone. It must be true exactly when the job is
        // neither waiting nor ended.
        EXPECT_EQ(life.busy(), c.state != St::kWaiting && c.state != St::kEnded);
        // This holds for every row, including those where Cancel answered 'a' and the job only
        // ended at a later step.
        EXPECT_FALSE(life.ended() && life.cancelPending()) << "an ended job has nothing pending";
    }
}

}  // namespace
