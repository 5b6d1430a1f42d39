#pragma once
// A deck: one opened track with its decoder, resampler and about 15 s of converted frames
// decoded ahead, plus what the transitions need to know about the track's ends (where the
// audible sound stops, whether it fades out by itself, skipped leading silence).
//
// Not thread-safe. A deck is opened by whichever thread needs it with the player's lock released;
// after hand-over only the player touches it, under its lock (refills run on the output thread).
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
// Look-ahead buffer size in 16-bit values (interleaved left/right): the longest look-ahead and
// one read.
inline constexpr int64_t kDeckBufferFrames = kCrossfadeLookaheadFrames + kDeckReadChunkBytes / 4;
inline constexpr int64_t kDeckBufferSamples = kDeckBufferFrames * 2;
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

// Any thread (pure). The natural fade-out test over interleaved frames buf, looking at frames [readIdx, end).
bool detectNaturalStudioFadeOut(std::span<const int16_t> buf, int64_t readIdx, int64_t end);

struct DeckFrame {
  int16_t left = 0;
  int16_t right = 0;
  bool ok = false;
};

class pcmDeck {
 public:
  ~pcmDeck();
  pcmDeck(const pcmDeck&) = delete;
  pcmDeck& operator=(const pcmDeck&) = delete;

  // Owner only (the player under its lock). Refills first when the source is live and fewer than
  // kRefillThresholdFrames are buffered; ok is false at the end of playable frames, which is
  // trimmedTailEnd when stopAtTrimmedTail is set and the source has ended, else writeIdx.
  DeckFrame nextFrame(bool stopAtTrimmedTail);
  // Owner only. Decodes ahead until more than target - 1 frames are buffered or the source ends
  // (then the trailing-silence scan runs once). Called by the mixer too.
  void fillLookahead(int64_t target = kLookaheadFrames);
  // Owner only. Closes the file and drops decoder and stream; a second call does nothing.
  void close();

  // Owner only. Frames between readIdx and writeIdx.
  int64_t bufferedFrames() const { return writeIdx - readIdx; }
  // Owner only. Frames left up to the trimmed tail (at least 0); meaningful once srcEOF is set.
  int64_t framesToTrimmedTail() const { return trimmedTailEnd > readIdx ? trimmedTailEnd - readIdx : 0; }

  std::string path, title;
  std::unique_ptr<FileSource> file;
  std::unique_ptr<trackDecoder> decoder;
  std::unique_ptr<pcmStream> stream;
  int sampleRate = kEngineRate;
  double durationSec = 0;
  std::unique_ptr<int16_t[]> buf;  // kDeckBufferSamples values
  int64_t readIdx = 0;             // frame index: next frame to play
  int64_t writeIdx = 0;            // frame index: next frame to fill
  bool srcEOF = false;
  bool tailReady = false;
  int64_t playedFrames = 0;        // frames passed since the start of the file
  int64_t trimmedTailEnd = 0;      // buffer index past the last audible frame plus the pad
  bool hasNaturalFadeOut = false;
  std::unique_ptr<uint8_t[]> rawChunk;  // kDeckReadChunkBytes

  // Owner only. Steps of the open and fill; public so tests can drive them on made-up signals.
  void scanTrailingSilenceAndFade();
  void skipLeadingDeadAir();
  std::span<const int16_t> samples() const { return {buf.get(), static_cast<size_t>(kDeckBufferSamples)}; }

 private:
  friend Result<std::unique_ptr<pcmDeck>> openPCMDeckCustom(const std::string&, const std::string&, bool,
                                                            bool, double);
  friend Result<std::unique_ptr<pcmDeck>> newPCMDeckFromSource(std::unique_ptr<PcmSource>, bool);
  pcmDeck();
  void compact();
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
