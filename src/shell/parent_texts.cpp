#include "shell/parent_texts.h"

#include "platform/ui/translation.h"

namespace tovik::parent_texts {

namespace {
std::string NumberWord(int n) {
  switch (n) {
    case 0: return Translate("zero");
    case 1: return Translate("one");
    case 2: return Translate("two");
    case 3: return Translate("three");
    case 4: return Translate("four");
    case 5: return Translate("five");
    case 6: return Translate("six");
    case 7: return Translate("seven");
    case 8: return Translate("eight");
    case 9: return Translate("nine");
    default: return "?";
  }
}

// `sentence` with {1}, {2}, ... replaced by `words`, so that each language puts them where its
// grammar wants them.
std::string Fill(std::string sentence, const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string mark = "{" + std::to_string(i + 1) + "}";
    if (const auto at = sentence.find(mark); at != std::string::npos) sentence.replace(at, mark.size(), words[i]);
  }
  return sentence;
}
}  // namespace

std::string GateQuestion(const std::vector<int>& numbers) {
  std::vector<std::string> words;
  for (int n : numbers) words.push_back(NumberWord(n));
  switch (words.size()) {
    case 1: return Fill(Translate("Tap {1}."), words);
    case 2: return Fill(Translate("Tap {1}, then {2}."), words);
    case 3: return Fill(Translate("Tap {1}, {2}, then {3}."), words);
    default: {
      // Longer lists than the gate asks for: the English form, in the parent's number words.
      std::string out = "Tap";
      for (size_t i = 0; i < words.size(); ++i)
        out += (i == 0 ? " " : i + 1 == words.size() ? ", then "
                                                     : ", ") +
               words[i];
      return out + ".";
    }
  }
}

std::string AboutNotOpened() { return Translate("The page could not be opened."); }

std::string AboutVisitAddress() { return Translate("You can visit it in a web browser at:"); }

}  // namespace tovik::parent_texts
