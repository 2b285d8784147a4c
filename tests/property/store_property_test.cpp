// Random calls of the TextStore's operations, checked step by step against a
// model of every text (see rig.h). Each seed starts from a freshly loaded
// program; a failure names the seed and the step, with the steps before it.
//
// ZOT_PROPERTY_FIRST_SEED, ZOT_PROPERTY_SEEDS and ZOT_PROPERTY_STEPS change
// the run (say FIRST_SEED=17 SEEDS=1 to replay seed 17); ZOT_PROPERTY_TRACE=1
// prints every call.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <random>
#include "rig.h"

namespace {

class SeededChooser : public zp::Chooser {
public:
    explicit SeededChooser(uint32_t seed) : rng_(seed) {}
    uint32_t Below(uint32_t n) override { return n <= 1 ? 0 : uint32_t(rng_() % n); }

private:
    std::mt19937 rng_;
};

uint32_t Setting(const char* name, uint32_t otherwise) {
    const char* value = getenv(name);
    return value && *value ? uint32_t(strtoul(value, nullptr, 10)) : otherwise;
}

TEST(StoreProperty, RandomCallsKeepTheStoreAndEveryText) {
    const uint32_t first = Setting("ZOT_PROPERTY_FIRST_SEED", 1);
    const uint32_t seeds = Setting("ZOT_PROPERTY_SEEDS", 200);
    const uint32_t steps = Setting("ZOT_PROPERTY_STEPS", 2000);
    zp::StoreRig rig;
    rig.trace = Setting("ZOT_PROPERTY_TRACE", 0) != 0;
    for (uint32_t seed = first; seed < first + seeds; ++seed) {
        SeededChooser choose(seed);
        rig.Start();
        for (uint32_t step = 1; step <= steps; ++step) {
            const std::string broke = rig.Step(choose);
            if (!broke.empty())
                FAIL() << "seed " << seed << ", step " << step << ": " << broke << "\nlast steps:\n"
                       << rig.RecentSteps();
        }
    }
    const zp::Stats& s = rig.stats;
    printf("TextStore property: %u seeds x %u steps = %llu calls; %llu reservations, %llu compactions, "
           "%llu cut to fit (%llu to 2 bytes or fewer); %llu tables made, %llu refused\n",
           seeds, steps, (unsigned long long)s.steps, (unsigned long long)s.reservations,
           (unsigned long long)s.compactions, (unsigned long long)s.cuts, (unsigned long long)s.emptied,
           (unsigned long long)s.tablesMade, (unsigned long long)s.tablesRefused);
    RecordProperty("calls", std::to_string(s.steps));
    RecordProperty("compactions", std::to_string(s.compactions));
    RecordProperty("cuts", std::to_string(s.cuts));
    // A run that never compacts or cuts proves little: the mix must keep the
    // store crowded.
    if (s.steps >= 100000) {
        EXPECT_GT(s.compactions, s.steps / 50);
        EXPECT_GT(s.cuts, s.steps / 50);
        EXPECT_GT(s.emptied, 0u);
        EXPECT_GT(s.tablesMade, 0u);
        EXPECT_GT(s.tablesRefused, 0u);
    }
}

}  // namespace
