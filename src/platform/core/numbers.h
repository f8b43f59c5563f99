#pragma once

#include <string>
#include <string_view>

namespace tovik {

// Reads the whole text as a finite number in the C form ("0.5", "-2", "1e3"; a leading "+" is
// taken), whatever the process's locale; false for anything else.
bool ParseNumber(std::string_view text, double& out);
bool ParseNumber(std::string_view text, float& out);
// The shortest text that reads back as the same number: "1920", "0.6666667".
std::string ShortestText(float value);

}  // namespace tovik
