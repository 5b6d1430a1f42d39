#pragma once
// The application core over the real player world, with the real project and settings writers in
// the scratch folder, an in-memory secret store and the text-to-speech client talking to a
// loopback stand-in of the service. Voice requests answer a real MP3 unless a test scripts
// otherwise; a test hook may run while a speak request is held open.
#include <deque>
#include <functional>
#include <mutex>
#include <source_location>

#include "app/project_file.h"
#include "app/real_player_world.h"
#include "app/settings_file.h"
#include "app/tts_standin.h"

namespace vc::app::testing {

struct IntroWorld : RealPlayerWorld {
  Paths paths = Paths::under(dir.path());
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
    AppDeps d = deps();
    d.dialogs = &picker;
    d.paths = paths;
    d.writeProject = [this](const WeddingProject& p, uint64_t seq) { return writeWeddingProjectFile(p, seq, clock); };
    d.writeSettings = &saveAppSettings;
    d.secrets = &secrets;
    d.tts = &client;
    state = std::make_unique<AppState>(std::move(d));
    state->LoadSavedSession();
  }
  ~IntroWorld() { stop(); }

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
  void pump(double seconds, std::source_location at = std::source_location::current()) {
    pumpBuffers(seconds, [this, at] { settle(at); });
  }
  void settle(std::source_location at = std::source_location::current()) { awaitPlayerTasks(at); }
};

}  // namespace vc::app::testing
