#include "shell/parent_texts.h"

namespace tovik::parent_texts {

namespace {
const char* NumberWord(int n) {
  static const char* const kWords[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  return n >= 0 && n <= 9 ? kWords[n] : "?";
}
}  // namespace

std::string GateQuestion(const std::vector<int>& numbers) {
  std::string out = "Tap";
  for (size_t i = 0; i < numbers.size(); ++i) {
    const bool last = i + 1 == numbers.size() && i > 0;
    out += std::string(i == 0 ? " " : last ? ", then "
                                           : ", ") +
           NumberWord(numbers[i]);
  }
  return out + ".";
}

std::string AboutNotOpened() { return "The page could not be opened."; }

std::string AboutVisitAddress() { return "You can visit it in a web browser at:"; }

}  // namespace tovik::parent_texts
