// Voices for the introductions on the real core and the real player, against the stand-in
// service: the voice settings, one row, a batch with current and stale rows, a failure in the
// middle, edits made while a clip is spoken, unplayable replies, clip files and their folder, one
// batch at a time, attached files and test plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <vector>

#include "app/intro_world.h"
#include "common/path_clean.h"

namespace vc::app {
namespace {

namespace fs = std::filesystem;
using testing::IntroWorld;

// Reads in binary so the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error, so a check that something is absent needs another one that the file has
// content.
std::string fileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line runs.
void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Gives each test its own world with a project for "Anna & Ben" and a configured voice. Tests
// compare the live rows, through w.row(), with the rows in the project file, through onDiskRow().
class IntroVoices : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes the test framework skip the test body, so a missing encoder shows
    // up as this message and not as a string of odd failures.
    ASSERT_GT(w.mp3.size(), kMinSpeechBytes) << "lame is needed";
    ASSERT_TRUE(w.state->CreateWeddingProject("Anna & Ben"));
    w.configureVoice();
  }
  // The project as written to disk.
  WeddingProject onDisk() {
    // Only the project pointer is fetched under the state lock; the file is read after the lock is
    // released.
    auto p = w.state->withLock([](AppData& d) { return d.Project; });
    auto r = readWeddingProjectFile(p->ProjectFile);
    EXPECT_TRUE(r) << r.error().message();
    // The check above has already failed the test; the empty project just lets the caller finish.
    return r ? *r : WeddingProject{};
  }
  IntroItem onDiskRow(const std::string& id) {
    // value_or returns a vector of its own, which the loop keeps alive after the temporary project
    // is gone. A file without a list counts as having no rows.
    for (const auto& r : onDisk().Introductions.value_or(std::vector<IntroItem>{}))
      if (r.ID == id) return r;
    // An unknown id gives a blank row, so a comparison with a real path or script fails.
    return {};
  }
  IntroWorld w;
};

TEST_F(IntroVoices, VoiceSettingsKeepTheKeyOutOfTheSettingsFile) {
  const std::string settingsPath = (w.paths.productConfigDir() / "settings.json").string();
  const std::string settings = fileText(settingsPath);
  // Finding the voice id shows that the file was written and read; without that, the next check
  // would pass on an empty string too.
  EXPECT_NE(settings.find("\"elevenLabsVoiceId\": \"v-rachel\""), std::string::npos) << settings;
  EXPECT_EQ(settings.find("sk-test"), std::string::npos);
  // The inner value_or covers a store that failed and the outer one a key that is not there; both
  // end as an empty string and fail the comparison.
  EXPECT_EQ(w.secrets.get(kTextToSpeechKeySecret).value_or(std::nullopt).value_or(""), "sk-test");
  EXPECT_EQ(w.status(), "Saved ElevenLabs AI Voice settings");

  // A blank key keeps the stored one; the voice list then goes out with it.
  ASSERT_TRUE(w.state->UpdateIntroVoiceConfig("  ", "v-own", "Mine"));
  auto voices = w.state->FetchElevenLabsVoices("");
  ASSERT_TRUE(voices) << voices.error().message();
  EXPECT_EQ(voices->size(), 2u);
  const auto reqs = w.service.requests();
  // Exactly one request: saving the voice settings, done twice by now, does not contact the
  // service.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].header("xi-api-key"), std::vector<std::string>{"sk-test"});
  // A key given with the request is used and not stored.
  ASSERT_TRUE(w.state->FetchElevenLabsVoices(" sk-other "));
  // The blanks around the given key are stripped before it goes into the header.
  EXPECT_EQ(w.service.requests().back().header("xi-api-key"), std::vector<std::string>{"sk-other"});
  EXPECT_TRUE(w.state->withLock([](AppData& d) { return d.Settings.ElevenLabsAPIKey == "sk-test"; }));
}

TEST_F(IntroVoices, WithoutAKeyNothingIsAsked) {
  // A second world, because the fixture's own already has a key. The blank passed below counts as
  // no key, and the refusal has to come before any request is sent.
  IntroWorld fresh;
  EXPECT_EQ(fresh.state->FetchElevenLabsVoices(" ").error().message(), "enter your ElevenLabs API key first");
  EXPECT_EQ(fresh.state->GenerateAllIntroVoices().error().message(), "enter your ElevenLabs API key first");
  EXPECT_TRUE(fresh.service.requests().empty());
}

// Voices the same row three times: first from its own script, then with a text passed in, then
// after a change of name. The clip's file name is built from place, role and names, so only the
// last run moves the clip to another file.
TEST_F(IntroVoices, OneRowIsVoicedSavedAndReplacedWhenItsNameChanges) {
  ASSERT_TRUE(w.state->GenerateIntroVoice("grand_entrance", ""));
  // The place counts included rows: the grand entrance is last in the list but the only one
  // included, hence 01. In the file name "&" becomes "and", while the spoken text keeps it.
  const std::string first = w.introDir() + "/01_Introduction_Bride_and_Groom_Anna_and_Ben.mp3";
  IntroItem row = w.row("grand_entrance");
  EXPECT_EQ(row.AudioPath, first);
  EXPECT_EQ(row.AudioName, "01_Introduction_Bride_and_Groom_Anna_and_Ben.mp3");
  EXPECT_EQ(row.AudioSource, "ai");
  EXPECT_EQ(row.GeneratedScript, "For the very first time as husband and wife, please welcome Anna & Ben!");
  EXPECT_TRUE(row.AudioReady);
  EXPECT_FALSE(row.Modified);
  EXPECT_GT(row.AudioUpdatedAt, 0);
  EXPECT_EQ(fileText(first), w.mp3);
  EXPECT_EQ(w.status(), "Generated AI voice: 01_Introduction_Bride_and_Groom_Anna_and_Ben.mp3");
  EXPECT_EQ(onDiskRow("grand_entrance").AudioPath, first);
  // GeneratedScript must be the very text sent to the service, since the row is later judged stale
  // or current by it.
  EXPECT_EQ(w.spokenTexts(), std::vector<std::string>{row.GeneratedScript});
  w.state->withLock([](AppData& d) {
    EXPECT_FALSE(d.IntroVoice.IntroGenerating);
    EXPECT_EQ(d.IntroVoice.IntroGenProgress, "");
  });

  // The same name: written in place, nothing deleted.
  ASSERT_TRUE(w.state->GenerateIntroVoice("grand_entrance", "Here they are, Anna and Ben!"));
  row = w.row("grand_entrance");
  EXPECT_EQ(row.AudioPath, first);
  EXPECT_TRUE(row.ScriptEdited);
  EXPECT_EQ(row.GeneratedScript, "Here they are, Anna and Ben!");
  EXPECT_TRUE(fs::exists(first));

  // A new name: the new file is written and the replaced generated file goes.
  w.edit([](auto& rows) { rows.back().Name1 = "Anna & Ben Miller"; });
  ASSERT_TRUE(w.state->GenerateIntroVoice("grand_entrance", ""));
  row = w.row("grand_entrance");
  EXPECT_EQ(row.AudioName, "01_Introduction_Bride_and_Groom_Anna_and_Ben_Miller.mp3");
  EXPECT_TRUE(fs::exists(row.AudioPath));
  EXPECT_FALSE(fs::exists(first));
  // The new clip lies in the same folder as before; only its name differs.
  EXPECT_EQ(w.introDir(), pathDir(row.AudioPath));
}

// Runs three batches over two included rows: both clips missing, one text changed, nothing
// changed. The status line differs for each, and a skipped row costs no request.
TEST_F(IntroVoices, ABatchVoicesOnlyMissingAndModifiedRows) {
  w.edit([](auto& rows) {
    rows[0].Include = true;
    rows[0].Name1 = "Mary";
    rows[0].Name2 = "John";
    // A blank script is rewritten from the names, so the row has a text to speak.
    rows[0].Script = "";
  });
  ASSERT_TRUE(w.state->GenerateAllIntroVoices());
  EXPECT_EQ(w.status(), "Generated 2 offline AI voice introductions");
  EXPECT_EQ(w.row("parents_bride").AudioName, "01_Introduction_Parents_of_the_Bride_Mary_and_John.mp3");
  // The same row that is 01 on its own becomes 02 here, because an included row now stands before
  // it.
  EXPECT_EQ(w.row("grand_entrance").AudioName, "02_Introduction_Bride_and_Groom_Anna_and_Ben.mp3");

  // The grand entrance's text changes: only it is voiced again, and the progress names it.
  std::vector<std::string> progress;
  // Runs while the request is held open and takes the state lock, so it also shows that the
  // command does not keep that lock while it waits for the service.
  w.onSpeak = [&](const testing::RecordedRequest&) {
    progress.push_back(w.state->withLock(
        [](AppData& d) { return d.IntroVoice.IntroGenProgress + "|" + d.IntroVoice.IntroGeneratingID; }));
  };
  w.edit([](auto& rows) { rows.back().Script = "And now, the newlyweds!"; });
  EXPECT_TRUE(w.row("grand_entrance").Modified);
  ASSERT_TRUE(w.state->GenerateAllIntroVoices());
  // The total counts the rows to be voiced, not the included ones: two are included, one is stale,
  // so it reads 1 of 1.
  EXPECT_EQ(progress, std::vector<std::string>{"Generating 1 of 1: Bride & Groom (Grand Entrance)...|grand_entrance"});
  EXPECT_EQ(w.status(), "Generated 1 AI voice(s) (1 unchanged skipped)");
  EXPECT_EQ(w.spokenTexts().back(), "And now, the newlyweds!");
  EXPECT_FALSE(w.row("grand_entrance").Modified);

  // Counted before the third batch, so that an unchanged number afterwards proves nothing was
  // asked.
  const size_t asked = w.service.requests().size();
  ASSERT_TRUE(w.state->GenerateAllIntroVoices());
  EXPECT_EQ(w.status(), "All 2 checked introductions are up to date (0 credits used)");
  EXPECT_EQ(w.service.requests().size(), asked);
}

TEST_F(IntroVoices, AFailureStopsTheBatchAndKeepsTheClipsMadeSoFar) {
  w.edit([](auto& rows) {
    // With the grand entrance this makes three included rows, all without a clip.
    rows[0].Include = rows[1].Include = true;
  });
  // Scripted replies are used up in order, so the first row needs its good reply spelled out for
  // the refusal to hit the second.
  w.script(200, w.mp3);
  w.script(401, R"({"detail":{"status":"quota_exceeded","message":"Out of credits"}})");
  auto r = w.state->GenerateAllIntroVoices();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "HTTP 401: Out of credits");
  EXPECT_EQ(w.status(), "AI Voice error: HTTP 401: Out of credits");
  EXPECT_EQ(w.spokenTexts().size(), 2u);  // the third row was never asked for
  EXPECT_TRUE(w.row("parents_bride").AudioReady);
  // The first clip is in the project file although the batch ended in an error, so it does not
  // have to be voiced again after a restart.
  EXPECT_TRUE(onDiskRow("parents_bride").AudioReady);
  EXPECT_EQ(onDiskRow("parents_bride").AudioPath, w.row("parents_bride").AudioPath);
  EXPECT_FALSE(w.row("parents_groom").AudioReady);
  EXPECT_FALSE(w.row("grand_entrance").AudioReady);
  w.state->withLock([](AppData& d) {
    EXPECT_FALSE(d.IntroVoice.IntroGenerating);
    // The claim must be given back on failure as well, or the batch below would be refused as
    // already in progress.
    EXPECT_FALSE(d.IntroVoice.batchRunning());
  });
  // The next batch picks up where this one stopped.
  ASSERT_TRUE(w.state->GenerateAllIntroVoices());
  EXPECT_EQ(w.status(), "Generated 2 AI voice(s) (1 unchanged skipped)");
}

// A service that quotes the stored key back in its refusal: neither the reply to the console nor
// the status line shows it.
TEST_F(IntroVoices, AKeyTheServiceQuotesBackIsShownNowhere) {
  // One command that speaks, with the status line it should leave. The error text is the same for
  // all; only the prefix in the status depends on the command.
  struct Case {
    std::string name, status;
    std::function<VoidResult()> run;
  };
  const std::vector<Case> cases = {
      {"one row", "AI Voice error: HTTP 401: bad key [redacted]",
       [&] { return w.state->GenerateIntroVoice("grand_entrance", ""); }},
      {"every stale row", "AI Voice error: HTTP 401: bad key [redacted]", [&] { return w.state->GenerateAllIntroVoices(); }},
      {"voice test", "Voice test failed: HTTP 401: bad key [redacted]", [&] { return w.state->TestElevenLabsVoice("", ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Scripted anew for each case, because a canned reply is given once. The quoted "sk-test" is
    // the key stored in SetUp, which is what the redaction has to recognise.
    w.script(401, R"({"detail":{"message":"bad key sk-test"}})");
    const VoidResult r = c.run();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "HTTP 401: bad key [redacted]");
    EXPECT_EQ(w.status(), c.status);
  }
}

TEST_F(IntroVoices, EditsMadeWhileAClipIsSpokenAreKept) {
  w.onSpeak = [&](const testing::RecordedRequest&) {
    // The hook removes itself so that only the first request triggers the edit. It can do so while
    // running because answer() calls a copy of it.
    w.onSpeak = nullptr;
    w.edit([](auto& rows) { rows.back().Script = "Typed while the voice was made"; });
  };
  ASSERT_TRUE(w.state->GenerateIntroVoice("grand_entrance", ""));
  const IntroItem row = w.row("grand_entrance");
  EXPECT_EQ(row.Script, "Typed while the voice was made");
  // The record keeps what was really spoken, not what the row says now. The difference between the
  // two is what makes the row ready and modified at once.
  EXPECT_EQ(row.GeneratedScript, "For the very first time as husband and wife, please welcome Anna & Ben!");
  EXPECT_TRUE(row.AudioReady);
  EXPECT_TRUE(row.Modified);
  // The save that follows the clip must carry the newer script, not the one the command started
  // with.
  EXPECT_EQ(onDiskRow("grand_entrance").Script, "Typed while the voice was made");
}

TEST_F(IntroVoices, AnUnplayableReplyIsAnErrorAndLeavesTheClipAlone) {
  ASSERT_TRUE(w.state->GenerateIntroVoice("grand_entrance", ""));
  const IntroItem before = w.row("grand_entrance");
  // The reply has status 200 and a body, so only an attempt to decode it shows that it is not
  // audio.
  w.script(200, std::string(4000, '\x5a'));
  auto r = w.state->GenerateIntroVoice("grand_entrance", "");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("ElevenLabs returned audio that cannot be played: ")) << r.error().message();
  EXPECT_EQ(w.status(), "AI Voice error: " + r.error().message());
  EXPECT_EQ(w.row("grand_entrance"), before);
  EXPECT_EQ(fileText(before.AudioPath), w.mp3);
  // One entry in the folder, the old clip: the rejected bytes leave no file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(w.introDir()), fs::directory_iterator{}), 1);
}

TEST_F(IntroVoices, ClipFilesAreDeletedOnlyInsideTheirFolderAndNeverShared) {
  // A generated clip recorded outside the clip folder (an older project file) is left alone.
  const std::string outside = w.dir.file("01_Introduction_Bride_and_Groom_Anna_and_Ben_Old.mp3");
  writeBytes(outside, w.mp3);
  // Set directly under the lock because UpdateIntros does not take clip paths from its caller.
  w.state->withLock([&](AppData& d) {
    IntroItem* r = d.introByIdLocked("grand_entrance");
    r->AudioPath = outside;
    r->AudioSource = "ai";
  });
  ASSERT_TRUE(w.state->GenerateIntroVoice("grand_entrance", ""));
  // The row now points to a new clip and its source was "ai", which would normally get the old
  // file removed; being outside the folder spares it.
  EXPECT_TRUE(fs::exists(outside));

  // Two rows whose clips would share a name get two files; neither deletes the other's.
  w.edit([](auto& rows) {
    IntroItem twin = rows.back();
    // Everything but the id is the same, including role and names, from which the clip's file name
    // is built.
    twin.ID = "grand_entrance_again";
    rows.push_back(twin);
  });
  w.state->withLock([](AppData& d) { d.Intros.back().Include = false; });
  ASSERT_TRUE(w.state->GenerateIntroVoice("grand_entrance_again", ""));
  const IntroItem a = w.row("grand_entrance"), b = w.row("grand_entrance_again");
  EXPECT_NE(cleanPath(a.AudioPath), cleanPath(b.AudioPath));
  // The twin is not included, so it is numbered by its place in the whole list: the nineteen
  // default rows and itself make 20. The grand entrance, the only included row, has 01.
  EXPECT_EQ(b.AudioName, "20_Introduction_Bride_and_Groom_Anna_and_Ben.mp3");
  EXPECT_TRUE(fs::exists(a.AudioPath));
  EXPECT_TRUE(fs::exists(b.AudioPath));
}

// Holds a batch in its first request and tries others meanwhile. "entered" tells the test that the
// batch is waiting in the service, and "release" lets it go on, so the order does not depend on
// timing.
TEST_F(IntroVoices, OneBatchAtATimeEvenAfterASingleRowClearedTheProgress) {
  std::promise<void> entered, release;
  auto releaseFuture = release.get_future().share();
  std::atomic<bool> first{true};
  w.onSpeak = [&](const testing::RecordedRequest&) {
    // Only the first request waits. Later ones, such as the single row's, must pass, and a second
    // set_value on the promise would throw.
    if (first.exchange(false)) {
      entered.set_value();
      releaseFuture.wait();
    }
  };
  // The async policy is required: a deferred batch would not start until get(), and the wait on
  // the next line would never end.
  auto batch = std::async(std::launch::async, [&] { return w.state->GenerateAllIntroVoices(); });
  entered.get_future().wait();
  EXPECT_EQ(w.state->GenerateAllIntroVoices().error().message(), "AI voice generation is already in progress");
  w.edit([](auto& rows) { rows[0].Include = false; });
  ASSERT_TRUE(w.state->GenerateIntroVoice("parents_bride", ""));  // not refused; clears what is shown
  w.state->withLock([](AppData& d) { EXPECT_FALSE(d.IntroVoice.IntroGenerating); });
  // IntroGenerating is false by now, so this refusal can only rest on the batch's own claim.
  EXPECT_EQ(w.state->GenerateAllIntroVoices().error().message(), "AI voice generation is already in progress");
  // Has to come before get(), which waits for the batch, which in turn waits for this.
  release.set_value();
  ASSERT_TRUE(batch.get());
  // Accepted again, so the finished batch gave its claim back.
  ASSERT_TRUE(w.state->GenerateAllIntroVoices());
}

TEST_F(IntroVoices, AttachedFilesClearAndTestPlay) {
  const std::string wav = w.dir.file("our_song_intro.wav");
  testing::writeToneWav(wav, 0.3);
  w.picker.single = wav;
  ASSERT_TRUE(w.state->AttachIntroAudio("parents_groom"));
  EXPECT_EQ(w.picker.singleTitle, "Attach Audio for Parents of the Groom — Vowcaster");
  IntroItem row = w.row("parents_groom");
  EXPECT_EQ(row.AudioPath, wav);
  EXPECT_EQ(row.AudioSource, "manual");
  EXPECT_TRUE(row.AudioReady);
  EXPECT_EQ(w.status(), "Attached our_song_intro.wav to Parents of the Groom");
  EXPECT_EQ(onDiskRow("parents_groom").AudioPath, wav);
  EXPECT_EQ(w.state->IntroAudioFilePath("parents_groom"), wav);
  // An unknown id gives an empty path, not an error.
  EXPECT_EQ(w.state->IntroAudioFilePath("nobody"), "");

  ASSERT_TRUE(w.state->TestPlayIntro("parents_groom"));
  EXPECT_EQ(w.status(), "Testing intro audio: Parents of the Groom");
  EXPECT_TRUE(w.player.Status().IntroVoicePlaying);

  // An undecodable file changes nothing; a cancelled picker neither.
  const std::string junk = w.dir.file("junk.mp3");
  writeBytes(junk, std::string(3000, 'j'));
  w.picker.single = junk;
  EXPECT_FALSE(w.state->AttachIntroAudio("parents_groom"));
  // An empty path is what a cancelled picker returns; the command then succeeds without touching
  // the row, while the undecodable file above is an error.
  w.picker.single = std::string();
  EXPECT_TRUE(w.state->AttachIntroAudio("parents_groom"));
  EXPECT_EQ(w.row("parents_groom").AudioPath, wav);

  ASSERT_TRUE(w.state->ClearIntroAudio("parents_groom"));
  row = w.row("parents_groom");
  EXPECT_EQ(row.AudioPath, "");
  EXPECT_FALSE(row.AudioReady);
  EXPECT_TRUE(fs::exists(wav));  // the operator's file stays
  EXPECT_EQ(w.state->TestPlayIntro("parents_groom").error().message(), "no audio clip attached for Parents of the Groom");
  // No row means no role to name, so the message ends after "for ".
  EXPECT_EQ(w.state->TestPlayIntro("nobody").error().message(), "no audio clip attached for ");
}

TEST_F(IntroVoices, AVoiceTestIsWrittenPrivatelyAndPlayed) {
  ASSERT_TRUE(w.state->TestElevenLabsVoice("", ""));
  EXPECT_EQ(w.status(), "Playing ElevenLabs voice test...");
  EXPECT_EQ(w.spokenTexts(), std::vector<std::string>{"Ladies and gentlemen, please give a warm welcome to our wedding party!"});
  const fs::path file = w.paths.privateDir().value() / "vowcaster_voice_test.mp3";
  EXPECT_EQ(fileText(file.string()), w.mp3);
  // The mask leaves the nine permission bits. The expected value is 0644: the owner may write,
  // everybody else may only read.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(w.player.Status().IntroVoicePlaying);

  // Here "detail" is a plain string; in the batch tests it is an object with a "message". Both
  // forms must end up as readable text after the HTTP status.
  w.script(401, R"({"detail":"Invalid API key"})");
  auto r = w.state->TestElevenLabsVoice("sk-wrong", "v-x");
  ASSERT_FALSE(r);
  EXPECT_EQ(w.status(), "Voice test failed: HTTP 401: Invalid API key");
  // The key passed in is used for this request in place of the stored one.
  EXPECT_EQ(w.service.requests().back().header("xi-api-key"), std::vector<std::string>{"sk-wrong"});
}

}  // namespace
}  // namespace vc::app
