// Pad voices, the announcement clip with its callback and boost, clip decoding and the custom cache.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <algorithm>
#include <cmath>

#include "audio/sfx.h"
#include "player_test_harness.h"

namespace vc::audio::testing {
namespace {

// Gives frame i the value i * stepSize on both channels, so that a sample heard tells which frame
// of the clip it came from. Keep the product within 16 bits: 1000 frames in steps of 10 end at
// 9990.
Frames steps(size_t frames, int16_t stepSize) {
  Frames f(frames * 2);
  for (size_t i = 0; i < frames; ++i) f[2 * i] = f[2 * i + 1] = static_cast<int16_t>(i * stepSize);
  return f;
}

TEST(SfxDecode, ClipsAreDecodedTo44kStereoOrRefused) {
  // Frames holds stereo pairs and only the left samples are filled. The clip is written as mono,
  // and 1000 is then expected on both sides of the result.
  Frames mono(1000 * 2);
  for (size_t i = 0; i < 1000; ++i) mono[2 * i] = 1000;
  WavLayout layout;
  layout.channels = 1;
  layout.rate = 22050;
  // The upper-case extension is accepted, so the format is matched without regard to case.
  auto clip = decodeSFXBytes(makeWavBytes(mono, layout), ".WAV");
  ASSERT_TRUE(clip) << clip.error().message();
  // 1000 mono frames at 22050 Hz become 2000 frames at 44100 Hz, which is 4000 interleaved
  // samples. The resampler may be off by two frames.
  EXPECT_NEAR(static_cast<double>(clip->size()), 4000, 4);
  EXPECT_EQ((*clip)[0], 1000);
  EXPECT_EQ((*clip)[1], 1000);

  // The first entry holds good WAV bytes under a wrong extension, so the extension alone decides.
  // The last has a valid header but no samples, which is refused instead of giving an empty clip.
  struct Case {
    std::vector<uint8_t> bytes;
    const char* ext;
    const char* error;
  } cases[] = {
      {makeWavBytes(level(10, 1)), ".ogg", "unsupported sfx format \".ogg\""},
      {{'n', 'o', 'p', 'e', 0, 0, 0, 0, 0, 0, 0, 0}, ".wav", "not a valid RIFF/WAVE file"},
      {makeWavBytes(Frames{}), ".wav", "sfx audio file contains no PCM samples"},
  };
  for (const Case& c : cases) {
    auto r = decodeSFXBytes(c.bytes, c.ext);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().message(), c.error);
  }
}

TEST(SfxPads, TriggerErrors) {
  PlayerHarness h("Auto-Pause");
  EXPECT_EQ(h.player->RegisterHouseSFX("", makeWavBytes(level(10, 1))).error().message(), "empty house sfx id");
  EXPECT_EQ(h.player->RegisterHouseSFX("boom", std::vector<uint8_t>(20, 0)).error().message(),
            "decode house sfx \"boom\": not a valid RIFF/WAVE file");
  ASSERT_TRUE(h.player->RegisterHouseSFX("boom", makeWavBytes(level(10, 1))));
  EXPECT_EQ(h.player->triggerHouseSFX(0, "nope", true).error().message(), "house sound \"nope\" not loaded");
  // The id is known here, so the slot alone is at fault; 6 is the first number past the last pad.
  EXPECT_EQ(h.player->triggerHouseSFX(6, "boom", true).error().message(), "sfx slot 6 out of range (0..5)");
  // The slot is reported although x.wav was never created, so it is checked ahead of the path.
  EXPECT_EQ(h.player->triggerCustomSFX(-1, "x.wav", true).error().message(), "sfx slot -1 out of range (0..5)");
  // A path of spaces counts as no path, since blanks around it are trimmed.
  EXPECT_EQ(h.player->triggerCustomSFX(0, "   ", true).error().message(), "no custom audio file selected");
  // The message shows the extension in lower case, and it comes before any complaint that the file
  // is missing.
  EXPECT_EQ(h.player->triggerCustomSFX(0, h.dir.file("a.OGG"), true).error().message(),
            "unsupported sfx format \".ogg\" (expected .wav or .mp3)");
  auto missing = h.player->triggerCustomSFX(0, h.dir.file("gone.wav"), true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "sfx file not found: stat " + h.dir.file("gone.wav") + ": no such file or directory");
  // A folder with a .wav name passes both the extension check and the check that it exists, so the
  // failure comes from the reading step.
  ASSERT_EQ(::mkdir(h.dir.file("folder.wav").c_str(), 0700), 0);
  auto folder = h.player->triggerCustomSFX(0, h.dir.file("folder.wav"), true);
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().message().starts_with("read sfx file: ")) << folder.error().message();
  EXPECT_EQ(h.out.openCount(), 0);  // failed triggers open nothing
}

TEST(SfxPads, PadsSumOverSilenceAndEndByThemselves) {
  PlayerHarness h("Auto-Pause");
  ASSERT_TRUE(h.player->RegisterHouseSFX("low", makeWavBytes(level(sec(0.5), 1000))));
  ASSERT_TRUE(h.player->RegisterHouseSFX("high", makeWavBytes(level(sec(1), 2000))));
  // A trigger returns the clip's length in milliseconds: half a second gives 500.
  ASSERT_EQ(*h.player->triggerHouseSFX(0, "low", true), 500);
  ASSERT_EQ(*h.player->triggerHouseSFX(5, "high", true), 1000);
  EXPECT_EQ(h.player->ActiveSFXSlots(), (std::array<bool, 6>{true, false, false, false, false, true}));
  const auto heard = h.pump(sec(1.2));
  // Both pads sound at first, 1000 + 2000. At 0.7 s the half-second clip is over and 2000 is left;
  // at 1.1 s both have ended.
  EXPECT_EQ(heard[0], 3000);
  EXPECT_EQ(heard[2 * sec(0.7)], 2000);
  EXPECT_EQ(heard[2 * sec(1.1)], 0);
  EXPECT_EQ(h.player->ActiveSFXSlots(), (std::array<bool, 6>{}));
  EXPECT_FALSE(h.player->Status().IsPlaying);  // no music involved
}

TEST(SfxPads, RetriggerRestartsWithoutARamp) {
  PlayerHarness h("Auto-Pause");
  ASSERT_TRUE(h.player->RegisterHouseSFX("steps", makeWavBytes(steps(1000, 10))));
  ASSERT_TRUE(h.player->triggerHouseSFX(1, "steps", true));
  // Frame 99 is the last of the 100 pumped and holds 99 * 10, so the voice stands at frame 100
  // when it is triggered again.
  EXPECT_EQ(h.pump(100)[2 * 99], 990);
  ASSERT_TRUE(h.player->triggerHouseSFX(1, "steps", true));
  const auto again = h.pump(2);
  // The old voice would have gone on at 1000. An exact 0 followed by 10 shows that it is dropped
  // at once and not faded out under the new one.
  EXPECT_EQ(again[0], 0);
  EXPECT_EQ(again[2], 10);
}

TEST(SfxPads, StopRampRunsOnceOver25ms) {
  PlayerHarness h("Auto-Pause");
  ASSERT_TRUE(h.player->RegisterHouseSFX("tone", makeWavBytes(level(sec(2), 10000))));
  ASSERT_TRUE(h.player->triggerHouseSFX(3, "tone", true));
  h.pump(10);
  h.player->StopSFXSlot(3);
  // The slot is reported free straight away, although its ramp can still be heard.
  EXPECT_FALSE(h.player->ActiveSFXSlots()[3]);
  h.player->StopSFXSlot(9);  // ignored
  h.pump(500);
  h.player->StopSFXSlot(3);  // does not restart the ramp
  const auto rest = h.pump(700);
  // 25 ms at 44100 Hz is 1102 whole frames. 500 of them were pumped before this block, so its
  // frame 50 is frame 550 of the ramp: 10000 * (1 - 550/1102) gives 5009.
  EXPECT_EQ(rest[2 * 50], std::lround(10000 * (1 - 550.0 / 1102)));
  EXPECT_EQ(rest[2 * 601], std::lround(10000 * (1 - 1101.0 / 1102)));
  // Ramp frame 500 + 602 = 1102 is the first silent one. Had the second stop begun a new ramp, the
  // pad would still sound here.
  EXPECT_EQ(rest[2 * 602], 0);
}

TEST(SfxPads, CustomCacheNoticesChangedFiles) {
  PlayerHarness h("Auto-Pause");
  const std::string f = h.dir.file("pad.wav");
  writeWav(f, level(sec(0.5), 1000));
  // The blanks around the path are trimmed, so this spelling and the plain one used below reach
  // the same file.
  ASSERT_EQ(*h.player->triggerCustomSFX(0, "  " + f + " ", true), 500);
  EXPECT_EQ(h.pump(1)[0], 1000);

  // Same size and time: the cached clip is used.
  struct stat before {};
  ASSERT_EQ(::stat(f.c_str(), &before), 0);
  writeWav(f, level(sec(0.5), 2000));
  // Rewriting the file moved its modification time, so the old times are put back. With the size
  // also equal, the cache can't tell that the content changed and level 1000 is heard again.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  ASSERT_TRUE(h.player->triggerCustomSFX(0, f, true));
  EXPECT_EQ(h.pump(1)[0], 1000);

  // Forgetting it by an uncleaned spelling of the path decodes the file again.
  h.player->InvalidateSFXCache(h.dir.path() + "//./pad.wav");
  ASSERT_TRUE(h.player->triggerCustomSFX(0, f, true));
  EXPECT_EQ(h.pump(1)[0], 2000);

  // A new size is noticed at the next trigger.
  writeWav(f, level(sec(0.6), 3000));
  // 0.6 s instead of 0.5 s makes the file longer, so the cached clip is passed over without an
  // explicit call to forget it.
  ASSERT_EQ(*h.player->triggerCustomSFX(0, f, true), 600);
  EXPECT_EQ(h.pump(1)[0], 3000);
  EXPECT_TRUE(h.player->ReloadSFXFile(f));
  EXPECT_FALSE(h.player->ReloadSFXFile(h.dir.file("none.wav")));
}

TEST(SfxPads, LongClipsAreCutTo60Seconds) {
  PlayerHarness h("Auto-Pause");
  WavLayout layout;
  layout.channels = 1;
  layout.rate = 22050;
  // One second more than the limit. The clip is written at half the output rate, so the length of
  // 60000 ms holds for playing time and not for the file's own frame count.
  const std::string f = writeWav(h.dir.file("long.wav"), level(22050 * 61, 100), layout);
  auto ms = h.player->triggerCustomSFX(0, f, true);
  ASSERT_TRUE(ms) << ms.error().message();
  EXPECT_EQ(*ms, 60000);
}

TEST(SfxPads, Mp3ClipsPlayFromTheCache) {
  if (!lameAvailable()) GTEST_SKIP() << "lame is not installed";
  PlayerHarness h("Auto-Pause");
  std::string why;
  auto mp3 = makeMp3FromFrames(h.dir.file("horn.mp3"), sine(sec(1), 440, 8000), 44100, {"-b", "128"}, &why);
  ASSERT_TRUE(mp3) << why;
  auto ms = h.player->triggerCustomSFX(4, *mp3, true);
  ASSERT_TRUE(ms) << ms.error().message();
  EXPECT_NEAR(*ms, 1000, 80);  // encoder padding aside
  const auto heard = h.pump(sec(0.5));
  // Only positive peaks are searched, which is enough for a sine. The margin of 400 is 5 % of the
  // amplitude, for the lossy encoding.
  int16_t loudest = 0;
  for (int16_t v : heard) loudest = std::max<int16_t>(loudest, v);
  EXPECT_NEAR(loudest, 8000, 400);
  auto again = h.player->playIntroClip(*mp3, nullptr, true);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *ms);
}

// Counts how often a clip's callback runs. The function it hands out points back to the counter,
// so the counter must stay alive as long as the callback may be called; the atomic lets that
// happen on another thread than the one that reads it.
struct ClipCounter {
  std::atomic<int> calls{0};
  ClipDoneFn fn() {
    return [this] { ++calls; };
  }
};

TEST(SfxAnnouncement, CompletionCallbackRunsOnceAtTheNaturalEnd) {
  PlayerHarness h("Auto-Pause");
  const std::string clip = h.track("intro", level(sec(0.2), 3000));
  ClipCounter done;
  auto ms = h.player->playIntroClip(clip, done.fn(), true);
  ASSERT_TRUE(ms);
  EXPECT_EQ(*ms, 200);
  EXPECT_TRUE(h.player->Status().IntroVoicePlaying);
  const auto heard = h.pump(sec(0.1));
  EXPECT_EQ(heard[0], 3000);
  EXPECT_EQ(done.calls.load(), 0);
  // 0.1 s was played above, so these 0.2 s carry the clip past its end at 0.2 s.
  h.pump(sec(0.2));
  EXPECT_EQ(done.calls.load(), 1);
  EXPECT_FALSE(h.player->Status().IntroVoicePlaying);
  h.pump(sec(0.2));
  EXPECT_EQ(done.calls.load(), 1);
}

TEST(SfxAnnouncement, StoppedOrReplacedClipsNeverCallBack) {
  PlayerHarness h("Auto-Pause");
  const std::string clip = h.track("intro", level(sec(0.2), 3000));
  ClipCounter stopped, stoppedLate, replaced, kept;

  ASSERT_TRUE(h.player->playIntroClip(clip, stopped.fn(), true));
  h.pump(100);
  h.player->StopIntroClip();
  EXPECT_FALSE(h.player->Status().IntroVoicePlaying);
  // Longer than the whole clip, so a callback that was merely delayed by the stop would have run
  // by now.
  h.pump(sec(0.3));

  // Stopped inside the last 1102 frames: still ends within the ramp, silently.
  ASSERT_TRUE(h.player->playIntroClip(clip, stoppedLate.fn(), true));
  // Leaves 500 frames of the clip, fewer than the 1102 of the ramp. The clip's data therefore runs
  // out during the ramp, and that must not count as a natural end.
  h.pump(sec(0.2) - 500);
  h.player->StopIntroClip();
  const auto tail = h.pump(1000);
  EXPECT_EQ(tail[2 * 600], 0);

  ASSERT_TRUE(h.player->playIntroClip(clip, replaced.fn(), true));
  h.pump(100);
  ASSERT_TRUE(h.player->playIntroClip(clip, kept.fn(), true));
  h.pump(sec(0.3));

  // The counts are read after the last clip has played out, so late calls from the earlier clips
  // would show up too.
  EXPECT_EQ(stopped.calls.load(), 0);
  EXPECT_EQ(stoppedLate.calls.load(), 0);
  EXPECT_EQ(replaced.calls.load(), 0);
  EXPECT_EQ(kept.calls.load(), 1);

  ClipCounter closed;
  ASSERT_TRUE(h.player->playIntroClip(clip, closed.fn(), true));
  h.player->Close();
  h.settle();
  EXPECT_EQ(closed.calls.load(), 0);
}

TEST(SfxAnnouncement, BoostJumpsWhenIdleAndGlidesWhilePlaying) {
  PlayerHarness h("Auto-Pause");
  const std::string clip = h.track("intro", level(sec(1), 1000));
  // The setter returns the value it really uses: requests are clamped to the range from -6 to 12
  // dB.
  EXPECT_EQ(h.player->SetIntroBoostDB(20), 12);
  EXPECT_EQ(h.player->IntroBoostDB(), 12);
  EXPECT_EQ(h.player->SetIntroBoostDB(-10), -6);
  EXPECT_EQ(h.player->SetIntroBoostDB(6), 6);
  ASSERT_TRUE(h.player->playIntroClip(clip, nullptr, true));
  // Nothing was playing when the boost was set, so the first frame already has the full gain:
  // 10^(6/20) is 1.995, which makes 1000 into 1995.
  EXPECT_EQ(h.pump(1)[0], std::lround(1000 * std::pow(10, 6 / 20.0)));

  ASSERT_TRUE(h.player->playIntroClip(clip, nullptr, true));
  h.player->SetIntroBoostDB(0);  // glides down from +6 dB over about 50 ms
  const auto glide = h.pump(sec(0.2));
  const double start = std::pow(10, 6 / 20.0);
  // Each frame closes the fixed share kIntroGainSmoothing of the distance still left to the target
  // gain of 1. The first frame has already taken one step, hence frame + 1.
  auto gainAt = [&](size_t frame) { return 1 + (start - 1) * std::pow(1 - kIntroGainSmoothing, frame + 1.0); };
  EXPECT_NEAR(glide[0], 1000 * gainAt(0), 1);
  EXPECT_NEAR(glide[2 * 2204], 1000 * gainAt(2204), 1);  // one time constant: 63 % of the way
  EXPECT_NEAR(glide[2 * 8000], 1000 * gainAt(8000), 1);
  // The distance shrinks but isn't cut off: after 8000 frames, about 3.6 time constants, some 26
  // of the original 995 are left above 1000.
  EXPECT_LT(glide[2 * 8000], 1030);
}

}  // namespace
}  // namespace vc::audio::testing
