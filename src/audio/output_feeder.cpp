/*
 * Runs one thread that pulls a chunk from the read callback, hands it to the sink and repeats.
 * Play, Pause and Close only set flags under mu_ and signal cv_; the loop in run acts on them
 * between chunks. The lock is dropped around the callback and the slow sink calls, so idle_ tells
 * Pause when neither is in progress. A failed write turns the loop to reopening the sink until
 * that succeeds.
 */
#include "audio/output_feeder.h"

#include "audio/realtime.h"

namespace vc::audio {

OutputFeeder::OutputFeeder(ReadFn read, size_t chunkFrames, std::unique_ptr<OutputSink> sink, bool realtime)
    : read_(std::move(read)), chunk_(chunkFrames * kOutputFrameBytes), sink_(std::move(sink)) {
  thread_ = std::thread([this, realtime] {
    if (realtime && !makeOutputThreadRealtime()) sink_->QueueLonger();
    run();
  });
}

OutputFeeder::~OutputFeeder() { Close(); }

VoidResult OutputFeeder::Play() {
  std::lock_guard lk(mu_);
  if (closing_) return fail("audio output closed");
  playing_ = true;
  abandon_ = false;
  cv_.notify_all();
  return {};
}

void OutputFeeder::Pause() {
  std::unique_lock lk(mu_);
  playing_ = false;
  abandon_ = true;
  cv_.notify_all();
  // The feeding thread cannot wait for itself to become idle; that would deadlock.
  if (std::this_thread::get_id() == thread_.get_id()) return;
  // Comes after abandon_ is set, so a write woken by it sees the flag and gives up.
  sink_->Interrupt();
  // A Play from another thread meanwhile overrides this pause; do not wait for it then.
  cv_.wait(lk, [&] { return idle_ || playing_; });
}

void OutputFeeder::Close() {
  {
    std::lock_guard lk(mu_);
    closing_ = true;
    playing_ = false;
    abandon_ = true;
    cv_.notify_all();
  }
  sink_->Interrupt();
  // From the feeding thread itself the thread ends after this chunk; the owner's Close joins it.
  if (std::this_thread::get_id() == thread_.get_id()) return;
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lk(mu_);
    if (closed_) return;
    closed_ = true;
  }
  sink_->Release();
}

std::string OutputFeeder::DeviceError() const {
  std::lock_guard lk(mu_);
  return deviceError_;
}

void OutputFeeder::run() {
  std::unique_lock lk(mu_);
  bool sinkRunning = false;
  bool lost = false;
  for (;;) {
    if (!playing_ || closing_) {
      // Stop runs unlocked, so a Play may arrive meanwhile; the flags are checked again before
      // idling.
      if (sinkRunning) {
        lk.unlock();
        sink_->Stop();
        lk.lock();
        sinkRunning = false;
        continue;
      }
      idle_ = true;
      cv_.notify_all();
      if (closing_) return;
      cv_.wait(lk, [&] { return playing_ || closing_; });
      continue;
    }
    if (lost) {
      // Nothing is pulled meanwhile: the music waits where its sound stopped.
      idle_ = true;
      cv_.notify_all();
      // True means paused or closing, handled at the top of the loop; false means the full second
      // passed and a reopen is due.
      if (cv_.wait_for(lk, kReopenEvery, [&] { return !playing_ || closing_; })) continue;
      idle_ = false;
      lk.unlock();
      VoidResult reopened = sink_->Reopen();
      lk.lock();
      if (reopened) {
        lost = false;
        deviceError_.clear();
      } else {
        deviceError_ = reopened.error().message();
      }
      continue;
    }
    idle_ = false;
    lk.unlock();
    if (!sinkRunning) {
      sink_->Start();
      sinkRunning = true;
    }
    read_(std::span<uint8_t>(chunk_));
    VoidResult written = sink_->Write(chunk_, abandon_);
    lk.lock();
    if (!written) {
      lost = true;
      // Makes the loop call Start again once the sink is reopened.
      sinkRunning = false;
      deviceError_ = written.error().message();
    }
  }
}

}  // namespace vc::audio
