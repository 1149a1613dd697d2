// RunJobs on the platform's threads: the one place the tools work in
// parallel, so that a job's exception and a thread that could not be
// started are dealt with once.
#include <exception>
#include <vector>

#include "tool_platform.h"

namespace tamblo {

namespace {

struct Job {
  const std::function<void(int)>* job;
  int index;
  std::exception_ptr error;
};

void RunOne(void* arg) {
  auto* j = static_cast<Job*>(arg);
  try {
    (*j->job)(j->index);
  } catch (...) {
    j->error = std::current_exception();
  }
}

}  // namespace

void RunJobs(int n, const std::function<void(int)>& job) {
  if (n <= 0) return;
  std::vector<Job> jobs;
  jobs.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) jobs.push_back({&job, i, nullptr});
  std::vector<intptr_t> threads(static_cast<size_t>(n), 0);
  for (int i = 1; i < n; ++i) threads[static_cast<size_t>(i)] = StartThread(RunOne, &jobs[static_cast<size_t>(i)]);
  RunOne(&jobs[0]);
  for (int i = 1; i < n; ++i) {
    if (threads[static_cast<size_t>(i)] == 0) RunOne(&jobs[static_cast<size_t>(i)]);
  }
  for (int i = 1; i < n; ++i) {
    if (threads[static_cast<size_t>(i)] != 0) JoinThread(threads[static_cast<size_t>(i)]);
  }
  for (const Job& j : jobs) {
    if (j.error) std::rethrow_exception(j.error);
  }
}

}  // namespace tamblo
