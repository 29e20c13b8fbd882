#include "app/job_ids.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(JobIds, FirstDrawsFollowTheSequenceFromSeedOne) {
    JobIdGenerator ids;
    auto none = [](int32_t) { return false; };
    EXPECT_EQ(ids.DrawUnique(none), 41);
    EXPECT_EQ(ids.DrawUnique(none), 18467);
    EXPECT_EQ(ids.DrawUnique(none), 6334);
}

TEST(JobIds, TakenIdsAreSkippedAndTheDrawUsesThemUp) {
    JobIdGenerator ids;
    const std::set<int32_t> taken{41, 18467};
    // Both queued ids come up first: each is discarded, and the next job goes on from there.
    EXPECT_EQ(ids.DrawUnique([&](int32_t id) { return taken.count(id) != 0; }), 6334);
    EXPECT_EQ(ids.DrawUnique([](int32_t) { return false; }), 26500);
}

TEST(JobIds, ZeroIsDrawnAgain) {
    // 0 is the sequence's 25200th value.
    JobIdGenerator ids;
    for (int i = 0; i < 25199; ++i) ids.Draw();
    JobIdGenerator raw = ids;
    EXPECT_EQ(raw.Draw(), 0);
    EXPECT_EQ(ids.DrawUnique([](int32_t) { return false; }), 31726);
}

TEST(JobIds, NoFreeIdRefusesTheJob) {
    JobIdGenerator ids;
    EXPECT_EQ(ids.DrawUnique([](int32_t) { return true; }), 0);
}

}  // namespace
