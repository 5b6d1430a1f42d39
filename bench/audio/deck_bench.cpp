// Deck opening against plain libmpg123 decoding of the same audio, and probing an MP3.
// Targets: deck open (dead-air skip, 15 s look-ahead) of a 320 kbps MP3 under 25 ms and at most
// 1.3 times the plain decode; ProbeAudio under 1 ms a file.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/audio/audio_fixtures.h"
#include "audio/deck.h"
#include "audio/probe.h"

namespace {

using vc::audio::testing::TempDir;

struct Fixture {
  std::unique_ptr<TempDir> dir;
  std::string mp3;
  std::string wav;
  int64_t deckFrames = 0;  // frames a deck decodes at open; the plain decode does as many
  std::string why;
};

const Fixture& fixture() {
  static Fixture f = [] {
    Fixture x;
    x.dir = std::make_unique<TempDir>();
    auto music = vc::audio::testing::musicLike(60 * 44100);
    x.wav = vc::audio::testing::writeWav(x.dir->file("music.wav"), music);
    auto mp3 = vc::audio::testing::makeMp3(x.wav, x.dir->file("music.mp3"), {"-b", "320"}, &x.why);
    if (mp3) {
      x.mp3 = *mp3;
      auto d = vc::audio::openPCMDeckCustom(x.mp3, "music", false, true, 0);
      if (d) x.deckFrames = (*d)->writeIdx;
    }
    return x;
  }();
  return f;
}

bool ready(benchmark::State& state) {
  if (fixture().mp3.empty() || fixture().deckFrames == 0) {
    state.SkipWithError(("no MP3 fixture: " + fixture().why).c_str());
    return false;
  }
  return true;
}

void openDeck() {
  auto d = vc::audio::openPCMDeckCustom(fixture().mp3, "music", false, true, 0);
  if (!d) std::abort();
  benchmark::DoNotOptimize((*d)->writeIdx);
}

// The reference: libmpg123 alone, 16-bit stereo, decoding as many frames as the deck buffers.
void plainDecode() {
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_format_none(mh);
  mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(mh, fixture().mp3.c_str()) != MPG123_OK) std::abort();
  static std::vector<unsigned char> buf(16384);
  int64_t want = fixture().deckFrames * 4, got = 0;
  while (got < want) {
    size_t n = 0;
    int rc = mpg123_read(mh, buf.data(), buf.size(), &n);
    got += static_cast<int64_t>(n);
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
  }
  benchmark::DoNotOptimize(got);
  mpg123_close(mh);
  mpg123_delete(mh);
}

void BM_DeckOpenMp3_320k(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) openDeck();
  state.counters["frames"] = static_cast<double>(fixture().deckFrames);
}
BENCHMARK(BM_DeckOpenMp3_320k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainMpg123Decode15s(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) plainDecode();
}
BENCHMARK(BM_PlainMpg123Decode15s)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both in alternation within one run, so machine load hits them alike; reports the ratio.
void BM_DeckOpenVsPlainRatio(benchmark::State& state) {
  if (!ready(state)) return;
  using clock = std::chrono::steady_clock;
  double deckSec = 0, plainSec = 0;
  int64_t n = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    openDeck();
    auto t1 = clock::now();
    plainDecode();
    auto t2 = clock::now();
    deckSec += std::chrono::duration<double>(t1 - t0).count();
    plainSec += std::chrono::duration<double>(t2 - t1).count();
    ++n;
  }
  state.counters["deck_ms"] = deckSec / static_cast<double>(n) * 1000;
  state.counters["plain_ms"] = plainSec / static_cast<double>(n) * 1000;
  state.counters["ratio"] = plainSec > 0 ? deckSec / plainSec : 0;
}
BENCHMARK(BM_DeckOpenVsPlainRatio)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ProbeAudioMp3(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto t = vc::audio::ProbeAudio(fixture().mp3);
    if (!t) std::abort();
    benchmark::DoNotOptimize(t->DurationSec);
  }
}
BENCHMARK(BM_ProbeAudioMp3)->Unit(benchmark::kMicrosecond);

void BM_ProbeAudioWav(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto t = vc::audio::ProbeAudio(fixture().wav);
    if (!t) std::abort();
    benchmark::DoNotOptimize(t->DurationSec);
  }
}
BENCHMARK(BM_ProbeAudioWav)->Unit(benchmark::kMicrosecond);

}  // namespace
