#include <gtest/gtest.h>

#include "media/display_subtitle.h"
#include "media/media_content.h"
#include "platform/ui/text.h"

namespace tovik {
namespace {

using testing::MediaScreen;
using testing::SubtitleText;
using testing::WriteSubtitle;

constexpr Color kHighlight{20 / 255.f, 142 / 255.f, 206 / 255.f, 1};
constexpr Color kWhite{1, 1, 1, 1};

// The lines of one song, driven by setting the clip time by hand on a paused player.
struct Karaoke : ::testing::Test {
  void SetUp() override {
    WriteSubtitle("AS8", SubtitleText({"Hop hop hop", "1.0 1.5 2.0 2.5",  // 0
                                       "Go", "3.0 3.2",                   // 1: no line follows it into view
                                       "Tiny", "5.01 5.012",              // 2: falls between two ticks
                                       "The  end", "8 8.5 9 9.5"}));      // 3: the last, with an empty word
    ASSERT_TRUE(s.Play(8));
    s.player->vp->Pause();
    ASSERT_EQ(s.player->SubtitleLines.size(), 4u);
    for (auto& l : s.player->SubtitleLines) lines.push_back(l->Get<DisplaySubtitle>());
    wordColour = lines[0]->Children[0]->Get<Text>()->color;
  }
  void At(float t) {
    s.player->currenttime = t;
    s.app.Frames(2);
  }
  bool Exists(int line) { return lines[line].Get() != nullptr; }
  std::string Shown(int line) {
    std::string out;
    for (auto& w : lines[line]->Children) out += w->Get<Text>()->text + "|";
    return out;
  }
  Color Colour(int line, int word) { return lines[line]->Children[word]->Get<Text>()->color; }

  MediaScreen s{"ActionSongs"};
  std::vector<Ref<DisplaySubtitle>> lines;
  Color wordColour;
};

TEST_F(Karaoke, ALineShowsAtItsFirstTimeAndTheHighlightMovesWordByWord) {
  At(0.99f);
  EXPECT_EQ(Shown(0), "|||");
  EXPECT_FALSE(lines[0]->isDisplayedinScreen);
  At(1.0f);
  EXPECT_EQ(Shown(0), "Hop|hop|hop|");
  EXPECT_EQ(Colour(0, 0), kHighlight);
  EXPECT_EQ(Colour(0, 1), wordColour);
  EXPECT_EQ(Colour(0, 2), wordColour);
  EXPECT_NE(wordColour, kWhite);
  At(1.6f);
  EXPECT_EQ(Colour(0, 0), kWhite);
  EXPECT_EQ(Colour(0, 1), kHighlight);
  EXPECT_EQ(Colour(0, 2), wordColour);
  At(2.6f);  // past the last word, before the next line: the line stays
  EXPECT_EQ(Colour(0, 0), kWhite);
  EXPECT_EQ(Colour(0, 1), kWhite);
  EXPECT_EQ(Colour(0, 2), kHighlight);
  EXPECT_TRUE(Exists(0));
  EXPECT_EQ(Shown(1), "|");
}

TEST_F(Karaoke, ALineGoesWhenTheNextShowsOrTwoSecondsAfterItsEnd) {
  At(1.0f);
  At(3.0f);
  EXPECT_EQ(Shown(1), "Go|");
  EXPECT_FALSE(Exists(0));
  EXPECT_EQ(s.player->SubtitleLines.size(), 3u);
  // "Tiny" is never reached by a tick, so "Go" waits for its own end plus two seconds.
  At(5.0f);
  At(5.1f);
  At(5.19f);
  EXPECT_TRUE(Exists(1));
  EXPECT_FALSE(lines[2]->isDisplayedinScreen);
  At(5.2f);
  EXPECT_FALSE(Exists(1));
  At(7.0f);
  EXPECT_TRUE(Exists(2));
  EXPECT_EQ(Shown(2), "|");
  At(7.02f);
  EXPECT_FALSE(Exists(2));
  // The last line has no next line: it stays until two seconds after its end.
  At(8.0f);
  EXPECT_EQ(Shown(3), "The||end|");
  At(8.6f);
  EXPECT_EQ(Colour(3, 0), kWhite);
  EXPECT_EQ(Colour(3, 1), kHighlight);  // the empty word has a time of its own
  At(11.49f);
  EXPECT_TRUE(Exists(3));
  At(11.5f);
  EXPECT_FALSE(Exists(3));
  EXPECT_TRUE(s.player->SubtitleLines.empty());
}

TEST_F(Karaoke, WhilePausedTheLineAndItsHighlightStayAsTheyAre) {
  At(1.6f);
  s.app.Tap(s.app.Find("Canvas/LetterBox/PauseButton"));
  s.app.Frames(30);
  EXPECT_TRUE(Exists(0));
  EXPECT_EQ(Colour(0, 1), kHighlight);
  EXPECT_EQ(s.player->currenttime, 1.6f);
}

TEST(SubtitleDisplayTest, TheWordsOfALineStandInACentredRow) {
  WriteSubtitle("AS9", SubtitleText({"One two three", "0 0.1 0.2 0.3"}));
  MediaScreen s("ActionSongs");
  ASSERT_TRUE(s.Play(9));
  s.app.Frames(3);
  auto* line = s.player->SubtitleLines.at(0)->Get<DisplaySubtitle>();
  ASSERT_TRUE(line->isDisplayedinScreen);
  float right = -1e9f;
  for (auto& w : line->Children) {
    const Rect r = w->Rect()->ScreenRect();
    EXPECT_GT(r.w, 0.f);
    EXPECT_GE(r.x, right);  // each word starts after the one before it
    right = r.x + r.w;
  }
  const Rect row = line->Object()->Rect()->ScreenRect();
  const Rect video = s.player->Object()->Rect()->ScreenRect();
  EXPECT_NEAR(row.x + row.w / 2, video.x + video.w / 2, 1.f);
}

}  // namespace
}  // namespace tovik
