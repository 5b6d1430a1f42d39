#pragma once
// Shared helpers of the server tests: an Actions record whose every entry records its name, and
// requests built for the pure handler.
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "server/actions.h"
#include "server/http_message.h"
#include "server/request_handler.h"

namespace vc::server::testing {

inline constexpr uint16_t kPort = 4242;

class CallLog {
 public:
  void add(std::string name) {
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(name));
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }
  // Calls other than the state snapshot.
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (auto& c : calls())
      if (c != "Snapshot") out.push_back(c);
    return out;
  }
  void clear() {
    std::lock_guard lock(mu_);
    calls_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> calls_;
};

template <class R, class... A>
void recordInto(std::function<R(A...)>& fn, const char* name, CallLog& log) {
  fn = [name, &log](A...) -> R {
    log.add(name);
    if constexpr (!std::is_void_v<R>) return R{};
  };
}

// Every entry filled; each records its name and returns its zero value. Snapshot answers a state
// whose status line is "snap".
inline Actions recordingActions(CallLog& log) {
  Actions a;
  visitActions(a, [&](const char* name, auto& fn) { recordInto(fn, name, log); });
  a.Snapshot = [&log] {
    log.add("Snapshot");
    StateSnapshot s;
    s.statusMessage = "snap";
    return s;
  };
  a.ColorChartHTML = "<html>guide</html>";
  return a;
}

inline void clearEntry(Actions& a, std::string_view entry) {
  visitActions(a, [&](const char* name, auto& fn) {
    if (entry == name) fn = nullptr;
  });
  if (entry == "ColorChartHTML") a.ColorChartHTML.clear();
}

inline HttpRequest request(std::string method, std::string target, Headers extra = {}) {
  HttpRequest r;
  r.method = std::move(method);
  r.target = std::move(target);
  r.headers = {{"Host", "127.0.0.1:" + std::to_string(kPort)}};
  for (auto& h : extra) r.headers.push_back(std::move(h));
  return r;
}

inline std::string header(const HttpResponse& r, std::string_view name) {
  return findHeader(r.headers, name).value_or("");
}

}  // namespace vc::server::testing
