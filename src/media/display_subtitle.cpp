/*
 * Shows timed lyrics word by word. DisplaySubtitle::Initialise splits a line's text and times and
 * creates one object per word; its Update then copies the clip time from ParseSubtitle and reveals
 * the words when the line's span is reached. Each SubtitleSubScript reads the time from its line
 * and colours itself and the earlier words. A line goes away when the next one shows, or two
 * seconds after its end through its words. The line's texts, id and parseScript must be set before
 * use.
 */
#include "media/display_subtitle.h"

#include <algorithm>

#include "media/parse_subtitle.h"
#include "media/subtitle_file.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tovik {

void DisplaySubtitle::Describe(TypeBuilder<DisplaySubtitle>& t) {
  t.Field("id", &DisplaySubtitle::id)
      .Field("NextLine", &DisplaySubtitle::NextLine)
      .Field("isneedtodestroyed", &DisplaySubtitle::isneedtodestroyed)
      .Field("isDisplayedinScreen", &DisplaySubtitle::isDisplayedinScreen)
      .Field("DisplaySubWord", &DisplaySubtitle::DisplaySubWord)
      .Field("Children", &DisplaySubtitle::Children)
      .Field("parseScript", &DisplaySubtitle::parseScript)
      .Field("starttime", &DisplaySubtitle::starttime)
      .Field("endtime", &DisplaySubtitle::endtime)
      .Field("currenttime", &DisplaySubtitle::currenttime)
      .Field("subtitlemaintext", &DisplaySubtitle::subtitlemaintext)
      .Field("timemaintext", &DisplaySubtitle::timemaintext)
      .Field("subtitlesubtext", &DisplaySubtitle::subtitlesubtext)
      .Field("timesubtext", &DisplaySubtitle::timesubtext)
      .Op("Initialise", &DisplaySubtitle::Initialise)
      .Op("SetNextLine", &DisplaySubtitle::SetNextLine);
}
TOVIK_COMPONENT(DisplaySubtitle);

void SubtitleSubScript::Describe(TypeBuilder<SubtitleSubScript>& t) {
  t.Field("DSScript", &SubtitleSubScript::DSScript)
      .Field("text", &SubtitleSubScript::text)
      .Field("index", &SubtitleSubScript::index)
      .Field("time", &SubtitleSubScript::time)
      .Field("currenttime", &SubtitleSubScript::currenttime)
      .Field("endtime", &SubtitleSubScript::endtime)
      .Field("Children", &SubtitleSubScript::Children)
      .Field("others", &SubtitleSubScript::others);
}
TOVIK_COMPONENT(SubtitleSubScript);

namespace {
// Channels are given out of 255 and scaled to 0 to 1, so 142 becomes about 0.557.
constexpr Color kHighlight{20 / 255.f, 142 / 255.f, 206 / 255.f, 1};
constexpr Color kSung{1, 1, 1, 1};

// A null text or colour leaves that property as it is, so text and colour can be set at different
// moments.
void SetWord(SceneObject* word, const std::string* text, const Color* color) {
  Text* t = word ? word->Get<Text>() : nullptr;
  if (!t) return;
  if (text) t->text = *text;
  if (color) t->color = *color;
}
}  // namespace

void DisplaySubtitle::Initialise() {
  // Drops the references only and destroys no objects, so this should run once per line: a second
  // call would leave the earlier words under it.
  Children.clear();
  subtitlesubtext = SplitAtSpaces(subtitlemaintext);
  timesubtext = SplitAtSpaces(timemaintext);
  // A missing or unreadable time counts as 0.
  auto seconds = [&](size_t i) { return ReadSeconds(i < timesubtext.size() ? timesubtext[i] : "").value_or(0); };
  starttime = seconds(0);
  // The last time closes the line. Three words with the times 1.0 1.5 2.2 3.0 start at 1.0, 1.5
  // and 2.2, and the line ends at 3.0. With no times at all the index wraps to a huge value, fails
  // the bounds check and gives 0.
  endtime = seconds(timesubtext.size() - 1);
  for (size_t i = 0; i < subtitlesubtext.size(); ++i) {
    SceneObject* word = rt().GetWorld().Instantiate(DisplaySubWord, Object());
    SubtitleSubScript* w = word ? word->Get<SubtitleSubScript>() : nullptr;
    if (!w) {
      if (word) rt().GetWorld().Destroy(word);
      Log("Subtitle word template \"" + DisplaySubWord + "\" gives no SubtitleSubScript: line " + std::to_string(id) +
          " shows no words");
      // The other words use the same template and would fail alike, so one log line is enough.
      break;
    }
    w->DSScript = this;
    w->text = subtitlesubtext[i];
    w->index = static_cast<int>(i);
    // A line with fewer times than words is refused by the reader; a word without a time of
    // its own here would be reached at the line's end.
    w->time = i < timesubtext.size() ? seconds(i) : endtime;
    // Runs after the word's fields are set, because it reads the line and index, and before the
    // word joins Children. Each word therefore sees only the words ahead of it: the third of three
    // gets the first two as others, and the first gets none.
    w->Initialise();
    if (RectTransform* r = word->Rect()) r->anchoredPosition = {0, 0};
    word->SetLocalPosition({word->LocalPosition().x, word->LocalPosition().y, 1});
    word->SetLocalScale({1, 1, 1});
    Children.emplace_back(word);
  }
}

void DisplaySubtitle::SetNextLine() {
  ParseSubtitle* parse = parseScript.Get();
  if (!parse) return;
  const auto& lines = parse->SubtitleLines;
  if (id >= 0 && static_cast<size_t>(id) + 1 < lines.size()) NextLine = lines[static_cast<size_t>(id) + 1];
}

void DisplaySubtitle::Remove() {
  if (ParseSubtitle* parse = parseScript.Get()) {
    auto& lines = parse->SubtitleLines;
    // Found by object and not by id, since earlier removals move the positions. The line is
    // destroyed even when the parser is already gone.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const Ref<SceneObject>& l) { return l.Get() == Object(); }),
                lines.end());
  }
  rt().GetWorld().Destroy(Object());
}

void DisplaySubtitle::Update() {
  // If the parser is gone, the last time is kept and the line stops advancing.
  if (ParseSubtitle* parse = parseScript.Get()) currenttime = parse->currenttime;
  const SceneObject* next = NextLine.Get();
  const DisplaySubtitle* nextLine = next ? next->Get<DisplaySubtitle>() : nullptr;
  if (nextLine && nextLine->isDisplayedinScreen && !isneedtodestroyed) {
    // Marks the line so that another Update does not remove it a second time, and returns because
    // the line is on its way out.
    isneedtodestroyed = true;
    return Remove();
  }
  // Both ends are included and the reveal happens once. If the clip jumps over the whole span
  // between two ticks, the line stays blank until it is removed.
  if (starttime <= currenttime && currenttime <= endtime && !isDisplayedinScreen) {
    isDisplayedinScreen = true;
    for (const Ref<SceneObject>& word : Children)
      if (SceneObject* w = word.Get())
        if (auto* s = w->Get<SubtitleSubScript>()) SetWord(w, &s->text, nullptr);
    // The line's own backing (if its template has one) shows with its words, not before.
    if (auto* backing = Object()->Get<Graphic>()) backing->SetEnabled(true);
  }
}

void SubtitleSubScript::Initialise() {
  static const std::string kBlank;
  // The word is created blank; its text is kept in the field until the line reveals it.
  SetWord(Object(), &kBlank, nullptr);
  DisplaySubtitle* line = DSScript.Get();
  if (!line) return;
  // A copy taken at this moment: words added to the line later do not appear in it.
  Children = line->Children;
  endtime = line->endtime;
  others.clear();
  for (size_t i = 0; i < line->Children.size(); ++i)
    if (static_cast<int>(i) != index) others.push_back(line->Children[i]);
}

void SubtitleSubScript::Update() {
  DisplaySubtitle* line = DSScript.Get();
  if (!line) return;
  currenttime = line->currenttime;
  // Every word whose time has passed paints itself on each tick, and later words then paint it
  // white. This relies on earlier words updating before later ones; otherwise a sung word would
  // stay highlighted.
  if (currenttime >= time) {
    SetWord(Object(), nullptr, &kHighlight);
    for (const Ref<SceneObject>& w : others) SetWord(w.Get(), nullptr, &kSung);
  }
  // Covers lines that no following line has replaced: with an end at 12.5, the line goes at 14.5.
  if (currenttime >= endtime + kLinger) line->Remove();
}

}  // namespace tovik
