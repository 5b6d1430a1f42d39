// Vowcaster: start-up and shut-down only.
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "app/app_state.h"
#include "app/lighting_adapter.h"
#include "app/player_adapter.h"
#include "app/spotify_adapter.h"
#include "audio/output.h"
#include "audio/player.h"
#include "boothtv/floral.h"
#include "boothtv/screen.h"
#include "common/clock.h"
#include "common/launcher.h"
#include "common/paths.h"
#include "common/process_limits.h"
#include "common/secret_store.h"
#include "common/task_group.h"
#include "dmx/controller.h"
#include "embedded/webroot.h"
#include "server/app_actions.h"
#include "spotify/controller.h"
#include "spotify/linux_platform.h"
#include "spotify/vault.h"
#include "server/server.h"
#include "ui/gtk_dialogs.h"
#include "ui/gtk_ui.h"
#include "ui/main_window.h"
#include "ui/tv_window.h"

namespace {

int run() {
  vc::raiseOpenFileLimit();  // one descriptor per open local connection
  vc::spotify::PrepareDesktopThreads();

  vc::Paths paths = vc::Paths::fromEnvironment();
  vc::Clock& clock = vc::SystemClock::instance();
  vc::SpawnLauncher launcher;
  vc::LibsecretStore secrets;

  // The engines, in their start-up order: player, Spotify controller, (Booth TV screen), lighting
  // controller.
  std::unique_ptr<vc::audio::AudioOutputFactory> output = vc::audio::MakeDesktopOutputFactory();
  vc::TaskGroup playerTasks;
  vc::FifoWorker trackEvents;
  vc::audio::Player player(*output, playerTasks, trackEvents);
  vc::app::PlayerAdapter playerFace(player);
  // GTK is opened before anything may ask for a picker, a monitor list or a window; without a
  // display the console runs in the default browser and the pickers and the Booth TV window say so.
  vc::ui::InitGtk();
  vc::ui::GtkDialogs dialogs;
  vc::spotify::LinuxPlatformOptions spotifyOptions;
  spotifyOptions.launcher = &launcher;
  std::unique_ptr<vc::spotify::Platform> spotifyDesktop = vc::spotify::NewLinuxPlatform(std::move(spotifyOptions));
  const std::filesystem::path vaultPath = vc::spotify::defaultVaultPath(paths);
  vc::spotify::Vault vault(secrets, vc::hostName(), vaultPath);
  vc::spotify::RealSleeper spotifySleeper;
  vc::spotify::Controller spotify(vc::spotify::ControllerDeps{
      .platform = *spotifyDesktop, .clock = clock, .sleeper = spotifySleeper, .vault = &vault, .vaultPath = vaultPath});
  vc::app::SpotifyAdapter spotifyFace(spotify);
  vc::ui::GtkMainWindowHost consoleWindow;
  vc::ui::DisplayMonitors monitors;
  vc::ui::GtkTVWindows tvWindows;
  std::unique_ptr<vc::boothtv::Screen> boothTV = vc::boothtv::NewScreen(clock, monitors, &tvWindows);
  vc::dmx::Controller lights(clock);
  vc::app::LightingAdapter lightsFace(lights);
  vc::TaskGroup appTasks;
  vc::app::ElevenLabsClient textToSpeech(std::string(vc::app::kElevenLabsBaseURL));

  // 1. The application state; it installs its callbacks in the engines.
  vc::app::AppState state(vc::app::AppDeps{
      .player = playerFace,
      .lights = lightsFace,
      .spotify = &spotifyFace,
      .clock = clock,
      .launcher = launcher,
      .dialogs = &dialogs,
      .tasks = appTasks,
      .paths = paths,
      .probe = {},
      .writeProject = [&clock](const vc::app::WeddingProject& p, uint64_t sequence) {
        return vc::app::writeWeddingProjectFile(p, sequence, clock);
      },
      .writeSettings = &vc::app::saveAppSettings,
      .secrets = &secrets,
      .boothTV = boothTV.get(),
      .tts = &textToSpeech,
      .assets = &vc::embedded::webroot(),
      .consoleWindow = &consoleWindow,
  });

  // 2. Restoring the saved settings and reopening the last project.
  state.LoadSavedSession();

  // 3. The lighting render loop.
  lightsFace.Start();

  // 4. The holder of the started server, reached by the exit request.
  auto serverSlot = std::make_shared<std::atomic<vc::server::Server*>>(nullptr);

  // 5. The callback record.
  vc::server::Actions actions = vc::server::BindActions(state, serverSlot);

  // 6. The control server.
  vc::server::ServerOptions options;
  options.files = vc::embedded::webroot();
  // The server's floral background cache, drawing on the embedded blank template.
  const vc::EmbeddedFile* blank = options.files.find("assets/petalgrace_blank.png");
  vc::boothtv::FloralBackground floral(blank ? blank->data : std::span<const unsigned char>{});
  options.floralBackground = [&floral](const std::string& primary, const std::string& secondary, bool original) {
    return floral.RenderPNG(primary, secondary, original);
  };
  options.launcher = &launcher;
  options.tempDir = paths.tempDir;
  options.uploadFolder = [&state] { return state.DropTargetFolder(); };
  auto started = vc::server::StartServer(actions, std::move(options));
  if (!started) {
    std::fprintf(stderr, "Failed to start UI server: %s\n", started.error().message().c_str());
    // The engines are running: stop them in order so no queued event or standby load outlives
    // the objects it calls into.
    state.Shutdown();
    trackEvents.close();
    playerTasks.join();
    appTasks.join();
    return 1;
  }
  std::unique_ptr<vc::server::Server> server = std::move(*started);
  serverSlot->store(server.get());

  // 7. The console's address.
  state.withLock([&](vc::app::AppData& d) { d.ServerURL = server->URL(); });

  // Run-once clean-up: the window's on-close callback and the end of main both come through here.
  std::once_flag cleanUpOnce;
  auto cleanUp = [&] {
    std::call_once(cleanUpOnce, [&] {
      state.Shutdown();
      server->Close();
    });
  };

  // 8. The main window, or the default browser without a display; returns when the console is over.
  vc::ui::RunMainWindow({
      .title = vc::app::AppState::WindowTitle(),
      .url = server->URL(),
      .waitForShutdown = [&](std::chrono::steady_clock::duration d) { return server->ShutdownChan().waitFor(d); },
      .onClose = cleanUp,
      .launcher = &launcher,
      .onLoaded = {},
  });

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
