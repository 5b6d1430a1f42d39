#pragma once
// The audio engine's one object: two decks (A playing, B incoming) and the "Intro Loop" standby
// deck, the transition modes and fades, the mixer with its equaliser, talk-over, mono, volume,
// limiter and meters, six pad voices and the announcement clip.
//
// Threads and lock. One lock (`mu`, rank Player) guards every field but the three meters. The
// output layer's thread calls ReadMixedPCM, which takes the lock once per buffer and never opens
// a file, asks the provider or starts a thread: the next track is opened ahead of its transition
// point by the player's loader thread (counted as a task of its TaskGroup) and handed over ready;
// a transition whose track is late waits while the current deck plays on. The playing decks are
// refilled by the deck reader's thread, which the mixer only asks, and dropped decks are freed
// there. Files are opened and decoded with the lock released. The next-track provider is called
// with the lock released; track events are delivered in emission order on one FIFO worker, and
// the announcement clip's completion callback on a task of its own, never with the lock held.
// The output stream is stopped with the lock released.
//
// Method files: player.cpp (record, output, status, close), player_transport.cpp (loads, pause,
// resume, stop, seek), player_transitions.cpp (modes, standby, per-frame checks, track end),
// player_fades.cpp, player_mixer.cpp (ReadMixedPCM and the DSP setters), player_sfx.cpp.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "audio/announcement.h"
#include "audio/deck.h"
#include "audio/deck_reader.h"
#include "audio/engine_rate.h"
#include "audio/eq.h"
#include "audio/output.h"
#include "audio/ramp.h"
#include "audio/sfx.h"
#include "audio/sfx_voice.h"
#include "audio/transitions.h"
#include "common/error.h"
#include "common/ranked_mutex.h"
#include "common/task_group.h"

namespace vc::audio {

// What the player reports (`TrackEvent.Kind`). Events never leave the process; the names are for
// logs and tests.
enum class EventKind {
  CrossfadeStarted,
  Advanced,
  AutoPaused,
  QueueEnded,
  FadePaused,
  FadeAdvancePaused,
  FadeStopped,
  FadeHeld,
  TrackSkipped,
};
inline constexpr std::array<std::string_view, 9> kEventKindNames = {
    "crossfade_started", "advanced",     "auto_paused", "queue_ended",   "fade_paused",
    "fade_advance_paused", "fade_stopped", "fade_held",   "track_skipped",
};
// Any thread. The kind's name; "" for a value outside the enum.
inline std::string_view eventKindName(EventKind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < kEventKindNames.size() ? kEventKindNames[i] : std::string_view();
}

struct TrackEvent {
  EventKind Kind{};
  int NextIndex = 0;
  std::string Path{};
  std::string FinishedPath{};
  std::string Title{};
  // The player's load generation when the event was emitted; events of a generation older than
  // the one the application core last saw belong to a replaced track and are dropped.
  uint64_t Generation = 0;
  // "track_skipped": why the next file could not be opened.
  std::string Error{};
};

// The next-track provider's answer.
struct NextTrack {
  std::string Path;
  std::string Title;
  int Index = -1;
  bool Found = false;
};
// Called with the player's lock released, from the output thread or the standby loader; must
// answer quickly and never call back into the player.
using NextTrackFn = std::function<NextTrack()>;
// Called on the player's event worker, one event at a time in emission order.
using TrackEventFn = std::function<void(const TrackEvent&)>;
// Called on a task of its own when an announcement clip has played to its end.
using ClipDoneFn = std::function<void()>;
// Opens a deck as openPCMDeckCustom does (path, title, intro-loop start, skip dead air, start
// second), with no player lock held. Tests wrap it to hold an open at a chosen moment.
using DeckOpener = std::function<Result<std::unique_ptr<pcmDeck>>(const std::string&, const std::string&, bool,
                                                                   bool, double)>;

struct Status {
  bool IsPlaying = false;
  bool IsPaused = false;
  bool IsFading = false;
  bool IsFadingOut = false;
  double FadeOutRemainingSec = 0;
  bool IsFadingIn = false;
  bool IsFadePaused = false;
  bool IsFadeHolding = false;
  double FadeHoldRemainingSec = 0;
  bool IsCrossfading = false;
  bool InGapHold = false;
  std::string CurrentTrack;
  std::string CurrentPath;
  std::string IncomingTrack;
  // Deck B's path (the track coming in during a crossfade or the one-second gap), or that of the
  // next track already opened for the coming transition; not sent to the page.
  std::string IncomingPath;
  double ElapsedSec = 0;
  double DurationSec = 0;
  double RemainingSec = 0;
  double AudioLevel = 0;
  double AudioPeak = 0;
  double AudioBass = 0;
  int Volume = 0;
  double EQBassDB = 0;
  double EQMidDB = 0;
  double EQTrebleDB = 0;
  bool TalkOver = false;
  bool MonoOutput = false;
  bool IntroVoicePlaying = false;
  std::string TransitionMode;
  int CrossfadeSeconds = 0;
  bool AutoPause = false;
  std::string AudioError;
};

struct EQGains {
  double bassDB = 0;
  double midDB = 0;
  double trebleDB = 0;
};

// Talk-over glides the music between full and ducked gain in 0.4 s down and 0.5 s up.
inline constexpr double kTalkOverDuckedGain = 0.25;
inline constexpr double kTalkOverDuckStep = (1 - kTalkOverDuckedGain) / (0.4 * kEngineRate);
inline constexpr double kTalkOverReleaseStep = (1 - kTalkOverDuckedGain) / (0.5 * kEngineRate);
inline constexpr double kMasterGainMaxStep = 1 / (0.018 * kEngineRate);  // full range in 18 ms

// The operator's fade that runs over the music, and what its end does.
enum class ManualFadeKind { Stop, Hold, Announcement };

// The "Intro Loop" look-ahead deck: the next track opened ahead on a task, with its queue index.
// A load in flight is void once generation has moved on (every clear moves it).
struct Standby {
  std::unique_ptr<pcmDeck> deck;
  int index = -1;
  bool loading = false;
  uint64_t generation = 0;

  // Drops any load in flight; returns the deck for the player to drop.
  [[nodiscard]] std::unique_ptr<pcmDeck> clear() {
    ++generation;
    loading = false;
    index = -1;
    return std::move(deck);
  }
  // Hands the ready deck over (with its index via index), leaving the standby empty.
  std::unique_ptr<pcmDeck> take(int& takenIndex) {
    takenIndex = index;
    index = -1;
    loading = false;
    return std::move(deck);
  }
};

// The next track opened ahead of its transition by the loader: a "Crossfade" start's incoming track,
// or the track that follows a track's end. A load in flight is void once generation has moved on.
struct NextDeckLoad {
  enum class State { Idle, Loading, Ready };
  State state = State::Idle;
  bool forCrossfade = false;      // asked for a crossfade start, else for the track end
  uint64_t generation = 0;
  std::unique_ptr<pcmDeck> deck;  // Ready: the opened track, or none when there is none
  int index = -1;

  // Drops any load in flight; returns the deck for the player to drop.
  [[nodiscard]] std::unique_ptr<pcmDeck> clear() {
    ++generation;
    state = State::Idle;
    forCrossfade = false;
    index = -1;
    return std::move(deck);
  }
  bool readyWithDeck() const { return state == State::Ready && deck != nullptr; }
};

// Errors of the player itself.
inline constexpr const char* kErrEmptyTrackPath = "empty track path";
inline constexpr const char* kErrNoTrackLoaded = "no track loaded";
inline constexpr const char* kErrNoFadePausedTrack = "no fade-paused track to fade in";
inline constexpr const char* kErrPlayerClosed = "audio player is closed";

class Player {
 public:
  // Control thread, once. output opens the stream lazily (first play, pad or clip); tasks runs the
  // standby loads and clip callbacks; events delivers track events in order. The three must
  // outlive the player, or be closed/joined before it is destroyed. openDeck opens every track.
  Player(AudioOutputFactory& output, TaskGroup& tasks, FifoWorker& events, DeckOpener openDeck = openPCMDeckCustom);
  // Control thread. Closes the player.
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // ---- transport (player_transport.cpp) ----
  // Any thread. Stored under the lock.
  void SetNextTrackProvider(NextTrackFn fn);
  // Any thread. Stored under the lock; events already queued keep the callback they had.
  void SetOnTrackEvent(TrackEventFn fn);
  // Any thread, no player lock held. Opens path on deck A and plays it from its start, every fade
  // and transition reset; on failure the current playback is untouched. A Stop given while the
  // file opens wins: nothing changes and no error is returned.
  VoidResult loadDeckA(const std::string& path, bool openOutput);
  // Any thread, no player lock held. Cues path paused; with onlyIfIdle nothing changes (and no
  // error) while a track plays or a deck A is loaded. A Stop given while the file opens wins.
  VoidResult loadDeckAPaused(const std::string& path, bool onlyIfIdle);
  // Any thread. Only while playing; cancels a manual fade and a fade-in. A crossfade whose next
  // track is still opening starts held and goes on at the resume.
  void Pause();
  // Any thread. A fade-paused track fades back in over 3 s; opens the output when nothing has yet.
  VoidResult Resume();
  // Any thread. Keeps the current path, title and duration; also cancels loads under way.
  void Stop();
  // Any thread, no player lock held (opens the file at the target).
  VoidResult Seek(double seconds);
  // Any thread. A consistent copy taken under the lock; meters from their atomics.
  audio::Status Status() const;
  // Any thread. The current load generation (the stamp of events emitted now).
  uint64_t Generation() const;
  // Any thread. True while a deck refill is asked for or running (tests wait for it to settle).
  bool DeckReadsPending() const { return reader_.busy(); }
  // Any thread but the output's own, no player lock held. Final: the output is stopped and never
  // reopened; later loads, pads and clips fail with "audio player is closed".
  void Close();

  // ---- transitions and fades (player_transitions.cpp, player_fades.cpp) ----
  // Any thread. Unrecognised names are ignored.
  void SetTransitionMode(std::string_view mode);
  // Any thread. 0 or less gives 6, else 3..12.
  void SetCrossfadeSeconds(int seconds);
  // Any thread (also with the application lock held).
  int CrossfadeSeconds() const;
  // Any thread (the event handler after "advanced" in "Introductions"). Drops the standby deck and
  // loads it again.
  void RefreshIntroStandby();
  // Any thread. 0 or less stops at once; otherwise ignored unless playing with no manual fade.
  void FadeOutAndStop(double seconds);
  // Any thread. Ignored unless playing with no manual fade running; 0 or less means 8 s.
  void FadeAndHold(double seconds);
  // Any thread. Ignored unless playing with no manual fade running; 0 or less means 7 s.
  void AnnouncementFadeOut(double seconds);
  // Any thread. Fades a fade-paused track back in (0 or less means 3 s).
  VoidResult FadeInResume(double seconds);

  // ---- mixer and signal processing (player_mixer.cpp) ----
  // Output thread only. Fills buf (rounded down to whole frames) and returns the bytes written.
  size_t ReadMixedPCM(std::span<uint8_t> buf);
  // Any thread. Returns the clamped gains.
  EQGains SetEQ(double bassDB, double midDB, double trebleDB);
  // Any thread. Returns on; the music glides down in 0.4 s or back in 0.5 s.
  bool SetTalkOver(bool on);
  // Any thread. Returns on.
  bool SetMonoOutput(bool on);
  // Any thread. Clamped to 0..100; the applied gain slews there.
  void SetVolume(int volume);

  // ---- sound effects and the announcement clip (player_sfx.cpp) ----
  // Any thread, no player lock held (decodes). Stores a built-in effect under id.
  VoidResult RegisterHouseSFX(const std::string& id, std::span<const uint8_t> wavBytes);
  // Any thread, no player lock held. Cached samples of the file, decoded again when its size or
  // time changed.
  Result<ClipSamples> loadCustomSFXPCM(const std::string& path);
  // Any thread. Forgets the file's samples (by its trimmed and its cleaned path).
  void InvalidateSFXCache(const std::string& path);
  // Any thread, no player lock held. Forgets, then decodes the file again.
  VoidResult ReloadSFXFile(const std::string& path);
  // Any thread. Plays a built-in effect on pad voice slot (0..5); returns the clip length in ms.
  Result<int> triggerHouseSFX(int slot, const std::string& id, bool openOutput);
  // Any thread, no player lock held. Plays a file on pad voice slot; returns the length in ms.
  Result<int> triggerCustomSFX(int slot, const std::string& path, bool openOutput);
  // Any thread. Starts the slot's 25 ms stop ramp.
  void StopSFXSlot(int slot);
  // Any thread. Per slot: sounding and not stopping.
  std::array<bool, kSFXSlots> ActiveSFXSlots() const;
  // Any thread, no player lock held. onDone runs on a task when the clip plays to its end; it is
  // dropped uncalled when the clip is stopped or replaced. Returns the clip length in ms.
  Result<int> playIntroClip(const std::string& path, ClipDoneFn onDone, bool openOutput);
  // Any thread. Ramps the clip out; its callback is never called.
  void StopIntroClip();
  // Any thread. Clamped to -6..+12 dB; returns the stored value.
  int SetIntroBoostDB(int dB);
  // Any thread (also with the application lock held).
  int IntroBoostDB() const;

 private:
  using Lock = std::unique_lock<RankedMutex>;

  // player.cpp
  VoidResult ensureContextLocked();
  void emitEventLocked(TrackEvent ev);
  std::string finishedPathLocked() const;
  double elapsedSecLocked() const;
  void closeAllDecksLocked();
  // Any thread. Hands a deck the player no longer uses to the reader, which closes and frees it.
  void dropDeck(std::unique_ptr<pcmDeck> deck) { reader_.retire(std::move(deck)); }
  void resetTransitionStateLocked();
  // player_transport.cpp
  // No player lock held. Opens path for deck A outside the lock, then holds the lock in lk; fails
  // on an empty path or a closed player (lk then held or not). No deck (lk held) when a Stop came
  // while the file opened.
  Result<std::unique_ptr<pcmDeck>> openTrackDeckThenLock(const std::string& path, Lock& lk);
  // Closes every deck and makes deck the current track, playing or cued paused.
  void installDeckALocked(std::unique_ptr<pcmDeck> deck, const std::string& path, bool playing);
  // player_transitions.cpp
  void startIntroStandbyPreCueLocked();
  void retryIntroStandbyLocked();
  void standbyLoadTask(uint64_t standbyGeneration, uint64_t loadGeneration, NextTrackFn provider);
  void introLoopCheckLocked();
  // Asks for the next track ahead of a crossfade start or a track end (no-op while one is asked for).
  void nextDeckCheckLocked();
  void requestNextDeckLocked(bool forCrossfade, bool introLoopStart);
  // The next-deck loader's thread: takes each asked-for load, asks the provider and opens the track
  // with no lock held, then hands the deck over (and runs a transition that waited for it).
  void nextDeckLoaderRun();
  // Starts a "Crossfade" crossfade once its point is reached and its track is ready.
  void crossfadeStartCheckLocked();
  void gapTaperCheckLocked();
  void handleDeckAFinishedLocked(TransitionMode mode);
  // After a track's end: takes the next track over once it is ready (or ends the queue).
  void finishTrackEndLocked();
  void promoteDeckBLocked();
  void renderMusicFrameLocked(TransitionMode mode, double& left, double& right);
  // player_fades.cpp
  void finishManualFadeStopLocked();
  void finishAnnouncementFadeLocked();
  void finishSmartFadeAdvanceLocked();
  void finishFadeHoldLocked(bool closeDeckA);
  VoidResult startFadeInLocked(double seconds);
  // Starts a hold or announcement fade over totalFrames, ending any fade-in; false (nothing
  // started) while nothing plays or a manual fade runs.
  bool startManualFadeLocked(double totalFrames, ManualFadeKind kind);
  void cancelManualFadeLocked();
  // Ends the running manual fade as its kind says.
  void finishManualFadeLocked(bool deckAEnded);
  void applyEnvelopesLocked(double& left, double& right);
  // player_mixer.cpp
  // The music of up to frames frames into mixL_/mixR_ (transitions, decks, fades, equaliser);
  // returns how many frames the buffer has (fewer once nothing sounds or the player is closed).
  size_t mixMusicLocked(size_t frames);
  // The music of the next frame, or of a run of up to frames frames that no transition, fade or
  // deck end can touch; returns the frames written to left and right.
  size_t musicFramesLocked(double* left, double* right, size_t frames);
  void requestRefillsLocked(TransitionMode frameMode);
  // Frames from now that play deck A (with deck B in a crossfade) straight, with no check of the
  // transitions able to change anything: 0 when the next frame needs the frame-by-frame path.
  size_t steadyRunLocked(TransitionMode frameMode, size_t frames) const;
  void renderSteadyRunLocked(double* left, double* right, size_t frames);
  void equaliseLocked(double* left, double* right, size_t frames);
  // The pads and the announcement over frames frames into fxL_/fxR_.
  void mixVoicesLocked(size_t frames);
  // Talk-over, voices, mono and volume: the frames to limit, into mixL_/mixR_.
  void finishFramesLocked(size_t frames);
  void updateMeters(size_t frames, double sumSquares, double peak, double bassSquares);
  // player_sfx.cpp
  // The announcement over frames frames, added to left and right.
  void mixIntroLocked(double* left, double* right, size_t frames);
  void mixIntroFrameLocked(double& left, double& right);
  Result<int> triggerLocked(Lock& lk, int slot, ClipSamples clip, bool openOutput);

  // ---- the record, in the order of its description ----
  mutable RankedMutex mu{LockRank::Player, "audio player"};
  AudioOutputFactory& ctx;                    // the output layer that opens the stream
  std::unique_ptr<AudioOutput> outputPlayer;  // absent until first needed, dropped by Close
  bool ctxReady = false;
  bool closed = false;
  std::string audioErr;
  std::unique_ptr<pcmDeck> deckA;
  std::unique_ptr<pcmDeck> deckB;
  Standby standby;
  int deckBIndex = -1;
  uint64_t gen = 0;
  std::string currentPath, currentTitle;
  double durationSec = 0;
  bool isPlaying = false, isPaused = false;
  int volume = 100;
  double smoothedMasterGain = 1;
  std::string transitionMode{kModeOneSecondGap};
  TransitionMode mode = TransitionMode::OneSecondGap;  // transitionMode, parsed once
  int crossfadeSeconds = kDefaultCrossfadeSeconds;
  Ramp manualFade;                   // fade-out, fade-and-hold or announcement fade
  ManualFadeKind manualFadeKind = ManualFadeKind::Stop;
  bool fadePaused = false;
  Ramp fadeIn;
  Ramp gapTaper;                      // "1s Gap": a hard ending's taper
  int64_t gapSilenceRemaining = 0;    // "1s Gap": frames of silence before the next track
  Ramp crossfade;
  bool crossfadeEqualPower = false;
  bool crossfadeTried = false;        // this track has asked for its successor
  NextTrackFn nextTrackFn;
  TrackEventFn onEvent;
  std::atomic<uint64_t> levelBits{0}, peakBits{0}, bassBits{0};
  // Bass meter band-pass; its state belongs to the output thread (only ReadMixedPCM touches it).
  double bassB0 = 0, bassB2 = 0, bassA1 = 0, bassA2 = 0;
  double bassX1 = 0, bassX2 = 0, bassY1 = 0, bassY2 = 0;
  std::array<sfxVoice, kSFXSlots> sfxVoices;
  sfxVoice introVoice;
  ClipDoneFn introOnDone;
  int introBoostDB = 0;
  double introBoostTargetGain = 1, introBoostCurrentGain = 1;
  introSoftLimiter introLimiter;
  std::unordered_map<std::string, ClipSamples> sfxHousePCM;
  std::unordered_map<std::string, cachedSFX> sfxCustomCache;
  double eqBassDB = 0, eqMidDB = 0, eqTrebleDB = 0;
  stereoBiquad eqBassFilter, eqMidFilter, eqTrebleFilter;
  bool talkOverActive = false;
  double talkOverGain = 1;
  bool monoOutput = false;

  CrossfadeGainCursor crossfadeGains_;  // the running crossfade's law, frame after frame
  // The mixer's scratch, one value per frame of a buffer (the output thread's; sized for two
  // 60 ms buffers at creation, grown only by a larger buffer than that).
  std::vector<double> mixL_, mixR_, fxL_, fxR_, talkGain_, masterGain_;

  // The next track, opened ahead by the loader; a track end whose next track is not ready yet waits
  // here (silent, still playing) with the mode and path noted at the end.
  NextDeckLoad nextLoad_;
  bool awaitingNext_ = false;
  TransitionMode awaitingMode_ = TransitionMode::OneSecondGap;
  std::string awaitingFinishedPath_;
  // The load asked for and not yet taken by the loader; while asked for or running it counts as a
  // task of tasks_, so whoever waits for the player's tasks waits for it too.
  struct NextDeckJob {
    bool pending = false;
    uint64_t loadGeneration = 0, playerGeneration = 0;
    bool introLoopStart = false;
    TaskGroup::Busy busy;
  };
  NextDeckJob nextJob_;
  bool loaderBusy_ = false, loaderStop_ = false;
  std::condition_variable_any loaderWake_, loaderIdle_;
  std::thread loader_;  // started last, joined by Close

  DeckReader reader_;  // refills the playing decks; frees dropped ones

  // Executors, the deck opener and the "Intro Loop" retry pacing.
  TaskGroup& tasks_;
  FifoWorker& events_;
  DeckOpener openDeck_;
  uint64_t stopsGiven_ = 0;           // Stop calls so far; a load that saw another count is void
  uint64_t mixedFrames_ = 0;          // frames the mixer has produced while playing
  uint64_t standbyLastAttempt_ = 0;   // mixedFrames_ at the last standby load start
  bool standbyAttempted_ = false;
};

}  // namespace vc::audio
