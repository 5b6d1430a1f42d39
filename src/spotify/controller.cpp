/*
 * Steers the player through platform calls and keeps one status record that polls correct
 * afterwards. Commands such as launching or skipping call the platform first and then queue a
 * delayed poll, because the call itself reports no new playback state. Duck and fade run as
 * background tasks that share one sequence number: starting either, or closing, raises it, and a
 * task holding an older number gives up at its next check. Close ends the regular polling and puts
 * volume and window back, while the destructor also cuts short the waiting re-polls and joins the
 * threads.
 */
#include "spotify/controller.h"

#include <algorithm>
#include <chrono>

namespace vc::spotify {

using namespace std::chrono_literals;

namespace {

constexpr auto kRePollOpen = 450ms;
constexpr auto kRePollLaunch = 1200ms;
constexpr auto kRePollFloat = 350ms;
constexpr auto kRePollPlayPause = 250ms;
constexpr auto kRePollSkip = 350ms;
constexpr auto kDuckLength = 500ms;
constexpr auto kUnduckLength = 800ms;
constexpr int kDuckSteps = 16;
constexpr int kFadeSteps = 30;
// The floor for one fade step; with 30 steps no fade is shorter than 600 ms.
constexpr auto kFadeMinStep = 20ms;
constexpr auto kFadePauseSettle = 300ms;
constexpr int64_t kMinDockSide = 200;

Clock::duration secondsToDuration(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

void RealSleeper::sleepUntil(Clock::time_point t) { std::this_thread::sleep_until(t); }

bool RealSleeper::waitFor(const Signal& stop, Clock::duration d) { return stop.waitFor(d); }

bool RealSleeper::waitTick(const Signal& stop) { return stop.waitFor(1s); }

Controller::Controller(ControllerDeps deps)
    : platform_(deps.platform), clock_(deps.clock), sleeper_(deps.sleeper), vault_(deps.vault),
      vaultPath_(std::move(deps.vaultPath)) {
  status_.Installed = !platform_.findExecutable().empty();
  status_.PlaybackStatus = "Stopped";
  status_.VolumePercent = 100;
  status_.AudioBackend = platform_.audioBackend();
  status_.WindowBackend = platform_.windowBackend();
  // Started last, since the loop writes status_ under mu_ while the lines above fill it without
  // the lock.
  loop_ = std::thread([this] { pollLoop(); });
}

Controller::~Controller() {
  stop_.fire();
  dying_.fire();
  {
    std::lock_guard lk(mu_);
    // Neither signal wakes a glide from sleepUntil, so it is outdated here and ends at its next
    // check; the join below waits for that.
    ++glideSeq_;
  }
  if (loop_.joinable()) loop_.join();
  tasks_.join();
}

void Controller::pollLoop() {
  pollOnce();
  while (!sleeper_.waitTick(stop_)) {
    bool on;
    {
      std::lock_guard lk(mu_);
      // Copied out so that mu_ is free again when pollOnce takes it.
      on = pollingActive_;
    }
    if (on) pollOnce();
  }
}

Status Controller::status() const {
  std::lock_guard lk(mu_);
  return status_;
}

// The caller holds mu_. A sample that is not running resets playback, track and docking, but
// leaves volume, floating and the active playlist as they are.
void Controller::applySampleLocked(const PollSample& s) {
  status_.Running = s.running;
  if (!s.running) {
    status_.PlaybackStatus = "Stopped";
    status_.IsPlaying = false;
    status_.TrackTitle.clear();
    status_.TrackArtist.clear();
    status_.Docked = false;
    return;
  }
  // An empty status word keeps the previous one.
  if (!s.status.empty()) status_.PlaybackStatus = s.status;
  status_.IsPlaying = s.playing;
  // A sample without title and artist keeps the old track while playing is true and clears it once
  // playing is false, so a playing track is not blanked by one untitled sample.
  if (!s.title.empty() || !s.artist.empty()) {
    status_.TrackTitle = s.title;
    status_.TrackArtist = s.artist;
  } else if (!s.playing) {
    status_.TrackTitle.clear();
    status_.TrackArtist.clear();
  }
}

void Controller::pollOnce() {
  const PollSample sample = platform_.pollPlayback();
  const bool installed = !platform_.findExecutable().empty();
  // Locked only after both platform calls, so readers of status() do not wait for a process and
  // window search.
  std::lock_guard lk(mu_);
  status_.Installed = installed;
  applySampleLocked(sample);
}

Status Controller::RefreshEnvironment() {
  const bool installed = !platform_.findExecutable().empty();
  const PollSample sample = platform_.pollPlayback();
  std::lock_guard lk(mu_);
  status_.Installed = installed;
  status_.AudioBackend = platform_.audioBackend();
  status_.WindowBackend = platform_.windowBackend();
  applySampleLocked(sample);
  return status_;
}

void Controller::SetPollingActive(bool on) {
  {
    std::lock_guard lk(mu_);
    pollingActive_ = on;
  }
  // Polls at once on a task, so the caller does not wait and the status is not left stale until
  // the next tick.
  if (on) tasks_.post([this] { pollOnce(); });
}

void Controller::SetAutoLaunch(bool on) {
  std::lock_guard lk(mu_);
  status_.AutoLaunch = on;
}

void Controller::SetActivePlaylist(const std::string& uri, const std::string& label) {
  std::lock_guard lk(mu_);
  status_.ActiveURI = uri;
  status_.ActiveLabel = label;
}

// Each call queues its own wait, so quick commands lead to several polls. The wait listens to
// dying_ rather than stop_, which keeps re-polls working after Close.
void Controller::rePollAfter(Clock::duration d) {
  tasks_.post([this, d] {
    if (!sleeper_.waitFor(dying_, d)) pollOnce();
  });
}

// Takes mu_ itself, so it must be called without it. Argument errors returned through fail() do
// not pass here and leave LastError alone.
VoidResult Controller::failed(const Error& e) {
  std::lock_guard lk(mu_);
  status_.LastError = e.message();
  return std::unexpected(e);
}

VoidResult Controller::OpenPlaylist(const std::string& uri, const std::string& label, bool play) {
  auto parsed = ParsePlaylistURI(uri);
  if (!parsed) return std::unexpected(parsed.error());
  if (parsed->empty()) return fail("no Spotify playlist configured for this section");
  {
    std::lock_guard lk(mu_);
    // Recorded before the launch: if the platform call fails, the new playlist stays the active
    // one and LastError holds the reason. A URI that does not parse, or is empty, changes nothing.
    status_.ActiveURI = *parsed;
    status_.ActiveLabel = label;
    status_.LastError.clear();
  }
  if (auto r = platform_.openPlaylist(*parsed, play); !r) return failed(r.error());
  rePollAfter(kRePollOpen);
  return {};
}

VoidResult Controller::LaunchCompact(bool minimized) {
  if (auto r = platform_.launchCompact(minimized); !r) return failed(r.error());
  {
    std::lock_guard lk(mu_);
    status_.LastError.clear();
  }
  rePollAfter(kRePollLaunch);
  return {};
}

VoidResult Controller::DockWindow(const DockRect& rect) {
  if (rect.Width < kMinDockSide || rect.Height < kMinDockSide) return fail("dock area too small for Spotify window");
  if (auto r = platform_.dockWindow(rect); !r) return failed(r.error());
  std::lock_guard lk(mu_);
  status_.Docked = true;
  status_.LastError.clear();
  return {};
}

VoidResult Controller::UndockWindow() {
  platform_.undockWindow();
  std::lock_guard lk(mu_);
  status_.Docked = false;
  return {};
}

VoidResult Controller::FloatSpotify(bool on) {
  if (on) {
    if (auto r = platform_.floatSpotify(); !r) return failed(r.error());
    {
      std::lock_guard lk(mu_);
      status_.Floating = true;
      // Set ahead of the re-poll, because the platform has just reported success in floating the
      // window.
      status_.Running = true;
      status_.LastError.clear();
    }
    rePollAfter(kRePollFloat);
    return {};
  }
  platform_.parkWindow();  // parking never fails
  std::lock_guard lk(mu_);
  status_.Docked = false;
  status_.Floating = false;
  status_.LastError.clear();
  return {};
}

void Controller::ParkWindow() {
  bool wasDocked, running;
  {
    std::lock_guard lk(mu_);
    if (status_.Floating) return;  // a floating window stays where the operator put it
    // Both flags are read before Docked is cleared; they decide below whether the platform is
    // called at all.
    wasDocked = status_.Docked;
    running = status_.Running;
    status_.Docked = false;
  }
  if (wasDocked || running) platform_.parkWindow();
}

VoidResult Controller::transportCommand(std::string_view command, Clock::duration rePoll) {
  if (auto r = platform_.transport(command); !r) return failed(r.error());
  rePollAfter(rePoll);
  return {};
}

VoidResult Controller::PlayPause() { return transportCommand("playpause", kRePollPlayPause); }
VoidResult Controller::Pause() { return transportCommand("pause", kRePollPlayPause); }
VoidResult Controller::Stop() { return transportCommand("pause", kRePollPlayPause); }  // there is no stop command
VoidResult Controller::Next() { return transportCommand("next", kRePollSkip); }
VoidResult Controller::Previous() { return transportCommand("previous", kRePollSkip); }

// Takes mu_ itself, so it must not be called with it held. The answer can be outdated as soon as
// it returns, which is why callers check again after a send.
bool Controller::glideCurrent(uint64_t seq) const {
  std::lock_guard lk(mu_);
  return seq == glideSeq_;
}

bool Controller::glideStep(uint64_t seq, int64_t level) {
  std::lock_guard vk(volumeMu_);
  if (!glideCurrent(seq)) return false;
  const VoidResult r = platform_.setAppVolume(level);
  std::lock_guard lk(mu_);
  // A new glide or Close can raise the sequence during the send, since neither needs volumeMu_ for
  // that. The level is then not recorded, so it cannot overwrite the newer state.
  if (seq != glideSeq_) return false;
  // A failed send is noted, but the level is still recorded and the glide goes on.
  if (!r) status_.LastError = r.error().message();
  status_.VolumePercent = level;
  return true;
}

bool Controller::ToggleDuck() {
  uint64_t seq;
  bool ducked;
  int64_t start;
  {
    std::lock_guard lk(mu_);
    // Raised under the same lock that reads the start level, so the old glide can no longer change
    // it. Unducking at 60 on the way down glides from 60 to 100.
    seq = ++glideSeq_;
    ducked = !status_.IsDucked;
    start = status_.VolumePercent;
    status_.IsDucked = ducked;
    // An outdated fade returns before its own reset, so the flag is cleared here.
    status_.IsFading = false;
    status_.LastError.clear();
  }
  Glide duck;
  // Ducking from 100 to 15 covers 85 in 16 steps: step 1 is 5.3, cut to 5, giving 95, and steps
  // are 31.25 ms apart. Unducking takes 50 ms a step and starts with 20.
  duck.start(start, ducked ? kDuckPercent : 100, kDuckSteps,
             ducked ? Clock::duration(kDuckLength) : Clock::duration(kUnduckLength), Glide::Measure::FromStart);
  tasks_.post([this, seq, duck] { runGlide(seq, duck); });
  return ducked;
}

bool Controller::runGlide(uint64_t seq, Glide glide) {
  // Read once, so the time a send takes does not add up over the steps. The last step also sleeps,
  // so true comes back only when the full length has passed.
  const Clock::time_point t0 = clock_.now();
  while (const auto step = glide.next()) {
    if (!glideStep(seq, step->level)) return false;
    sleeper_.sleepUntil(t0 + step->nextAt);
  }
  return true;
}

void Controller::FadeOutAndPause(double seconds) {
  uint64_t seq;
  int64_t start;
  {
    std::lock_guard lk(mu_);
    seq = ++glideSeq_;
    start = status_.VolumePercent;
    status_.IsDucked = false;
    status_.IsFading = true;
    status_.LastError.clear();
  }
  // Written as a negation so that NaN falls to 3 seconds too, along with zero and negative values.
  if (!(seconds > 0)) seconds = 3;
  if (start <= 0) start = 100;
  // 3 seconds give 100 ms a step; 0.3 seconds would give 10 ms and are raised to 20, so that fade
  // lasts 600 ms.
  const Clock::duration step = std::max<Clock::duration>(secondsToDuration(seconds / kFadeSteps), kFadeMinStep);
  Glide fade;
  fade.start(start, 0, kFadeSteps, step * kFadeSteps, Glide::Measure::FromTarget);
  tasks_.post([this, seq, fade] { runFade(seq, fade); });
}

void Controller::runFade(uint64_t seq, Glide fade) {
  if (!runGlide(seq, fade)) return;
  // The glide slept after its last level, and a newer one may have started meanwhile; it must not
  // be paused by this fade.
  if (!glideCurrent(seq)) return;
  (void)platform_.transport("pause");
  // Gives the pause time to take effect before the volume goes back up, or the end of the track
  // could be heard at full level.
  sleeper_.sleepUntil(clock_.now() + kFadePauseSettle);
  {
    std::lock_guard vk(volumeMu_);
    if (!glideCurrent(seq)) return;
    (void)platform_.setAppVolume(100);
    std::lock_guard lk(mu_);
    // Checked again after the send: a glide started meanwhile owns the flags and the recorded
    // level.
    if (seq != glideSeq_) return;
    status_.VolumePercent = 100;
    status_.IsDucked = false;
    status_.IsFading = false;
  }
  pollOnce();
}

VoidResult Controller::SaveVault(const VaultCredentials& credentials) {
  if (!vault_) return fail("credential vault unavailable");
  std::filesystem::path path;
  {
    std::lock_guard lk(mu_);
    // Copied under the lock, so the vault's work runs without holding up the status.
    path = vaultPath_;
  }
  return vault_->SaveVault(path, credentials);
}

Result<VaultCredentials> Controller::LoadVault() {
  if (!vault_) return fail("credential vault unavailable");
  std::filesystem::path path;
  {
    std::lock_guard lk(mu_);
    path = vaultPath_;
  }
  return vault_->LoadVault(path);
}

void Controller::Close() {
  stop_.fire();
  bool restore, wasFloating, wasDocked;
  {
    std::lock_guard lk(mu_);
    ++glideSeq_;
    // The level check covers an unduck still under way: at 60 on its way to 100 both flags are
    // already false. A second Close finds everything reset and does nothing more.
    restore = status_.IsDucked || status_.IsFading || status_.VolumePercent < 100;
    wasFloating = status_.Floating;
    wasDocked = status_.Docked;
    status_.IsDucked = false;
    status_.IsFading = false;
    status_.Docked = false;
    status_.Floating = false;
    status_.VolumePercent = 100;
  }
  if (restore) {
    // Waits for a glide step in flight; every later step sees the new sequence and stops.
    std::lock_guard vk(volumeMu_);
    (void)platform_.setAppVolume(100);
  }
  if (wasFloating) {
    platform_.parkWindow();
  } else if (wasDocked) {
    platform_.undockWindow();
  }
}

}  // namespace vc::spotify
