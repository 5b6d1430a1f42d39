// The deck reader filling a deck's ring on its own thread while another thread takes frames, as
// the mixer does: every frame arrives once, in order, across many wraps of the ring, and decks
// dropped while asked for or being filled are freed safely. Run under ThreadSanitizer by
// `make tsan`.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "audio/audio_fixtures.h"
#include "audio/deck.h"
#include "audio/deck_reader.h"

namespace vc::audio {
namespace {

using testing::Frames;

// A recognisable value for every frame: left counts up, right counts the 20000-frame blocks.
Frames numbered(size_t frames) {
  Frames f(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    f[i * 2] = static_cast<int16_t>(i % 20000);
    f[i * 2 + 1] = static_cast<int16_t>(-1 - static_cast<int>(i / 20000));
  }
  return f;
}

std::unique_ptr<pcmDeck> deckOver(Frames f) {
  auto d = newPCMDeckFromSource(std::make_unique<testing::FramesSource>(std::move(f), 44100), false);
  EXPECT_TRUE(d);
  return d ? std::move(*d) : nullptr;
}

TEST(DeckReader, EveryFrameArrivesInOrderWhileTheReaderRefillsUnderStress) {
  // Each target is what the mixer asks for: the usual refill and the "Crossfade" top-up, which
  // asks again after nearly every frame. Both wrap the ring several times.
  for (const int64_t target : {kLookaheadFrames, kCrossfadeLookaheadFrames}) {
    SCOPED_TRACE(target);
    const size_t frames = 75 * 44100 + 321;
    DeckReader reader;
    std::unique_ptr<pcmDeck> deck = deckOver(numbered(frames));
    ASSERT_TRUE(deck);
    std::mt19937 rng(static_cast<unsigned>(target));
    size_t taken = 0, starved = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      const int64_t threshold = target == kLookaheadFrames ? kRefillThresholdFrames : target;
      if (!deck->srcEOF.load(std::memory_order_relaxed) && deck->bufferedFrames() < threshold)
        reader.requestFill(*deck, target);
      // Bursts of frames as output buffers, now and then a pause as a busy output thread has.
      const size_t burst = 1 + rng() % 9000;
      bool ended = false;
      for (size_t i = 0; i < burst; ++i) {
        const DeckFrame f = deck->takeFrame(true);
        if (f.starved) {
          ++starved;
          std::this_thread::yield();
          break;
        }
        if (!f.ok) {
          ended = true;
          break;
        }
        ASSERT_EQ(f.left, static_cast<int16_t>(taken % 20000)) << taken;
        ASSERT_EQ(f.right, static_cast<int16_t>(-1 - static_cast<int>(taken / 20000))) << taken;
        ++taken;
      }
      if (ended) break;
      if (rng() % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 500));
    }
    EXPECT_EQ(taken, frames);
    EXPECT_EQ(deck->playedFrames, static_cast<int64_t>(frames));
    EXPECT_TRUE(deck->srcEOF);
    EXPECT_EQ(deck->trimmedTailEnd, static_cast<int64_t>(frames)) << "the last frame is audible";
    reader.retire(std::move(deck));
  }
}

TEST(DeckReader, DecksDroppedWhileAskedForOrFillingAreFreedOnce) {
  DeckReader reader;
  for (int round = 0; round < 20; ++round) {
    std::unique_ptr<pcmDeck> a = deckOver(numbered(40 * 44100));
    std::unique_ptr<pcmDeck> b = deckOver(numbered(40 * 44100));
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 44100 * 8; ++i) {
      (void)a->takeFrame(false);
      (void)b->takeFrame(false);
    }
    reader.requestFill(*a, kCrossfadeLookaheadFrames);
    reader.requestFill(*b, kLookaheadFrames);
    // Dropped at once or after the reader had a moment to start on them.
    if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
    reader.retire(std::move(a));
    reader.retire(std::move(b));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (reader.busy() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_FALSE(reader.busy());
}

}  // namespace
}  // namespace vc::audio
