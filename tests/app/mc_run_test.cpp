// The MC introduction run on the real core and the real player: play, trigger, stop, previous,
// next and reset with their status texts, the slide, and talk-over ducking the music exactly while
// the run's clip sounds.
#include <gtest/gtest.h>

#include "app/intro_world.h"

namespace vc::app {
namespace {

using testing::IntroWorld;

class MCRun : public ::testing::Test {
 protected:
  // Three included rows: the bride's parents (clip), the groom's parents (mic only) and the grand
  // entrance (clip), 0.5 s each.
  void SetUp() override {
    ASSERT_GT(w.mp3.size(), kMinSpeechBytes) << "lame is needed";
    const std::string clipA = w.dir.file("a.mp3"), clipC = w.dir.file("c.mp3");
    std::ofstream(clipA, std::ios::binary) << w.mp3;
    std::ofstream(clipC, std::ios::binary) << w.mp3;
    w.state->withLock([&](AppData& d) {
      for (IntroItem& r : d.Intros) r.Include = false;
      d.introByIdLocked("parents_bride")->Include = true;
      d.introByIdLocked("parents_bride")->AudioPath = clipA;
      d.introByIdLocked("parents_groom")->Include = true;
      d.introByIdLocked("grand_entrance")->Include = true;
      d.introByIdLocked("grand_entrance")->AudioPath = clipC;
    });
  }
  int64_t slide() {
    return w.state->withLock([](AppData& d) { return d.IntroRun.IntroSlideIndex; });
  }
  std::string playingId() {
    return w.state->withLock([](AppData& d) { return d.IntroRun.IntroPlayingID; });
  }
  bool talkOver() { return w.player.Status().TalkOver; }
  IntroWorld w;
};

TEST_F(MCRun, PlayDucksUntilTheClipEndsThenShowsTheNextRow) {
  ASSERT_TRUE(w.state->MCIntroPlay());
  EXPECT_EQ(w.status(), "MC Intro (1 of 3): Parents of the Bride");
  EXPECT_EQ(playingId(), "parents_bride");
  EXPECT_TRUE(talkOver());
  EXPECT_EQ(slide(), 0);  // the slide moves when the clip ends
  w.pump(0.2);
  EXPECT_TRUE(talkOver());
  w.pump(0.6);
  EXPECT_FALSE(talkOver());
  EXPECT_EQ(playingId(), "");
  EXPECT_EQ(slide(), 1);
  EXPECT_EQ(w.status(), "Up Next (2 of 3): Parents of the Groom — click Play Intro when ready");

  // A mic-only row cannot be played; the slide stays.
  auto r = w.state->MCIntroPlay();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "no audio clip attached for Parents of the Groom (Mic Only)");
  EXPECT_EQ(slide(), 1);

  w.state->MCIntroNext();
  ASSERT_TRUE(w.state->MCIntroPlay());
  w.pump(0.8);
  EXPECT_EQ(w.status(), "Grand Entrance complete!");
  EXPECT_EQ(slide(), 2);
  EXPECT_FALSE(talkOver());
}

TEST_F(MCRun, TriggerMovesOnAtOnceAndReportsTheLastRow) {
  struct Step {
    std::string status;
    int64_t slideAfter;
    bool final, ducked;
  };
  const std::vector<Step> steps = {
      {"MC Intro (1 of 3): Parents of the Bride — Next: Parents of the Groom", 1, false, true},
      {"Intro (2 of 3): Parents of the Groom (Mic Only) — Next: Bride & Groom (Grand Entrance)", 2, false, false},
      {"MC Intro (3 of 3): Bride & Groom (Grand Entrance) (Final)", 2, true, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.status);
    auto r = w.state->MCIntroTriggerNext();
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, s.final);
    EXPECT_EQ(w.status(), s.status);
    EXPECT_EQ(slide(), s.slideAfter);
    EXPECT_EQ(talkOver(), s.ducked);
    w.pump(0.8);  // the clip ends: talk-over released, slide and status unchanged
    EXPECT_FALSE(talkOver());
    EXPECT_EQ(slide(), s.slideAfter);
    EXPECT_EQ(w.status(), s.status);
  }
  // The last row without a clip says so.
  w.state->withLock([](AppData& d) { d.introByIdLocked("grand_entrance")->AudioPath.clear(); });
  auto last = w.state->MCIntroTriggerNext();
  ASSERT_TRUE(last);
  EXPECT_TRUE(*last);
  EXPECT_EQ(w.status(), "Intro (3 of 3): Bride & Groom (Grand Entrance) (Mic Only) — Final intro complete");
}

TEST_F(MCRun, StopPreviousNextAndResetMoveTheSlideByHand) {
  ASSERT_TRUE(w.state->MCIntroPlay());
  w.state->MCIntroStop();
  EXPECT_FALSE(talkOver());
  EXPECT_EQ(playingId(), "");
  w.pump(0.8);
  EXPECT_EQ(slide(), 0);  // a stopped clip never advances
  EXPECT_EQ(w.status(), "MC Intro (1 of 3): Parents of the Bride");

  w.state->MCIntroPrev();
  EXPECT_EQ(slide(), 0);
  for (int64_t expect : {1, 2, 2}) {
    w.state->MCIntroNext();
    EXPECT_EQ(slide(), expect);
  }
  ASSERT_TRUE(w.state->MCIntroTriggerNext());
  EXPECT_TRUE(talkOver());
  w.state->MCIntroPrev();  // stops the clip and its ducking
  EXPECT_FALSE(talkOver());
  EXPECT_EQ(slide(), 1);
  w.state->MCIntroReset();
  EXPECT_EQ(slide(), 0);
  EXPECT_EQ(w.status(), "MC Introductions reset to #1");

  // Unticking rows clamps the slide to the last included row.
  w.state->MCIntroNext();
  w.state->MCIntroNext();
  w.edit([](auto& rows) {
    for (auto& r : rows)
      if (r.ID == "grand_entrance" || r.ID == "parents_groom") r.Include = false;
  });
  EXPECT_EQ(slide(), 0);

  w.edit([](auto& rows) {
    for (auto& r : rows) r.Include = false;
  });
  EXPECT_EQ(w.state->MCIntroPlay().error().message(), "no introductions checked in Setup");
  EXPECT_EQ(w.state->MCIntroTriggerNext().error().message(), "no introductions checked in Setup");
}

TEST_F(MCRun, AnotherClipReplacingTheRunsClipReleasesItsTalkOver) {
  // A row's test play while the run's clip sounds: the music comes back up at once.
  ASSERT_TRUE(w.state->MCIntroPlay());
  EXPECT_TRUE(talkOver());
  ASSERT_TRUE(w.state->TestPlayIntro("grand_entrance"));
  EXPECT_FALSE(talkOver());
  EXPECT_EQ(playingId(), "");
  w.pump(0.8);
  EXPECT_EQ(slide(), 0);

  // A voice test likewise.
  ASSERT_TRUE(w.state->UpdateIntroVoiceConfig("sk-test", "v-rachel", ""));
  ASSERT_TRUE(w.state->MCIntroTriggerNext());
  EXPECT_TRUE(talkOver());
  ASSERT_TRUE(w.state->TestElevenLabsVoice("", ""));
  EXPECT_FALSE(talkOver());
  w.pump(0.8);
  EXPECT_FALSE(talkOver());

  // A play that takes over from a playing clip keeps the music down until the new clip ends.
  w.state->MCIntroReset();
  ASSERT_TRUE(w.state->MCIntroTriggerNext());
  w.pump(0.2);
  w.state->MCIntroReset();
  ASSERT_TRUE(w.state->MCIntroPlay());
  ASSERT_TRUE(w.state->MCIntroPlay());
  w.pump(0.3);
  EXPECT_TRUE(talkOver());
  w.pump(0.5);
  EXPECT_FALSE(talkOver());
}

TEST_F(MCRun, TalkOverSwitchedOnByHandStaysOn) {
  ASSERT_TRUE(w.state->SetTalkOver(true));
  ASSERT_TRUE(w.state->MCIntroPlay());
  w.pump(0.8);
  EXPECT_EQ(slide(), 1);
  EXPECT_TRUE(talkOver());
  // Switched on by hand while the run's clip plays: the operator's from then on.
  ASSERT_FALSE(w.state->SetTalkOver(false));
  w.state->MCIntroNext();
  ASSERT_TRUE(w.state->MCIntroPlay());
  EXPECT_TRUE(talkOver());
  ASSERT_TRUE(w.state->SetTalkOver(true));
  w.pump(0.8);
  EXPECT_TRUE(talkOver());
}

TEST_F(MCRun, InstallingAProjectResetsTheRun) {
  w.state->MCIntroNext();
  ASSERT_TRUE(w.state->MCIntroTriggerNext());  // mic only: slide 2
  ASSERT_TRUE(w.state->MCIntroTriggerNext());  // the grand entrance's clip, ducking
  EXPECT_TRUE(talkOver());
  ASSERT_TRUE(w.state->CreateWeddingProject("Corwin & Liesel"));
  EXPECT_FALSE(talkOver());
  EXPECT_EQ(slide(), 0);
  EXPECT_EQ(playingId(), "");
}

}  // namespace
}  // namespace vc::app
