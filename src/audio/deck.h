#pragma once
// A deck: one opened track with its decoder, resampler and about 15 s of converted frames
// decoded ahead, plus what the transitions need to know about the track's ends (where the
// audible sound stops, whether it fades out by itself, skipped leading silence).
//
// A deck is opened by whichever thread needs it with the player's lock released. After hand-over
// its look-ahead is a single-producer single-consumer ring: one thread fills it (the player's
// deck reader, or an owner that reads by nextFrame and refills itself) while one thread takes
// frames (the mixer, under the player's lock). Frame positions are counted from the deck's
// start and never move; a frame's slot is its position modulo the ring's size.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/decoder.h"
#include "audio/engine_rate.h"
#include "audio/pcm_stream.h"

namespace vc::audio {

// Look-ahead target (15 s): filling stops once more than kLookaheadFrames - 1 frames are buffered;
// also the largest leading-silence skip.
inline constexpr int64_t kLookaheadFrames = framesOfSeconds(15);
// Refill threshold (7.5 s): fewer buffered frames than this and a live source means refill.
inline constexpr int64_t kRefillThresholdFrames = framesOfSeconds(7.5);
// "Crossfade" keeps a second more than that decoded, so a refill that lands a little late still
// reveals the end (and its trailing silence) in time for the longest crossfade.
inline constexpr int64_t kCrossfadeLookaheadFrames = kLookaheadFrames + framesOfSeconds(1);
// One read from the resampler (4096 frames).
inline constexpr int kDeckReadChunkBytes = 16384;
// The ring: a power of two of frames above the longest look-ahead and one read (about 23.8 s).
inline constexpr int64_t kDeckBufferFrames = int64_t{1} << 20;
inline constexpr int64_t kDeckBufferSamples = kDeckBufferFrames * 2;
static_assert(kDeckBufferFrames >= kCrossfadeLookaheadFrames + kDeckReadChunkBytes / 4);
// A frame is silent when both samples' magnitudes are below this (|-32768| counts as 32767).
inline constexpr int kSilenceThreshold = 260;
// Kept after the last audible frame (40 ms) and before the first one when skipping (5 ms).
inline constexpr int64_t kTailPadFrames = 1765;
inline constexpr int64_t kLeadPadFrames = kEngineRate * 5 / 1000;
// Natural fade-out test windows and levels.
inline constexpr int64_t kFadeMinFrames = framesOfSeconds(2) - 1;      // n at or below: never a fade-out
inline constexpr int64_t kFadeRefSpanFrames = framesOfSeconds(3);  // reference window length and offset
inline constexpr int64_t kFadeTailFrames = framesOfSeconds(1.5);    // tail window of longer tracks
inline constexpr int64_t kFadeLastHalfSecond = framesOfSeconds(0.5);
inline constexpr int64_t kFadeRefMinFrames = framesOfSeconds(1);
inline constexpr double kQuietEndingLevel = 1800;
inline constexpr double kFadeTailRatio = 0.45;
// "Intro Loop" start offsets.
inline constexpr double kIntroLoopLongTrackSec = 40;
inline constexpr double kIntroLoopLongStartSec = 20;
inline constexpr double kIntroLoopStartShare = 0.2;

// Any thread (pure). True when both samples of the frame are below the silence threshold.
bool isSilentFrame(int16_t left, int16_t right);

// Any thread (pure). The natural fade-out test over interleaved frames buf, looking at frames
// [readIdx, end); frame i lies at buf[(i & mask) * 2] (a mask of all ones reads buf straight).
bool detectNaturalStudioFadeOut(std::span<const int16_t> buf, int64_t readIdx, int64_t end, int64_t mask = -1);

struct DeckFrame {
  int16_t left = 0;
  int16_t right = 0;
  bool ok = false;
  bool starved = false;  // no frame yet, but the track goes on (its reader is behind)
};

class pcmDeck {
 public:
  ~pcmDeck();
  pcmDeck(const pcmDeck&) = delete;
  pcmDeck& operator=(const pcmDeck&) = delete;

  // Consumer, for an owner that also fills (no reader): refills first when the source is live and
  // fewer than kRefillThresholdFrames are buffered, then as takeFrame.
  DeckFrame nextFrame(bool stopAtTrimmedTail);
  // Consumer (the mixer). The next buffered frame; ok is false at the end of playable frames,
  // which is trimmedTailEnd when stopAtTrimmedTail is set and the source has ended, else the end
  // of the source. Never decodes: with nothing buffered before the end the frame is starved.
  DeckFrame takeFrame(bool stopAtTrimmedTail) {
    const int64_t r = readIdx.load(std::memory_order_relaxed);
    const bool ended = srcEOF.load(std::memory_order_acquire);
    const int64_t w = writeIdx.load(std::memory_order_acquire);
    const int64_t end = stopAtTrimmedTail && ended ? trimmedTailEnd : w;
    if (r >= end) return {.starved = !ended};
    const int16_t* s = buf.get() + (r & (kDeckBufferFrames - 1)) * 2;
    readIdx.store(r + 1, std::memory_order_release);
    ++playedFrames;
    return {s[0], s[1], true};
  }
  // Producer. Decodes ahead until more than target - 1 frames are buffered or the source ends
  // (then the trailing-silence scan runs once).
  void fillLookahead(int64_t target = kLookaheadFrames);
  // Producer, or nobody once no refill can run. Closes the file and drops decoder and stream; a
  // second call does nothing. What is buffered still plays.
  void close();

  // Either side. Frames between readIdx and writeIdx.
  int64_t bufferedFrames() const {
    return writeIdx.load(std::memory_order_acquire) - readIdx.load(std::memory_order_acquire);
  }
  // Consumer, once srcEOF is set. Frames left up to the trimmed tail (at least 0).
  int64_t framesToTrimmedTail() const {
    const int64_t r = readIdx.load(std::memory_order_relaxed);
    return trimmedTailEnd > r ? trimmedTailEnd - r : 0;
  }
  // Consumer. The frame at position i (buffered, not yet overwritten).
  const int16_t* frameAt(int64_t i) const { return buf.get() + (i & (kDeckBufferFrames - 1)) * 2; }

  std::string path, title;
  std::unique_ptr<FileSource> file;
  std::unique_ptr<trackDecoder> decoder;
  std::unique_ptr<pcmStream> stream;
  int sampleRate = kEngineRate;
  double durationSec = 0;
  std::unique_ptr<int16_t[]> buf;   // the ring: kDeckBufferSamples values
  std::atomic<int64_t> readIdx{0};  // position of the next frame to play (the consumer's)
  std::atomic<int64_t> writeIdx{0}; // position of the next frame to fill (the producer's)
  // The source has ended: everything left is buffered. trimmedTailEnd, hasNaturalFadeOut and
  // tailReady are written before it is set and read after it is seen.
  std::atomic<bool> srcEOF{false};
  bool tailReady = false;
  int64_t playedFrames = 0;        // frames passed since the start of the file (the consumer's)
  int64_t trimmedTailEnd = 0;      // position past the last audible frame plus the pad
  bool hasNaturalFadeOut = false;
  std::unique_ptr<uint8_t[]> rawChunk;  // kDeckReadChunkBytes
  // The deck reader's bookkeeping: a refill is asked for (and up to what).
  std::atomic<bool> fillRequested{false};
  int64_t fillTarget = kLookaheadFrames;

  // Producer, before hand-over. Steps of the open and fill; public so tests can drive them.
  void scanTrailingSilenceAndFade();
  void skipLeadingDeadAir();

 private:
  friend Result<std::unique_ptr<pcmDeck>> openPCMDeckCustom(const std::string&, const std::string&, bool,
                                                            bool, double);
  friend Result<std::unique_ptr<pcmDeck>> newPCMDeckFromSource(std::unique_ptr<PcmSource>, bool);
  pcmDeck();
  void append(const uint8_t* bytes, int64_t frames);
  std::unique_ptr<PcmSource> ownedSource_;  // a deck built over a bare source (tests, benchmarks)
};

// Any thread, no lock held (it opens a file and decodes about 15 s). Combinations used:
// load deck A (false, false, 0); seek (false, false, target); crossfade incoming and next track
// outside "Intro Loop" (false, true, 0); "Intro Loop" next track and standby (true, false, 0).
// Errors are those of openTrackDecoder, or the decoder's seek error; a failed open leaves no file open.
Result<std::unique_ptr<pcmDeck>> openPCMDeckCustom(const std::string& path, const std::string& title,
                                                   bool introLoopStart, bool skipDeadAir, double startSec);

// Any thread, no lock held. A deck over any PCM source at 44.1 kHz or another rate (no file), filled like an opened track
// (with the dead-air skip when asked). For tests and benchmarks on generated signals.
Result<std::unique_ptr<pcmDeck>> newPCMDeckFromSource(std::unique_ptr<PcmSource> src, bool skipDeadAir);

}  // namespace vc::audio
