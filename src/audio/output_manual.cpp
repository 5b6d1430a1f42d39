/*
 * An output with no thread: Pump runs the read callback on its caller's thread and returns the
 * bytes. The factory and its latest output share one State, so Pump and the queries stay valid
 * after the output is destroyed. Pause and Close wait on that State until no Pump is inside the
 * callback.
 */
#include "audio/output_manual.h"

namespace vc::audio {

// The manual output: the test's Pump plays the part of the device thread.
struct ManualOutputFactory::State {
  std::mutex mu;
  std::condition_variable cv;
  ReadFn read;
  bool playing = false;
  bool closed = false;
  // Pumps now inside the callback; a count, since several may overlap.
  int reading = 0;
};

namespace {

class ManualOutput final : public AudioOutput {
 public:
  explicit ManualOutput(std::shared_ptr<ManualOutputFactory::State> s) : s_(std::move(s)) {}
  ~ManualOutput() override { Close(); }
  VoidResult Play() override {
    std::lock_guard lk(s_->mu);
    if (s_->closed) return fail("audio output closed");
    s_->playing = true;
    return {};
  }
  void Pause() override {
    std::unique_lock lk(s_->mu);
    s_->playing = false;
    // With playing already false no new Pump can enter, so the count only falls; waiting releases
    // the mutex that Pump needs to lower it.
    s_->cv.wait(lk, [&] { return s_->reading == 0; });
  }
  void Close() override {
    std::unique_lock lk(s_->mu);
    s_->playing = false;
    s_->closed = true;
    s_->cv.wait(lk, [&] { return s_->reading == 0; });
  }

 private:
  std::shared_ptr<ManualOutputFactory::State> s_;
};

}  // namespace

ManualOutputFactory::ManualOutputFactory() = default;
ManualOutputFactory::~ManualOutputFactory() = default;

Result<std::unique_ptr<AudioOutput>> ManualOutputFactory::Open(ReadFn read) {
  auto s = std::make_shared<State>();
  s->read = std::move(read);
  std::lock_guard lk(mu_);
  latest_ = s;
  ++opens_;
  return std::make_unique<ManualOutput>(s);
}

std::vector<uint8_t> ManualOutputFactory::Pump(size_t frames) {
  std::shared_ptr<State> s;
  {
    std::lock_guard lk(mu_);
    s = latest_;
  }
  if (!s) return {};
  {
    std::lock_guard lk(s->mu);
    if (!s->playing || s->closed) return {};
    // Counted under the same lock as the check above, so a Pause cannot return between the check
    // and the read.
    ++s->reading;
  }
  std::vector<uint8_t> out(frames * kOutputFrameBytes);
  s->read(std::span<uint8_t>(out));
  std::lock_guard lk(s->mu);
  --s->reading;
  s->cv.notify_all();
  return out;
}

int ManualOutputFactory::openCount() const {
  std::lock_guard lk(mu_);
  return opens_;
}

bool ManualOutputFactory::playing() const {
  std::lock_guard lk(mu_);
  if (!latest_) return false;
  // Lock order is the factory's mutex, then the State's.
  std::lock_guard lk2(latest_->mu);
  return latest_->playing && !latest_->closed;
}

bool ManualOutputFactory::closed() const {
  std::lock_guard lk(mu_);
  if (!latest_) return false;
  std::lock_guard lk2(latest_->mu);
  return latest_->closed;
}

}  // namespace vc::audio
