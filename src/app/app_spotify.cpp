// Spotify commands and section sources: each section's source in the state and the project, and
// the console's Spotify commands turned into controller calls with their status texts.
#include "app/app_state.h"
#include "app/section_table.h"
#include "common/strings.h"

namespace vc::app {

namespace {

constexpr const char* kNoController = "Spotify controller unavailable";
// Local music makes way for an opened playlist over this long.
constexpr double kOpenPlaylistFadeSec = 1.0;

// A controller call's outcome on the status line: the failure's text after its prefix, or the
// success text.
VoidResult said(AppState& app, VoidResult r, std::string_view failPrefix, std::string_view ok) {
  app.setStatus(r ? std::string(ok) : std::string(failPrefix) + r.error().message());
  return r;
}

}  // namespace

bool AppState::spotifyPresent() {
  if (!spotify_) return false;
  const vc::spotify::Status s = spotify_->status();
  return s.Installed || s.Running;
}

VoidResult AppState::SetSectionSource(const SectionSourceUpdate& u) {
  if (refused()) return fail(kErrShuttingDown);
  std::string section;
  {
    std::lock_guard lk(mu_);
    auto named = data_.commandSectionLocked(trimSpace(u.section));
    if (!named) return std::unexpected(named.error());
    section = *named;
  }
  const std::string mode = normalizeSourceMode(u.sourceMode);
  auto uri = vc::spotify::ParsePlaylistURI(u.playlistURI);
  if (!uri) {
    setStatus("Spotify URL error: " + uri.error().message());
    return std::unexpected(uri.error());
  }
  auto subs = vc::spotify::SanitizeSubPlaylists(u.subPlaylists);
  if (!subs) {
    setStatus("Sub-playlist error: " + subs.error().message());
    return std::unexpected(subs.error());
  }
  const std::string label = trimSpace(u.label);
  bool active = false;
  auto edited = editProject([&] {
    data_.SectionSpotify[section] = SectionConfig{mode, *uri, label, *subs};
    active = data_.ActiveSection == section;
    data_.StatusMessage = section + (mode == kSourceSpotify ? " set to Spotify Companion" : " set to Local MP3s");
  });
  if (!edited) return edited;
  if (active && spotify_) {
    if (mode == kSourceSpotify) {
      spotify_->SetActivePlaylist(*uri, label);
      spotify_->SetPolling(true);
    } else {
      spotify_->ParkWindow();
      spotify_->SetPolling(false);
    }
  }
  autoSaveProjectQuiet();
  return {};
}

VoidResult AppState::OpenSpotifyPlaylist(const std::string& uriArg, const std::string& labelArg, bool play) {
  if (refused()) return fail(kErrShuttingDown);
  if (!spotify_) return fail(kNoController);
  std::string uri = trimSpace(uriArg);
  std::string label = labelArg;
  if (uri.empty()) {
    std::lock_guard lk(mu_);
    const SectionConfig src = data_.sectionSpotifyLocked(data_.ActiveSection);
    uri = src.PlaylistURI;
    if (label.empty()) label = src.PlaylistLabel;
  }
  // The local music makes way before Spotify starts. With Spotify absent the open is tried first
  // (the desktop may still hand the address to it), so a failed open leaves the music playing.
  auto makeWay = [&] {
    const vc::audio::Status st = player_.Status();
    if (st.IsPlaying) {
      player_.FadeOutAndStop(kOpenPlaylistFadeSec);
    } else if (st.IsPaused) {
      player_.Stop();
      const uint64_t generation = player_.Generation();
      std::lock_guard lk(mu_);
      raiseEventFloorLocked(generation);
    }
  };
  const bool present = spotifyPresent();
  if (present) makeWay();
  if (auto r = spotify_->OpenPlaylist(uri, label, play); !r) {
    setStatus("Spotify: " + r.error().message());
    return r;
  }
  if (!present) makeWay();
  setStatus((play ? "Spotify: playing playlist " : "Spotify: opened playlist ") + label);
  return {};
}

VoidResult AppState::DockSpotifyWindow(const vc::spotify::DockRect& pageRect, const std::optional<PageArea>& slot) {
  if (refused()) return fail(kErrShuttingDown);
  if (!spotify_) return fail(kNoController);
  // The window knows where it really is and how it is scaled; the page's own estimate is kept for
  // a console in the browser, or a window whose place the desktop does not tell.
  vc::spotify::DockRect rect = pageRect;
  if (slot && consoleWindow_) {
    if (std::optional<ScreenArea> s = consoleWindow_->ScreenAreaOf(*slot)) rect = {s->X, s->Y, s->Width, s->Height};
  }
  return said(*this, spotify_->DockWindow(rect), "Spotify Dock: ", "Spotify window docked into Companion slot");
}

VoidResult AppState::UndockSpotifyWindow() {
  if (refused()) return fail(kErrShuttingDown);
  if (!spotify_) return {};
  if (auto r = spotify_->UndockWindow(); !r) return r;
  setStatus("Spotify window undocked");
  return {};
}

void AppState::ParkSpotifyWindow() {
  if (refused() || !spotify_) return;
  spotify_->ParkWindow();
}

VoidResult AppState::FloatSpotifyWindow(bool on) {
  if (refused()) return fail(kErrShuttingDown);
  if (!spotify_) return fail(kNoController);
  return said(*this, spotify_->FloatSpotify(on), "Float Spotify: ",
              on ? "Spotify floating Always-on-Top (click Float Spotify again to minimize)"
                 : "Spotify unpinned & minimized");
}

VoidResult AppState::SpotifyPrevious() {
  if (refused()) return fail(kErrShuttingDown);
  if (!spotify_) return {};
  return said(*this, spotify_->Previous(), "Spotify: ", "Spotify: Previous track");
}

bool AppState::SpotifyToggleDuck() {
  if (refused() || !spotify_) return false;
  const bool ducked = spotify_->ToggleDuck();
  setStatus(ducked ? "Spotify ducked to 15% (Announcement Mode)" : "Spotify restored to 100% volume");
  return ducked;
}

VoidResult AppState::LaunchSpotifyCompact() {
  if (refused()) return fail(kErrShuttingDown);
  if (!spotify_) return fail(kNoController);
  return said(*this, spotify_->LaunchCompact(false), "Launch Spotify: ",
              "Launched Spotify Desktop in compact mode (0.80x scale)");
}

void AppState::RefreshSpotifyStatus() {
  if (refused() || !spotify_) return;
  spotify_->RefreshEnvironment();
}

void AppState::SetSpotifyAutoLaunch(bool on) {
  if (refused()) return;
  changeSettings([&] { data_.Settings.SpotifyAutoLaunch = on; });
  if (spotify_) spotify_->SetAutoLaunch(on);
  setStatus(on ? "Spotify background auto-launch enabled" : "Spotify background auto-launch disabled");
}

Result<vc::spotify::VaultCredentials> AppState::LoadSpotifyVault() {
  if (!spotify_) return vc::spotify::VaultCredentials{};
  return spotify_->LoadVault();
}

VoidResult AppState::SaveSpotifyVault(const vc::spotify::VaultCredentials& credentials) {
  if (refused()) return fail(kErrShuttingDown);
  if (!spotify_) return fail(kNoController);
  return said(*this, spotify_->SaveVault(credentials), "Vault save error: ",
              "Saved Spotify reminder credentials locally (encrypted)");
}

}  // namespace vc::app
