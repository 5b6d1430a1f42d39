// Vowcaster: start-up and shut-down only.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>

#include "app/app_state.h"
#include "app/lighting_adapter.h"
#include "app/player_adapter.h"
#include "audio/output.h"
#include "audio/player.h"
#include "boothtv/screen.h"
#include "common/clock.h"
#include "common/launcher.h"
#include "common/paths.h"
#include "common/secret_store.h"
#include "common/task_group.h"
#include "dmx/controller.h"

namespace {

// Interrupt and terminate are taken by sigwait on the start-up thread; every thread started later
// inherits the blocked mask, so no other thread is interrupted by them.
sigset_t blockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return set;
}

int run() {
  const sigset_t stopSignals = blockStopSignals();

  vc::Paths paths = vc::Paths::fromEnvironment();
  vc::Clock& clock = vc::SystemClock::instance();
  vc::SpawnLauncher launcher;
  vc::LibsecretStore secrets;

  // The engines, in their start-up order: player, (Spotify controller), (Booth TV screen),
  // lighting controller.
  std::unique_ptr<vc::audio::AudioOutputFactory> output = vc::audio::MakeAlsaOutputFactory();
  vc::TaskGroup playerTasks;
  vc::FifoWorker trackEvents;
  vc::audio::Player player(*output, playerTasks, trackEvents);
  vc::app::PlayerAdapter playerFace(player);
  // Until the display's own monitor source is wired in with the Booth TV window, no monitors.
  vc::boothtv::NoMonitors monitors;
  std::unique_ptr<vc::boothtv::Screen> boothTV = vc::boothtv::NewScreen(clock, monitors);
  vc::dmx::Controller lights(clock);
  vc::app::LightingAdapter lightsFace(lights);
  vc::TaskGroup appTasks;

  // 1. The application state; it installs its callbacks in the engines.
  vc::app::AppState state(vc::app::AppDeps{
      .player = playerFace,
      .lights = lightsFace,
      .spotify = nullptr,  // the Spotify controller is wired in here once it exists
      .clock = clock,
      .launcher = launcher,
      .dialogs = nullptr,  // the native pickers are wired in with the main window
      .tasks = appTasks,
      .paths = paths,
      .probe = {},
      .writeProject = [&clock](const vc::app::WeddingProject& p, uint64_t sequence) {
        return vc::app::writeWeddingProjectFile(p, sequence, clock);
      },
      .writeSettings = &vc::app::saveAppSettings,
      .secrets = &secrets,
      .boothTV = boothTV.get(),
  });

  // 2. Restoring the saved settings and reopening the last project.
  state.LoadSavedSession();

  // 3. The lighting render loop.
  lightsFace.Start();

  // 4-7. The control server is started here (exit code 1 with "Failed to start UI server: %v" when
  // it cannot), and its address stored in the state.

  // Run-once clean-up: the window's on-close callback and the end of main both come through here.
  std::once_flag cleanUpOnce;
  auto cleanUp = [&] {
    std::call_once(cleanUpOnce, [&] {
      state.Shutdown();
      // The control server closes here, after the player.
    });
  };

  // 8. The main window runs its loop here; until it exists the console waits for an interrupt or
  // terminate signal, which ends it as closing the window would.
  int signal = 0;
  sigwait(&stopSignals, &signal);

  // 9. Clean up and leave with code 0.
  cleanUp();
  trackEvents.close();
  playerTasks.join();
  appTasks.join();
  return 0;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vowcaster: %s\n", e.what());
    return 1;
  }
}
