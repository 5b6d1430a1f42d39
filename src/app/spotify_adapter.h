/*
 * Forwards the engine interface to one Spotify controller, which does the work and holds the
 * state. Most methods are a single call; ApplyAutoLaunch alone combines several, and some drop a
 * result that the interface has no place for.
 */
#pragma once
// The real Spotify controller behind the core's SpotifyEngine face.
#include "app/engines.h"

namespace vc::app {

class SpotifyAdapter final : public SpotifyEngine {
 public:
  explicit SpotifyAdapter(vc::spotify::Controller& c) : c_(c) {}
  // Each call asks for the status anew, so this and IsRunning may describe different moments; take
  // status() once when fields must agree.
  bool IsPlaying() override { return c_.status().IsPlaying; }
  bool IsRunning() override { return c_.status().Running; }
  VoidResult Pause() override { return c_.Pause(); }
  VoidResult PlayPause() override { return c_.PlayPause(); }
  VoidResult Next() override { return c_.Next(); }
  void FadeOutAndPause(double seconds) override { c_.FadeOutAndPause(seconds); }
  void SetActivePlaylist(const std::string& uri, const std::string& label) override { c_.SetActivePlaylist(uri, label); }
  void SetPolling(bool on) override { c_.SetPollingActive(on); }
  void ParkWindow() override { c_.ParkWindow(); }
  VoidResult OpenPlaylist(const std::string& uri, const std::string& label, bool play) override {
    return c_.OpenPlaylist(uri, label, play);
  }
  void Close() override { c_.Close(); }
  // Turning the setting off only stores it and leaves a running Spotify alone. Turning it on also
  // refreshes the environment and starts Spotify, minimized, if it is installed but not running. A
  // failed launch is not reported.
  void ApplyAutoLaunch(bool on) override {
    c_.SetAutoLaunch(on);
    if (!on) return;
    const vc::spotify::Status s = c_.RefreshEnvironment();
    if (s.Installed && !s.Running) (void)c_.LaunchCompact(true);
  }
  vc::spotify::Status status() override { return c_.status(); }
  VoidResult Previous() override { return c_.Previous(); }
  VoidResult DockWindow(const vc::spotify::DockRect& r) override { return c_.DockWindow(r); }
  VoidResult UndockWindow() override { return c_.UndockWindow(); }
  VoidResult FloatSpotify(bool on) override { return c_.FloatSpotify(on); }
  bool ToggleDuck() override { return c_.ToggleDuck(); }
  VoidResult LaunchCompact(bool minimized) override { return c_.LaunchCompact(minimized); }
  void RefreshEnvironment() override { (void)c_.RefreshEnvironment(); }
  // Passes on the setting alone, without the refresh and launch of ApplyAutoLaunch.
  void SetAutoLaunch(bool on) override { c_.SetAutoLaunch(on); }
  VoidResult SaveVault(const vc::spotify::VaultCredentials& v) override { return c_.SaveVault(v); }
  Result<vc::spotify::VaultCredentials> LoadVault() override { return c_.LoadVault(); }

 private:
  // Not owned: the controller must outlive this adapter.
  vc::spotify::Controller& c_;
};

}  // namespace vc::app
