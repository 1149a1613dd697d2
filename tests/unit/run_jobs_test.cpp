/*
 * Checks RunJobs on its thread placement and on how it reports errors from several jobs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tools/os/tool_platform.h"

namespace tamblo {
namespace {

TEST(RunJobs, EveryJobRunsOnceOnThreadsOfItsOwn) {
  for (const int n : {0, 1, 2, 5}) {
    SCOPED_TRACE(n);
    std::vector<std::atomic<int>> ran(static_cast<size_t>(n));
    std::vector<std::thread::id> on(static_cast<size_t>(n));
    // Each job writes only the slot of its own index, so the plain id vector needs no lock.
    RunJobs(n, [&](int i) {
      ++ran[static_cast<size_t>(i)];
      on[static_cast<size_t>(i)] = std::this_thread::get_id();
    });
    for (int i = 0; i < n; ++i) EXPECT_EQ(ran[static_cast<size_t>(i)], 1) << i;
    // Job 0 runs on the calling thread; with n = 0 there is no slot to read.
    if (n > 0) {
      EXPECT_EQ(on[0], std::this_thread::get_id());
    }
    for (int i = 1; i < n; ++i) EXPECT_NE(on[static_cast<size_t>(i)], std::this_thread::get_id()) << i;
  }
  EXPECT_GE(ProcessorCount(), 1);
}

// Every job ends before the error of the lowest index that threw is rethrown.
TEST(RunJobs, TheFirstErrorComesBackAfterAllEnded) {
  // Jobs 2 and 4 both throw, yet the count must reach 6 and only "job 2" comes back.
  std::atomic<int> ended{0};
  try {
    RunJobs(6, [&](int i) {
      ++ended;
      if (i == 2 || i == 4) throw std::runtime_error("job " + std::to_string(i));
    });
    ADD_FAILURE() << "nothing was rethrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "job 2");
  }
  EXPECT_EQ(ended, 6);
}

}  // namespace
}  // namespace tamblo
