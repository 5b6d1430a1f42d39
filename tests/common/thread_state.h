#pragma once
// Lets a test know that another of its threads has gone to sleep in the kernel, e.g. blocked in a
// call whose waiting the test checks, before it lets the awaited thing happen. A fixed sleep
// cannot promise that on a loaded machine.
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace vc::testing {

// The calling thread's kernel id.
inline pid_t currentThreadId() { return ::gettid(); }

// True once the thread whose id is (or will be) stored in tid sleeps ('S' in its stat line);
// false when it did not within the time-out or has ended.
inline bool waitUntilAsleep(const std::atomic<pid_t>& tid,
                            std::chrono::steady_clock::duration timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (; std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    if (tid.load() == 0) continue;
    std::ifstream in("/proc/self/task/" + std::to_string(tid.load()) + "/stat");
    if (!in) return false;
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto name = stat.rfind(')');  // the thread's name may hold spaces and brackets
    if (name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'S') return true;
  }
  return false;
}

}  // namespace vc::testing
