#pragma once
// One native picker at a time. Each picker request blocks until the operator closes its dialog,
// and the dialogs have no owner window: repeated presses (or a second console tab) would stack
// pickers over the console with a request waiting behind each. A request while a picker is open
// is refused at once instead.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "common/dialogs.h"

namespace vc::app {

inline constexpr const char* kErrPickerOpen = "another file or folder picker is already open";

class OnePickerAtATime final : public Dialogs {
 public:
  explicit OnePickerAtATime(Dialogs& pickers) : pickers_(pickers) {}

  // Any thread.
  Result<std::vector<std::string>> PickAudioFiles() override {
    return pick([this] { return pickers_.PickAudioFiles(); });
  }
  Result<std::string> PickSingleAudioFile(std::string_view title) override {
    return pick([&] { return pickers_.PickSingleAudioFile(title); });
  }
  Result<std::string> PickProjectFile() override {
    return pick([this] { return pickers_.PickProjectFile(); });
  }
  Result<std::string> PickImageFile() override {
    return pick([this] { return pickers_.PickImageFile(); });
  }
  Result<std::string> PickFolder(std::string_view title) override {
    return pick([&] { return pickers_.PickFolder(title); });
  }

 private:
  template <class Show>
  auto pick(Show&& show) -> decltype(show()) {
    if (open_.exchange(true)) return fail(kErrPickerOpen);
    struct Closed {
      std::atomic<bool>& open;
      ~Closed() { open.store(false); }
    } closed{open_};
    return show();
  }

  Dialogs& pickers_;
  std::atomic<bool> open_{false};
};

}  // namespace vc::app
