// The MC introduction run: the included rows walked like slides, each clip played as the player's
// announcement clip over music ducked by talk-over. Decisions are made under the application lock;
// talk-over and clip calls follow its release. The run's state is a McRun in the application data;
// a clip-ended callback acts only for the play that is still the run's, so a late callback of a
// stopped or replaced clip is harmless.
#include <sys/stat.h>

#include <filesystem>

#include "app/app_state.h"
#include "common/strings.h"

namespace vc::app {

namespace {

constexpr const char* kErrNoIntrosChecked = "no introductions checked in Setup";

std::string position(int64_t index, size_t count) {
  return std::to_string(index + 1) + " of " + std::to_string(count);
}

// A clip that can be played: a non-blank path naming an existing file. Blocking (a stat).
bool clipFileExists(const std::string& path) {
  struct stat st {};
  return !trimSpace(path).empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

void AppState::onIntroClipEnded(uint64_t seq, bool advance) {
  bool owned = false;
  {
    std::lock_guard lk(mu_);
    if (!data_.IntroRun.current(seq)) return;
    owned = data_.IntroRun.release();
    if (advance) {
      const auto rows = data_.includedIntrosLocked();
      const int64_t s = data_.clampIntroSlideLocked();
      if (s + 1 < static_cast<int64_t>(rows.size())) {
        data_.IntroRun.slideOn(rows.size());
        data_.StatusMessage = "Up Next (" + position(s + 1, rows.size()) + "): " + rows[s + 1]->Role +
                              " — click Play Intro when ready";
      } else {
        data_.StatusMessage = "Grand Entrance complete!";
      }
    }
  }
  if (owned) player_.SetTalkOver(false);
}

VoidResult AppState::MCIntroPlay() {
  if (refused()) return fail(kErrShuttingDown);
  IntroItem row;
  int64_t s = 0;
  size_t n = 0;
  {
    std::lock_guard lk(mu_);
    const auto rows = data_.includedIntrosLocked();
    if (rows.empty()) return fail(kErrNoIntrosChecked);
    n = rows.size();
    s = data_.clampIntroSlideLocked();
    row = *rows[static_cast<size_t>(s)];
  }
  if (trimSpace(row.AudioPath).empty()) return fail("no audio clip attached for " + row.Role + " (Mic Only)");
  if (!clipFileExists(row.AudioPath))
    return fail("intro audio file missing: " + std::filesystem::path(row.AudioPath).filename().string());
  McRun::Play play;
  {
    std::lock_guard lk(mu_);
    play = data_.IntroRun.start(row.ID);
    data_.StatusMessage = "MC Intro (" + position(s, n) + "): " + row.Role;
  }
  return playRunClip(row.AudioPath, play, true);
}

VoidResult AppState::playRunClip(const std::string& path, McRun::Play play, bool advanceAtEnd) {
  if (play.duck) player_.SetTalkOver(true);
  const uint64_t seq = play.seq;
  auto played = player_.playIntroClip(path, [this, seq, advanceAtEnd] { onIntroClipEnded(seq, advanceAtEnd); }, true);
  if (played) return {};
  bool owned = false;
  {
    std::lock_guard lk(mu_);
    if (data_.IntroRun.current(seq)) owned = data_.IntroRun.release();
  }
  if (owned) player_.SetTalkOver(false);
  setStatus("Intro playback error: " + played.error().message());
  return std::unexpected(played.error());
}

Result<bool> AppState::MCIntroTriggerNext() {
  if (refused()) return fail(kErrShuttingDown);
  // The clip file is checked with the lock released; the decision stands only when the run's
  // slide and row are still those seen (the last attempt decides under the lock).
  for (int attempt = 0;; ++attempt) {
    std::string seenId, seenPath;
    int64_t seenSlide = 0;
    {
      std::lock_guard lk(mu_);
      const auto rows = data_.includedIntrosLocked();
      if (rows.empty()) return fail(kErrNoIntrosChecked);
      seenSlide = data_.clampIntroSlideLocked();
      seenId = rows[static_cast<size_t>(seenSlide)]->ID;
      seenPath = rows[static_cast<size_t>(seenSlide)]->AudioPath;
    }
    const bool hasAudio = clipFileExists(seenPath);

    std::unique_lock lk(mu_);
    const auto rows = data_.includedIntrosLocked();
    if (rows.empty()) return fail(kErrNoIntrosChecked);
    const int64_t s = data_.clampIntroSlideLocked();
    const IntroItem& row = *rows[static_cast<size_t>(s)];
    const bool same = s == seenSlide && row.ID == seenId && row.AudioPath == seenPath;
    if (!same && attempt < 3) continue;
    const bool audio = same ? hasAudio : clipFileExists(row.AudioPath);  // rare: under the lock

    const size_t n = rows.size();
    const bool final = s >= static_cast<int64_t>(n) - 1;
    if (!final) data_.IntroRun.slideOn(n);
    const std::string nextRole = final ? std::string() : rows[static_cast<size_t>(s + 1)]->Role;
    if (!audio) {
      data_.StatusMessage = "Intro (" + position(s, n) + "): " + row.Role + " (Mic Only) — " +
                            (final ? std::string("Final intro complete") : "Next: " + nextRole);
      return final;
    }
    const std::string path = row.AudioPath;
    const McRun::Play play = data_.IntroRun.start(row.ID);
    data_.StatusMessage = "MC Intro (" + position(s, n) + "): " + row.Role +
                          (final ? std::string(" (Final)") : " — Next: " + nextRole);
    lk.unlock();

    if (auto r = playRunClip(path, play, false); !r) return std::unexpected(r.error());
    return final;
  }
}

void AppState::stopIntroRun() {
  player_.StopIntroClip();
  bool owned = false;
  {
    std::lock_guard lk(mu_);
    owned = data_.IntroRun.release();
  }
  if (owned) player_.SetTalkOver(false);
}

void AppState::MCIntroStop() {
  if (refused()) return;
  stopIntroRun();
}

void AppState::MCIntroPrev() {
  if (refused()) return;
  stopIntroRun();
  std::lock_guard lk(mu_);
  data_.IntroRun.slideBack(data_.includedIntrosLocked().size());
}

void AppState::MCIntroNext() {
  if (refused()) return;
  stopIntroRun();
  std::lock_guard lk(mu_);
  data_.IntroRun.slideOn(data_.includedIntrosLocked().size());
}

void AppState::MCIntroReset() {
  if (refused()) return;
  stopIntroRun();
  std::lock_guard lk(mu_);
  data_.IntroRun.firstSlide();
  data_.StatusMessage = "MC Introductions reset to #1";
}

}  // namespace vc::app
