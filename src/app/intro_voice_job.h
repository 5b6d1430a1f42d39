#pragma once
// Voice generation's state: what the console shows while a row's clip or a batch of clips is being
// voiced (the row and a progress text), and whether a batch runs. A value under the application
// lock, changed only through these verbs by app_intro_voice.cpp. Not thread-safe on its own.
#include <cstddef>
#include <string>
#include <utility>

namespace vc::app {

struct IntroVoiceJob {
  // Read by the snapshot.
  bool IntroGenerating = false;
  std::string IntroGeneratingID;
  std::string IntroGenProgress;

  // Only a batch is refused while another generation runs; a single row always goes ahead.
  bool busy() const { return batchRunning_ || IntroGenerating; }
  bool batchRunning() const { return batchRunning_; }

  // One row's generation starts (a running batch does not stop it).
  void startRow(const std::string& id, const std::string& role) { show(id, "Generating " + role + "..."); }
  // One row's generation ended: nothing is shown until a running batch's next step.
  void endRow() {
    IntroGenerating = false;
    IntroGeneratingID.clear();
    IntroGenProgress.clear();
  }

  // A batch claims the job before its first clip.
  void startBatch() { batchRunning_ = true; }
  // The batch moves on to its step-th clip (counting from 1) of total.
  void nextClip(const std::string& id, const std::string& role, size_t step, size_t total) {
    show(id, "Generating " + std::to_string(step) + " of " + std::to_string(total) + ": " + role + "...");
  }

  // Nothing runs: no batch, nothing shown.
  void reset() { *this = IntroVoiceJob(); }

 private:
  void show(std::string id, std::string progress) {
    IntroGenerating = true;
    IntroGeneratingID = std::move(id);
    IntroGenProgress = std::move(progress);
  }

  bool batchRunning_ = false;
};

}  // namespace vc::app
