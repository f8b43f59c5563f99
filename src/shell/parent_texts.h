#pragma once

#include <string>
#include <vector>

namespace tovik::parent_texts {

// Every text the code writes for a grown-up rather than a child (the gate's question, the about
// page's failure), kept here so that they are translated together. The fixed labels of the
// settings panel and the gate are in its template.

// "Tap seven, two, then five.": numbers from 1 to 9, written out.
std::string GateQuestion(const std::vector<int>& numbers);
// The about page could not be shown in a browser; the address is shown under these words.
std::string AboutNotOpened();
std::string AboutVisitAddress();

}  // namespace tovik::parent_texts
