#pragma once
// An AppState over the fake player and the real lighting controller and Booth TV screen, with the
// real project and settings writers into a private scratch folder and an in-memory secret store.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/app_state.h"
#include "app/lighting_adapter.h"
#include "app/project_file.h"
#include "app/settings_file.h"
#include "boothtv/monitors.h"
#include "boothtv/screen.h"
#include "dmx/controller.h"
#include "fakes.h"

namespace vc::app::testing {

class WorldDir {
 public:
  WorldDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vc-world-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~WorldDir() { std::filesystem::remove_all(path_); }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline std::string readFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream b;
  b << in.rdbuf();
  return b.str();
}

inline void writeFileText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct ProjectWorld {
  WorldDir dir;
  // home, config and temp folders below root (a second world over the same root is a restart)
  Paths paths;
  FakePlayer player;
  ManualClock clock;
  vc::dmx::Controller controller{clock};
  LightingAdapter lights{controller};
  vc::boothtv::NoMonitors monitors;
  vc::boothtv::Screen screen{clock, monitors};
  FakeLauncher launcher;
  MemorySecretStore secrets;
  TaskGroup tasks;
  std::unique_ptr<AppState> state;
  std::atomic<int> projectWrites{0}, settingsWrites{0};
  uint64_t fileLimit;  // the largest project or settings file the state lets its edits write

  explicit ProjectWorld(const std::string& root = "", uint64_t limit = kKeptFileLimit)
      : paths(Paths::under(root.empty() ? dir.str() : root)), fileLimit(limit) {
    rebuild();
  }
  ~ProjectWorld() { tasks.join(); }

  // A fresh state as after a restart (the engines keep their own state, as a new process's would
  // not; callers that model a restart build a new world over the same folder instead).
  void rebuild() {
    AppDeps deps{player, lights, nullptr, clock, launcher, nullptr, tasks, paths, {}, {}, {}};
    deps.writeProject = [this](const WeddingProject& p, uint64_t seq) {
      ++projectWrites;
      return writeWeddingProjectFile(p, seq, clock);
    };
    deps.writeSettings = [this](const std::string& path, const AppSettings& s, uint64_t seq) {
      ++settingsWrites;
      return saveAppSettings(path, s, seq);
    };
    deps.secrets = &secrets;
    deps.boothTV = &screen;
    deps.fileLimit = fileLimit;
    state = std::make_unique<AppState>(std::move(deps));
  }

  std::string status() {
    return state->withLock([](AppData& d) { return d.StatusMessage; });
  }
  AppSettings settings() {
    return state->withLock([](AppData& d) { return d.Settings; });
  }
  std::shared_ptr<WeddingProject> project() {
    return state->withLock([](AppData& d) { return d.Project; });
  }
  std::string settingsPath() const { return paths.configDir.string() + "/Vowcaster/settings.json"; }
  std::string base() const { return paths.home.string() + "/Music/Vowcaster"; }
};

}  // namespace vc::app::testing
