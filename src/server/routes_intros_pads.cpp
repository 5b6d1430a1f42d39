// Routes of the sound-effect pads, the introduction list, voice generation and the MC run.
#include "common/json_writer.h"
#include "server/route_kit.h"

namespace vc::server::routes {

namespace {

struct SlotReq { int64_t slot = 0; };
struct SlotsReq { std::vector<SFXSlotConfig> slots; };
struct ItemsReq { std::vector<IntroItem> items; };
struct VoiceConfigReq { std::string apiKey, voiceId, voiceName; };
struct DbReq { int64_t db = 0; };
struct ApiKeyReq { std::string apiKey; };
// Has the members of VoiceConfigReq without the name, but with both optional, as a test may be
// asked for without sending either.
struct TestVoiceReq { std::string apiKey, voiceId; };
struct GenerateReq { std::string id, script; };
struct IdReq { std::string id; };

VoidResult readJson(const json::Json& j, SlotReq& r) { return readFields(j, member("slot", r.slot)); }
VoidResult readJson(const json::Json& j, SlotsReq& r) {
  // A null body that passes expectObject ends here as decoded, with the list empty, so
  // readRecordList is not asked to find a member in it.
  if (auto d = expectObject(j); !d || j.is_null()) return d;
  return readRecordList(j, "slots", r.slots);
}
VoidResult readJson(const json::Json& j, ItemsReq& r) {
  // Same early return as for SlotsReq: null counts as decoded and leaves items empty.
  if (auto d = expectObject(j); !d || j.is_null()) return d;
  return readRecordList(j, "items", r.items);
}
VoidResult readJson(const json::Json& j, VoiceConfigReq& r) {
  // A blank key keeps the stored one, and so does a key left out.
  return readFields(j, optionalMember("apiKey", r.apiKey), member("voiceId", r.voiceId),
                    member("voiceName", r.voiceName));
}
VoidResult readJson(const json::Json& j, DbReq& r) { return readFields(j, member("db", r.db)); }
// The key must stay optional: the voices route ignores an unreadable body and goes on with an
// empty object, which a required member would turn down.
VoidResult readJson(const json::Json& j, ApiKeyReq& r) { return readFields(j, optionalMember("apiKey", r.apiKey)); }
VoidResult readJson(const json::Json& j, TestVoiceReq& r) {
  return readFields(j, optionalMember("apiKey", r.apiKey), optionalMember("voiceId", r.voiceId));
}
// A blank script keeps the row's stored one.
VoidResult readJson(const json::Json& j, GenerateReq& r) {
  return readFields(j, member("id", r.id), optionalMember("script", r.script));
}
VoidResult readJson(const json::Json& j, IdReq& r) { return readFields(j, member("id", r.id)); }

// Builds the small reply of the stop route; slot 3 gives {"ok":true,"slot":3}. The writer is given
// up by the move, so nothing may be written to it after str().
std::string okSlot(int64_t slot) {
  JsonWriter w;
  w.beginObject().field("ok", true).field("slot", slot).endObject();
  return std::move(w).str();
}

}  // namespace

// None of these rows is Required, so a server without pads or introductions can start. Rows with
// the Custom rule test the entry inside their lambda; the others call it directly and rely on Skip
// or Fail to deal with an empty one beforehand.
void addIntroAndPadRoutes(RouteList& t) {
  // Introduction clips.
  add(t, {.method = "GET", .path = "/api/intros/audio", .whenEmpty = W::Fail, .emptyStatus = 404,
          .emptyMessage = "404 page not found", .reply = Reply::Handler, .special = Special::IntroAudio},
      calls<&Actions::IntroAudioFilePath>());
  // Pads, introductions, voices and the MC run.
  add(t, {.method = "POST", .path = "/api/sfx/trigger", .body = S, .badBody = "invalid sfx trigger request",
          .whenEmpty = W::Custom, .reply = Reply::Object},
      with<&Actions::TriggerSFX, SlotReq>([](const auto& entry, const SlotReq& r) {
        // Stays 0 when there is no entry, since the Custom rule still answers with success: slot 3
        // then gives {"durationMs":0,"ok":true,"slot":3}.
        int64_t ms = 0;
        if (entry) {
          auto res = entry(r.slot);
          // Leaves before the reply is written, so a failed trigger never answers with ok true.
          if (!res) return failed(res.error());
          ms = *res;
        }
        JsonWriter w;
        w.beginObject().field("durationMs", ms).field("ok", true).field("slot", r.slot).endObject();
        return objectReply(std::move(w).str());
      }));
  add(t, {.method = "POST", .path = "/api/sfx/stop", .body = S, .badBody = "invalid sfx stop request",
          .whenEmpty = W::Custom, .reply = Reply::Object},
      with<&Actions::StopSFX, SlotReq>([](const auto& entry, const SlotReq& r) {
        // The test is needed because the Custom rule lets the lambda run with an empty entry, and
        // calling that would throw. The reply is the same with or without an entry and repeats the
        // requested slot.
        if (entry) entry(r.slot);
        return objectReply(okSlot(r.slot));
      }));
  add(t, {.method = "POST", .path = "/api/sfx/config", .body = S, .badBody = "invalid sfx config request"},
      with<&Actions::UpdateSFXSlots, SlotsReq>(
          [](const auto& entry, const SlotsReq& r) { return check(entry(r.slots)); }));
  add(t, {.method = "POST", .path = "/api/sfx/browse", .body = S, .badBody = "invalid sfx browse request"},
      with<&Actions::BrowseSFXFile, SlotReq>([](const auto& entry, const SlotReq& r) {
        // Takes just success or the error from the result. Whatever it holds on success is not
        // sent, because this row answers with the console state.
        auto res = entry(r.slot);
        return res ? ok() : failed(res.error());
      }));
  add(t, {.method = "POST", .path = "/api/sfx/reset"}, bodiless<&Actions::ResetSFXDefaults>(reportError));
  // Needs its own limit because the body holds the whole list with its scripts. With the default
  // of 1 << 20, which is 1048576 bytes, a longer list would be refused with 413 before decoding.
  add(t, {.method = "POST", .path = "/api/intros/save", .body = S, .badBody = "invalid introductions payload",
          .bodyLimit = kIntroListBodyLimit},
      with<&Actions::UpdateIntros, ItemsReq>(
          [](const auto& entry, const ItemsReq& r) { return check(entry(r.items)); }));
  add(t, {.method = "POST", .path = "/api/intros/voice-config", .body = S, .badBody = "invalid voice config request"},
      with<&Actions::UpdateIntroVoiceConfig, VoiceConfigReq>([](const auto& entry, const VoiceConfigReq& r) {
        // Three strings in a row: a changed order would compile and store the values under the
        // wrong names. An empty apiKey is passed on as it is, and the entry is what keeps the
        // stored key.
        return check(entry(r.apiKey, r.voiceId, r.voiceName));
      }));
  // The cooldown is handed over without a range test, and the answer is ok in either case.
  // IntSecondsReq is declared in route_kit.h.
  add(t, {.method = "POST", .path = "/api/intros/cooldown", .body = S, .badBody = "invalid cooldown request"},
      with<&Actions::SetIntroCooldown, IntSecondsReq>(
          [](const auto& entry, const IntSecondsReq& r) { entry(r.seconds); return ok(); }));
  add(t, {.method = "POST", .path = "/api/intros/boost", .body = S, .badBody = "invalid intro boost request"},
      with<&Actions::SetIntroBoostDB, DbReq>([](const auto& entry, const DbReq& r) { entry(r.db); return ok(); }));
  // A request without a key is allowed and reaches the entry as an empty string. With no entry the
  // route answers 500 with the fixed message, so the lambda can use the entry untested.
  add(t, {.method = "POST", .path = "/api/intros/voices", .body = I, .whenEmpty = W::Fail, .emptyStatus = 500,
          .emptyMessage = "voice fetch unavailable", .reply = Reply::Object},
      with<&Actions::FetchElevenLabsVoices, ApiKeyReq>([](const auto& entry, const ApiKeyReq& r) {
        auto res = entry(r.apiKey);
        if (!res) return failed(res.error());
        JsonWriter w;
        // The array is opened before the loop, so an empty result still gives {"voices":[]} and a
        // client can rely on the member being there.
        w.beginObject().key("voices").beginArray();
        for (const auto& v : *res) writeJson(w, v);
        w.endArray().endObject();
        return objectReply(std::move(w).str());
      }));
  // A request without a body tests with an empty key and voice id, leaving the entry to choose or
  // to return an error.
  add(t, {.method = "POST", .path = "/api/intros/test-voice", .body = I},
      with<&Actions::TestElevenLabsVoice, TestVoiceReq>(
          [](const auto& entry, const TestVoiceReq& r) { return check(entry(r.apiKey, r.voiceId)); }));
  // The id is required while the script is not: a body with just an id is accepted and gives the
  // entry an empty script.
  add(t, {.method = "POST", .path = "/api/intros/generate", .body = S, .badBody = "invalid generate request"},
      with<&Actions::GenerateIntroVoice, GenerateReq>(
          [](const auto& entry, const GenerateReq& r) { return check(entry(r.id, r.script)); }));
  add(t, {.method = "POST", .path = "/api/intros/generate-all"},
      bodiless<&Actions::GenerateAllIntroVoices>(reportError));
  add(t, {.method = "POST", .path = "/api/intros/attach", .body = S, .badBody = "invalid attach request"},
      with<&Actions::AttachIntroAudio, IdReq>([](const auto& entry, const IdReq& r) { return check(entry(r.id)); }));
  add(t, {.method = "POST", .path = "/api/intros/clear-audio", .body = S, .badBody = "invalid clear audio request"},
      with<&Actions::ClearIntroAudio, IdReq>([](const auto& entry, const IdReq& r) { return check(entry(r.id)); }));
  add(t, {.method = "POST", .path = "/api/intros/test-play", .body = S, .badBody = "invalid test play request"},
      with<&Actions::TestPlayIntro, IdReq>([](const auto& entry, const IdReq& r) { return check(entry(r.id)); }));
  add(t, {.method = "POST", .path = "/api/intros/mc/play"}, bodiless<&Actions::MCIntroPlay>(reportError));
  add(t, {.method = "POST", .path = "/api/intros/mc/trigger", .whenEmpty = W::Custom, .reply = Reply::Object},
      bodiless<&Actions::MCIntroTriggerNext>([](const auto& entry, const Actions& a) {
        // Stays false when the entry is empty, so the Custom rule then answers with the unchanged
        // state and wasFinal false.
        bool wasFinal = false;
        if (entry) {
          auto res = entry();
          // An error ends the call without a state in the reply; the client gets the error alone.
          if (!res) return failed(res.error());
          wasFinal = *res;
        }
        JsonWriter w;
        w.beginObject().key("state");
        // The snapshot is taken after the entry has run, so the state sent back is read after the
        // step. Taking it earlier would pair wasFinal with an outdated state.
        writeJson(w, a.Snapshot());
        w.field("wasFinal", wasFinal).endObject();
        return objectReply(std::move(w).str());
      }));
  // Stop, prev, next and reset pass ignoreResult, so unlike play they report no error and answer
  // with the state.
  add(t, {.method = "POST", .path = "/api/intros/mc/stop"}, bodiless<&Actions::MCIntroStop>(ignoreResult));
  add(t, {.method = "POST", .path = "/api/intros/mc/prev"}, bodiless<&Actions::MCIntroPrev>(ignoreResult));
  add(t, {.method = "POST", .path = "/api/intros/mc/next"}, bodiless<&Actions::MCIntroNext>(ignoreResult));
  add(t, {.method = "POST", .path = "/api/intros/mc/reset"}, bodiless<&Actions::MCIntroReset>(ignoreResult));
}

}  // namespace vc::server::routes
