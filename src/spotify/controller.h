#pragma once
// The Spotify controller: the one object through which the application core steers the Spotify
// desktop application. It keeps the bridge's Status, polls the window title once a second while
// polling is on, turns commands into calls of the desktop control layer, re-polls shortly after
// each command, runs the duck and fade-out-and-pause volume glides on tasks of their own, and owns
// the credential vault's path.
//
// Locks: mu_ guards the status, the polling flag and the glide sequence; platform calls run without
// it. volumeMu_ serialises every volume send (glide steps and the restore of Close), so a glide step
// never lands after a restore; it is taken before mu_, never inside it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "common/clock.h"
#include "common/error.h"
#include "common/ranked_mutex.h"
#include "common/signal.h"
#include "common/task_group.h"
#include "spotify/glide.h"
#include "spotify/platform.h"
#include "spotify/playlist.h"
#include "spotify/vault.h"

namespace vc::spotify {

// The bridge's status; all zero and empty until a controller fills it (the snapshot reports it so
// without a controller).
struct Status {
  bool Installed = false;
  bool Running = false;
  bool Docked = false;
  bool Floating = false;
  std::string PlaybackStatus;
  bool IsPlaying = false;
  std::string TrackTitle;
  std::string TrackArtist;
  std::string ActiveURI;
  std::string ActiveLabel;
  int64_t VolumePercent = 0;
  bool IsDucked = false;
  bool IsFading = false;
  std::string AudioBackend;
  std::string WindowBackend;
  bool AutoLaunch = false;
  std::string LastError;
  bool operator==(const Status&) const = default;
};

// The controller's sense of time: glide steps follow an absolute schedule, re-polls wait a delay,
// the poll loop waits a tick. Tests step these instead of sleeping.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  // Returns once the clock has reached t.
  virtual void sleepUntil(Clock::time_point t) = 0;
  // Waits d; returns true at once when stop fires first.
  virtual bool waitFor(const Signal& stop, Clock::duration d) = 0;
  // The poll loop's one-second tick; returns true when stop fires first.
  virtual bool waitTick(const Signal& stop) = 0;
};

// Real time on the steady clock.
class RealSleeper final : public Sleeper {
 public:
  void sleepUntil(Clock::time_point t) override;
  bool waitFor(const Signal& stop, Clock::duration d) override;
  bool waitTick(const Signal& stop) override;
};

struct ControllerDeps {
  Platform& platform;
  Clock& clock;
  Sleeper& sleeper;
  Vault* vault = nullptr;  // none: the vault calls fail
  std::filesystem::path vaultPath;
};

inline constexpr int64_t kDuckPercent = 15;

class Controller {
 public:
  // Start-up thread. Takes the first status (executable search) and starts the poll loop, which
  // polls once at once.
  explicit Controller(ControllerDeps deps);
  // Stops the poll loop and waits for every task (glides, re-polls).
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Every operation: any thread, no engine lock held.
  Status status() const;
  Status RefreshEnvironment();
  void SetPollingActive(bool on);
  void SetAutoLaunch(bool on);
  void SetActivePlaylist(const std::string& uri, const std::string& label);
  VoidResult OpenPlaylist(const std::string& uri, const std::string& label, bool play);
  VoidResult LaunchCompact(bool minimized);
  VoidResult DockWindow(const DockRect& rect);
  VoidResult UndockWindow();
  VoidResult FloatSpotify(bool on);
  void ParkWindow();
  VoidResult PlayPause();
  VoidResult Pause();
  VoidResult Stop();
  VoidResult Next();
  VoidResult Previous();
  void FadeOutAndPause(double seconds);
  // Returns the new ducked state at once; the glide runs on its own task.
  bool ToggleDuck();
  VoidResult SaveVault(const VaultCredentials& credentials);
  Result<VaultCredentials> LoadVault();
  // Shut-down: ends the poll loop, stops any glide, restores the volume and the window. The
  // commands still work afterwards.
  void Close();

  // One poll: the sample without the lock, applied under it.
  void pollOnce();

 private:
  void applySampleLocked(const PollSample& s);
  void rePollAfter(Clock::duration d);
  VoidResult transportCommand(std::string_view command, Clock::duration rePoll);
  VoidResult failed(const Error& e);
  // True while seq is the newest glide (none started since, no Close).
  bool glideCurrent(uint64_t seq) const;
  // One glide step: sends the level and records it while seq is the newest glide; false once
  // superseded (nothing sent).
  bool glideStep(uint64_t seq, int64_t level);
  // Steps the glide on its schedule while seq is the newest; true when it ran to its end.
  bool runGlide(uint64_t seq, Glide glide);
  // The fade's glide, then the pause and the restore while it is still the newest.
  void runFade(uint64_t seq, Glide fade);
  void pollLoop();

  Platform& platform_;
  Clock& clock_;
  Sleeper& sleeper_;
  Vault* vault_;

  mutable RankedMutex mu_{LockRank::Spotify, "spotify controller"};
  Status status_;              // guarded by mu_
  bool pollingActive_ = false;  // guarded by mu_
  uint64_t glideSeq_ = 0;       // guarded by mu_
  std::filesystem::path vaultPath_;  // guarded by mu_

  std::mutex volumeMu_;
  Signal stop_;      // ends the poll loop (Close)
  Signal dying_;     // ends the waits of re-polls (destruction)
  TaskGroup tasks_;  // glides and re-polls
  std::thread loop_;
};

}  // namespace vc::spotify
