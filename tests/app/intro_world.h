#pragma once
// The application core with the real player on a manual output, the real project and settings
// writers in a scratch folder, an in-memory secret store and the text-to-speech client talking to
// a loopback stand-in of the service. Voice requests answer a real MP3 unless a test scripts
// otherwise; a test hook may run while a speak request is held open.
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "app/fakes.h"
#include "app/player_adapter.h"
#include "app/project_file.h"
#include "app/settings_file.h"
#include "app/tts_standin.h"
#include "app/wav_fixture.h"
#include "audio/output_manual.h"
#include "audio/player.h"

namespace vc::app::testing {

struct IntroWorld {
  ScratchDir dir;
  Paths paths = Paths::under(dir.path());
  vc::audio::ManualOutputFactory out;
  TaskGroup playerTasks;
  FifoWorker events;
  vc::audio::Player player{out, playerTasks, events};
  PlayerAdapter adapter{player};
  FakeLights lights;
  FakeLauncher launcher;
  ManualClock clock;
  TaskGroup appTasks;
  MemorySecretStore secrets;
  FakeDialogs picker;
  std::string mp3 = toneMp3Bytes(dir.path(), 0.5);

  std::mutex mu;
  std::deque<CannedReply> scripted;                 // speak replies to give before the default
  std::function<void(const RecordedRequest&)> onSpeak;  // runs while a speak request is held
  TTSStandIn service{[this](const RecordedRequest& r) { return answer(r); }};
  ElevenLabsClient client{service.baseURL()};
  std::unique_ptr<AppState> state;

  IntroWorld() {
    AppDeps deps{adapter, lights, nullptr, clock, launcher, &picker, appTasks, paths, {}, {}, {}};
    deps.writeProject = [this](const WeddingProject& p, uint64_t seq) { return writeWeddingProjectFile(p, seq, clock); };
    deps.writeSettings = &saveAppSettings;
    deps.secrets = &secrets;
    deps.tts = &client;
    state = std::make_unique<AppState>(std::move(deps));
    state->LoadSavedSession();
  }
  ~IntroWorld() {
    player.Close();
    events.drain();
    playerTasks.join();
    events.close();
    appTasks.join();
  }

  CannedReply answer(const RecordedRequest& r) {
    CannedReply reply;
    if (r.method == "GET") {
      reply.body = voiceListJson();
      return reply;
    }
    std::function<void(const RecordedRequest&)> hook;
    bool canned = false;
    {
      std::lock_guard lk(mu);
      hook = onSpeak;
      if (!scripted.empty()) {
        reply = scripted.front();
        scripted.pop_front();
        canned = true;
      }
    }
    if (hook) hook(r);
    if (!canned) reply.body = mp3;
    return reply;
  }
  void script(int status, std::string body) {
    CannedReply r;
    r.status = status;
    r.body = std::move(body);
    std::lock_guard lk(mu);
    scripted.push_back(std::move(r));
  }
  // The spoken texts of the speak requests so far.
  std::vector<std::string> spokenTexts() {
    std::vector<std::string> texts;
    for (const auto& r : service.requests()) {
      if (r.method != "POST") continue;
      auto j = json::parseDocument(r.body);
      texts.push_back(j ? (*j)["text"].get<std::string>() : "?");
    }
    return texts;
  }

  void configureVoice() { ASSERT_TRUE(state->UpdateIntroVoiceConfig("sk-test", "v-rachel", "Rachel")); }

  std::vector<IntroItem> rows() {
    return state->withLock([](AppData& d) { return d.Intros; });
  }
  IntroItem row(const std::string& id) {
    for (const auto& r : rows())
      if (r.ID == id) return r;
    return {};
  }
  // Edits rows through the console's route and returns the live list.
  void edit(const std::function<void(std::vector<IntroItem>&)>& change) {
    auto list = rows();
    change(list);
    ASSERT_TRUE(state->UpdateIntros(list));
  }
  std::string status() {
    return state->withLock([](AppData& d) { return d.StatusMessage; });
  }
  std::string introDir() { return state->introductionsDir().value().string(); }

  // Plays the mixer for `seconds` and lets the clip callbacks run.
  void pump(double seconds) {
    auto frames = static_cast<size_t>(seconds * 44100);
    while (frames > 0) {
      const size_t n = std::min<size_t>(frames, 2646);
      out.Pump(n);
      frames -= n;
      settle();
    }
  }
  void settle() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (playerTasks.running() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
};

}  // namespace vc::app::testing
