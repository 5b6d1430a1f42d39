/*
 * Drives the audio outputs through open, play, pause and close and counts how often each one calls
 * its ReadFn. An output opens paused, Play starts the pulling, Pause stops it until the next Play,
 * and Play after Close fails. A counting ReadFn writes numbered samples, so a test can check both
 * the number of pulls and the order of the data. Manual outputs are pumped by the test itself,
 * while the others pull on their own, so their tests wait for calls or sleep to show that none
 * came. The later tests take the device or server away and bring it back, expecting pulling to
 * stop with a reason and then resume.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "audio/output.h"
#include "audio/output_feeder.h"
#include "audio/output_manual.h"
#include "common/scratch_dir.h"
#include "common/thread_state.h"
#include "audio/sound_server.h"

namespace vc::audio {
namespace {

using namespace std::chrono_literals;
using vc::testing::currentThreadId;
using vc::testing::waitUntilAsleep;

// A ReadFn that writes a rising counter and remembers what it was asked for.
struct CountingReader {
  // Guards the counters, because the ReadFn may run on an output's thread while the test reads
  // them.
  std::mutex mu;
  std::condition_variable cv;
  int calls = 0;
  size_t bytes = 0;
  // Carries on across calls, so dropped or repeated audio shows up as a break in the sequence.
  // After 32767 it wraps to -32768.
  int16_t next = 0;

  // The returned function captures this, so the reader must outlive the output that holds it.
  ReadFn fn() {
    return [this](std::span<uint8_t> buf) {
      std::lock_guard lk(mu);
      // A frame is two 16-bit samples, 4 bytes, so a request must never split one.
      EXPECT_EQ(buf.size() % 4, 0u);
      for (size_t i = 0; i + 1 < buf.size(); i += 2) {
        int16_t v = next++;
        std::memcpy(buf.data() + i, &v, 2);
      }
      ++calls;
      bytes += buf.size();
      cv.notify_all();
    };
  }
  // Returns true as soon as the total since construction reaches n, so callers waiting for new
  // calls add to an earlier count. False means the timeout passed first.
  bool waitForCalls(int n, std::chrono::seconds timeout = 2s) {
    std::unique_lock lk(mu);
    return cv.wait_for(lk, timeout, [&] { return calls >= n; });
  }
  int callCount() {
    std::lock_guard lk(mu);
    return calls;
  }
};

TEST(ManualOutputTest, PumpPullsFramesOnlyWhilePlaying) {
  ManualOutputFactory factory;
  CountingReader reader;
  EXPECT_TRUE(factory.Pump(10).empty()) << "nothing opened yet";
  auto out = factory.Open(reader.fn());
  ASSERT_TRUE(out);
  EXPECT_EQ(factory.openCount(), 1);
  EXPECT_FALSE(factory.playing());
  EXPECT_TRUE(factory.Pump(10).empty()) << "opened paused";

  ASSERT_TRUE((*out)->Play());
  EXPECT_TRUE(factory.playing());
  // Three frames are 12 bytes, or six samples. They must hold 0 to 5, which also shows that the
  // earlier pumps used up no counter values.
  std::vector<uint8_t> got = factory.Pump(3);
  ASSERT_EQ(got.size(), 12u);
  for (int i = 0; i < 6; ++i) {
    int16_t v;
    std::memcpy(&v, got.data() + i * 2, 2);
    EXPECT_EQ(v, i);
  }
  EXPECT_EQ(factory.Pump(441).size(), 441u * 4);
  // One read for the 3 frames and one for the 441: each pump that delivers is a single call, and
  // the refused pumps made none.
  EXPECT_EQ(reader.callCount(), 2);

  (*out)->Pause();
  EXPECT_TRUE(factory.Pump(10).empty());
  ASSERT_TRUE((*out)->Play());
  EXPECT_EQ(factory.Pump(1).size(), 4u);

  (*out)->Close();
  EXPECT_TRUE(factory.closed());
  EXPECT_TRUE(factory.Pump(10).empty());
  auto again = (*out)->Play();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "audio output closed");
  // Only the one-frame pump after the second Play added a call; those made while paused or closed
  // did not reach the reader.
  EXPECT_EQ(reader.callCount(), 3);
}

TEST(ManualOutputTest, PauseWaitsForAReadInProgress) {
  ManualOutputFactory factory;
  std::promise<void> entered, release;
  // The read blocks on this until the test lets it go, which keeps it in progress for as long as
  // the test needs.
  auto releaseFuture = release.get_future().share();
  auto out = factory.Open([&](std::span<uint8_t>) {
    entered.set_value();
    releaseFuture.wait();
  });
  ASSERT_TRUE(out);
  ASSERT_TRUE((*out)->Play());
  std::thread pump([&] { factory.Pump(16); });
  entered.get_future().wait();
  std::atomic<bool> paused{false};
  std::atomic<pid_t> pauserId{0};
  std::thread pauser([&] {
    pauserId = currentThreadId();
    (*out)->Pause();
    paused = true;
  });
  EXPECT_TRUE(waitUntilAsleep(pauserId)) << "Pause did not wait";
  // Checked before the release, while the read is certainly still blocked, so a true value could
  // only mean that Pause returned early.
  EXPECT_FALSE(paused) << "Pause returned while the ReadFn was running";
  release.set_value();
  pauser.join();
  pump.join();
  EXPECT_TRUE(paused);
}

TEST(NullClockedOutputTest, PullsInRealTimeAndStopsOnPauseAndClose) {
  auto factory = MakeNullClockedOutputFactory();
  CountingReader reader;
  auto out = factory->Open(reader.fn());
  ASSERT_TRUE(out);
  std::this_thread::sleep_for(15ms);
  EXPECT_EQ(reader.callCount(), 0) << "opened paused";
  ASSERT_TRUE((*out)->Play());
  ASSERT_TRUE(reader.waitForCalls(3));
  (*out)->Pause();
  // Taken after Pause has returned, when no read may be running, so any later increase is a stray
  // call.
  int afterPause = reader.callCount();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(reader.callCount(), afterPause) << "ReadFn called after Pause returned";
  ASSERT_TRUE((*out)->Play());
  ASSERT_TRUE(reader.waitForCalls(afterPause + 1));
  (*out)->Close();
  int afterClose = reader.callCount();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(reader.callCount(), afterClose);
  EXPECT_FALSE((*out)->Play());
  (*out)->Close();  // a second close does nothing
}

TEST(NullClockedOutputTest, PauseWaitsForAReadInProgress) {
  auto factory = MakeNullClockedOutputFactory();
  std::promise<void> entered, release;
  auto releaseFuture = release.get_future().share();
  std::atomic<int> calls{0};
  auto out = factory->Open([&](std::span<uint8_t>) {
    // Only the first read blocks. A promise can be set only once, so a second set_value would
    // throw.
    if (calls++ == 0) {
      entered.set_value();
      releaseFuture.wait();
    }
  });
  ASSERT_TRUE(out);
  ASSERT_TRUE((*out)->Play());
  entered.get_future().wait();
  std::atomic<bool> paused{false};
  std::atomic<pid_t> pauserId{0};
  std::thread pauser([&] {
    pauserId = currentThreadId();
    (*out)->Pause();
    paused = true;
  });
  // The read is let go only once Pause is waiting, so the pause has landed before the next chunk.
  EXPECT_TRUE(waitUntilAsleep(pauserId)) << "Pause did not wait";
  EXPECT_FALSE(paused);
  release.set_value();
  pauser.join();
  // Had the output read another chunk after the release and before honouring the pause, this would
  // be 2.
  EXPECT_EQ(calls.load(), 1);
  (*out)->Close();
}

// A device that takes chunks until it is unplugged, and opens again once plugged back in.
class UnpluggableSink final : public OutputSink {
 public:
  std::atomic<bool> plugged{true};
  std::atomic<int> reopenAttempts{0};
  void Start() override {}
  // The sleep stands in for a device's pace and keeps the feeder from spinning. The flag is tested
  // afterwards, so unplugging during the sleep fails that same write.
  VoidResult Write(std::span<const uint8_t>, const std::atomic<bool>&) override {
    std::this_thread::sleep_for(1ms);
    if (!plugged) return fail("device unplugged");
    return {};
  }
  VoidResult Reopen() override {
    ++reopenAttempts;
    if (!plugged) return fail("no such device");
    return {};
  }
  void Stop() override {}
  void Release() override {}
};

TEST(OutputFeederTest, ALostDeviceStopsThePullingReportsWhyAndResumesWhenItOpensAgain) {
  CountingReader reader;
  auto owned = std::make_unique<UnpluggableSink>();
  // Taken before the move, since owned is null afterwards. It stays usable while the feeder keeps
  // the sink.
  UnpluggableSink& sink = *owned;
  OutputFeeder out(reader.fn(), 441, std::move(owned));
  ASSERT_TRUE(out.Play());
  ASSERT_TRUE(reader.waitForCalls(3));
  EXPECT_EQ(out.DeviceError(), "");

  sink.plugged = false;
  for (int i = 0; i < 400 && out.DeviceError().empty(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(out.DeviceError(), "device unplugged");
  // Counted once the error is visible, so the reads made before the loss was noticed are not held
  // against the feeder.
  const int stoppedAt = reader.callCount();
  // Retried about once a second, each attempt failing with its own cause; nothing is pulled.
  // The feeder records a failed attempt's cause only after the sink has counted it.
  for (int i = 0; i < 1000 && out.DeviceError() != "no such device"; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_GE(sink.reopenAttempts.load(), 1);
  EXPECT_EQ(out.DeviceError(), "no such device");
  EXPECT_EQ(reader.callCount(), stoppedAt) << "the mixer was pulled while the device was gone";

  // A pause is not held up by the retries, and nothing is pulled while paused.
  out.Pause();
  sink.plugged = true;
  ASSERT_TRUE(out.Play());
  ASSERT_TRUE(reader.waitForCalls(stoppedAt + 3, 10s));  // after the next attempt, about a second away
  EXPECT_EQ(out.DeviceError(), "");
  out.Close();
}

TEST(FailingOutputTest, OpenFailsWithTheGivenMessage) {
  auto factory = MakeFailingOutputFactory("no audio device");
  auto out = factory->Open([](std::span<uint8_t>) {});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message(), "no audio device");
}

// The outputs that reach a sound server, each against a private one of the test's own.
struct ServerOutputCase {
  const char* name;
  std::unique_ptr<AudioOutputFactory> (*make)();
  const char* lostCause;  // how DeviceError begins once the server is gone
};
// GoogleTest finds this by argument-dependent lookup and prints the name; without it, a failure
// would show the parameter as raw bytes.
void PrintTo(const ServerOutputCase& c, std::ostream* os) { *os << c.name; }

class ServerOutputTest : public ::testing::TestWithParam<ServerOutputCase> {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without its server.
  void SetUp() override { ASSERT_TRUE(server.Start()) << "pulseaudio could not be started"; }

  // Waits until the monitor has received half a second of the rising counter in one piece.
  bool heardTheCounter() {
    for (int i = 0; i < 200; ++i) {
      // 44100 samples are 22050 stereo frames. The loop polls 200 times, 50 ms apart, so it gives
      // up after about 10 seconds.
      if (testing::longestRisingRun(server.Recorded()) >= 44100) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  vc::testing::ScratchDir dir;
  // Declared after dir because it is built from its path; members are destroyed in reverse, so the
  // server goes before the directory.
  testing::SoundServer server{dir.path()};
};

TEST_P(ServerOutputTest, WhatThePlayerPullsReachesTheSinkSampleForSample) {
  auto factory = GetParam().make();
  CountingReader reader;
  // Recording starts before the output opens, so the first samples played can be caught too.
  ASSERT_TRUE(server.StartRecording());
  auto out = factory->Open(reader.fn());
  ASSERT_TRUE(out) << out.error().message();
  ASSERT_TRUE((*out)->Play());
  EXPECT_TRUE(heardTheCounter()) << "longest run " << testing::longestRisingRun(server.Recorded());
  (*out)->Pause();
  const int afterPause = reader.callCount();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(reader.callCount(), afterPause) << "pulled after Pause returned";
  ASSERT_TRUE((*out)->Play());
  EXPECT_TRUE(reader.waitForCalls(afterPause + 2));
  (*out)->Close();
  EXPECT_EQ(out->get()->DeviceError(), "");
}

TEST_P(ServerOutputTest, ALostServerStopsThePullingAndANewOneTakesTheMusicOn) {
  auto factory = GetParam().make();
  CountingReader reader;
  auto out = factory->Open(reader.fn());
  ASSERT_TRUE(out) << out.error().message();
  ASSERT_TRUE((*out)->Play());
  ASSERT_TRUE(reader.waitForCalls(3));

  server.Kill();
  std::string why;
  // Polls for up to about 10 seconds, as the loss is noticed some time after the kill.
  for (int i = 0; i < 400 && why.empty(); ++i, std::this_thread::sleep_for(25ms)) why = (*out)->DeviceError();
  EXPECT_TRUE(why.starts_with(GetParam().lostCause)) << why;
  const int stoppedAt = reader.callCount();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(reader.callCount(), stoppedAt) << "the mixer was pulled while no server answered";

  ASSERT_TRUE(server.Start());
  // Recording has to be started again for the new server, or there would be nothing to search for
  // the counter.
  ASSERT_TRUE(server.StartRecording());
  // Reopened within about a second, from where the pulling stopped.
  EXPECT_TRUE(heardTheCounter());
  EXPECT_EQ((*out)->DeviceError(), "");
  (*out)->Close();
}

// Runs each TEST_P once per case. The last argument turns the case name into the test's suffix, so
// names must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ServerOutputTest,
    ::testing::Values(ServerOutputCase{"SoundServer", MakePulseOutputFactory, "sound server lost: "},
                      ServerOutputCase{"Desktop", MakeDesktopOutputFactory, "sound server lost: "},
                      ServerOutputCase{"AlsaDefault", MakeAlsaOutputFactory, "ALSA device \"default\" lost: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc::audio
