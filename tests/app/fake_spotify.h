/*
 * Stands in for SpotifyEngine with no Spotify behind it: most overrides write what they were asked
 * into one list of strings, which a test searches with has() or measures with count(). Calls that
 * can fail look up failures, filled by the test beforehand, and return the error stored there.
 * status() and the two state queries answer from plain flags and are not logged.
 */
#pragma once
// A recording Spotify controller for the core's tests.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/engines.h"

namespace vc::app::testing {

class FakeSpotify final : public SpotifyEngine {
 public:
  bool playing = false, running = true, installed = true, ducked = false;
  std::map<std::string, Error> failures;  // call name -> the error it returns
  vc::spotify::VaultCredentials vault;
  std::vector<std::string> calls;
  // Guards calls alone. It is not recursive, so a test that holds it must not call log(), has() or
  // count().
  std::mutex mu;

  void log(std::string c) {
    std::lock_guard lk(mu);
    calls.push_back(std::move(c));
  }
  bool has(const std::string& c) {
    std::lock_guard lk(mu);
    return std::find(calls.begin(), calls.end(), c) != calls.end();
  }
  size_t count() {
    std::lock_guard lk(mu);
    return calls.size();
  }
  // Logs first, so a call that fails still shows in calls. One string is both log entry and
  // failures key: to make a dock at 10,20 sized 300x200 fail, the key must be "Dock 10,20
  // 300x200".
  VoidResult result(const std::string& name) {
    log(name);
    auto it = failures.find(name);
    if (it != failures.end()) return std::unexpected(it->second);
    return {};
  }

  bool IsPlaying() override { return playing; }
  bool IsRunning() override { return running; }
  VoidResult Pause() override {
    // Cleared before the failure lookup, so playing is false even when Pause returns an error.
    playing = false;
    return result("Pause");
  }
  VoidResult PlayPause() override { return result("PlayPause"); }
  VoidResult Next() override { return result("Next"); }
  void FadeOutAndPause(double) override { log("FadeOutAndPause"); }
  void SetActivePlaylist(const std::string& uri, const std::string& label) override {
    log("SetActivePlaylist " + uri + " " + label);
  }
  void SetPolling(bool on) override { log(on ? "Polling on" : "Polling off"); }
  void ParkWindow() override { log("Park"); }
  VoidResult OpenPlaylist(const std::string& uri, const std::string& label, bool play) override {
    log("OpenPlaylist " + uri + " " + label + (play ? " play" : " cue"));
    // Looked up by the bare name, not through result(), because the logged text also carries the
    // uri, label and mode.
    auto it = failures.find("OpenPlaylist");
    if (it != failures.end()) return std::unexpected(it->second);
    return {};
  }
  void Close() override { log("Close"); }
  vc::spotify::Status status() override {
    vc::spotify::Status s;
    s.Installed = installed;
    s.Running = running;
    s.IsPlaying = playing;
    s.IsDucked = ducked;
    return s;
  }
  VoidResult Previous() override { return result("Previous"); }
  VoidResult DockWindow(const vc::spotify::DockRect& r) override {
    return result("Dock " + std::to_string(r.X) + "," + std::to_string(r.Y) + " " + std::to_string(r.Width) + "x" +
                  std::to_string(r.Height));
  }
  VoidResult UndockWindow() override { return result("Undock"); }
  VoidResult FloatSpotify(bool on) override { return result(on ? "Float on" : "Float off"); }
  bool ToggleDuck() override {
    log("ToggleDuck");
    ducked = !ducked;
    return ducked;
  }
  VoidResult LaunchCompact(bool minimized) override { return result(minimized ? "Launch minimised" : "Launch"); }
  void RefreshEnvironment() override { log("Refresh"); }
  void SetAutoLaunch(bool on) override { log(on ? "AutoLaunch on" : "AutoLaunch off"); }
  VoidResult SaveVault(const vc::spotify::VaultCredentials& v) override {
    // A failed save leaves the previous vault in place for LoadVault.
    if (auto r = result("SaveVault"); !r) return r;
    vault = v;
    return {};
  }
  Result<vc::spotify::VaultCredentials> LoadVault() override {
    if (auto r = result("LoadVault"); !r) return std::unexpected(r.error());
    return vault;
  }
};

}  // namespace vc::app::testing
