#pragma once

#include <string>
#include <vector>

#include "platform/script/script_step.h"

namespace tovik {

// Parses a whole script; false with `error` as "script FILE:LINE: what is wrong".
bool ParseScript(const std::string& text, const std::string& file, std::vector<Step>& steps, std::string& error);

// The plain field reference `Type.field[N].Type2.field2`; false with `error` saying what is wrong.
bool ParseFieldPath(const std::string& text, FieldPath& out, std::string& error);

}  // namespace tovik
