// The name indexes beside the page's tables answer exactly as a search through the table
// would: the first box of a name, the last placed element of a name, the one variable of a
// name compared on its first 47 characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser {
namespace {

using testing::Created;
using testing::PageTest;

PageBox* LinearBox(ZepPage* page, const char* name) {
  for (int i = 0; i < page->boxCount; ++i) {
    if (std::strcmp(page->boxes[i]->name, name) == 0) return page->boxes[i];
  }
  return nullptr;
}

const PlacedElement* LinearPlaced(const PageBox* box, const char* name) {
  for (int i = box->placedCount - 1; i >= 0; --i) {
    if (std::strcmp(box->placed[i].name, name) == 0) return &box->placed[i];
  }
  return nullptr;
}

char* LinearVariable(ZepPage* page, const char* name) {
  for (int i = 0; i < page->variableCount; ++i) {
    if (std::strncmp(page->variables[i].name, name, kVariableNameLength) == 0) {
      return page->variables[i].value;
    }
  }
  return nullptr;
}

// Every name the page holds, and names it does not: unknown ones, the same with one character
// more or less, and the longest names an element may carry.
std::vector<std::string> Queries(ZepPage* page) {
  std::vector<std::string> names = {"%", "", "%nosuch", "%abcdefghijklm", "%abcdefghijklmn"};
  for (int b = 0; b < page->boxCount; ++b) {
    const PageBox* box = page->boxes[b];
    names.emplace_back(box->name);
    for (int e = 0; e < box->placedCount; ++e) names.emplace_back(box->placed[e].name);
  }
  const std::size_t held = names.size();
  for (std::size_t i = 0; i < held; ++i) {
    names.push_back(names[i] + "x");
    if (!names[i].empty()) names.push_back(names[i].substr(0, names[i].size() - 1));
  }
  return names;
}

// One element line in box %b at the given vertical placement, named when `name` is not empty.
std::string Line(const std::string& name, const std::string& y) {
  return "#txt" + (name.empty() ? "" : "[" + name + "]") + "(%b[x:0,y:" + y + ",w:5,h:3],{},x)";
}

// The pages: boxes and elements of repeated names, references to names placed earlier, later,
// never, and of 14 characters; a page large enough to make every table grow many times.
std::vector<std::string> Pages() {
  std::vector<std::string> pages;
  pages.push_back(
      "#ebox[%b](x:0,y:0,w:100,h:100)#ebox[%c](x:0,y:0,w:10,h:10)"
      "#ebox[%b](x:50,y:50,w:10,h:10)" +
      Line("%e", "10") + Line("%e", "20") + Line("", "%e") + Line("%f", "%nosuch+4") +
      Line("%abcdefghijklm", "30") + Line("", "%abcdefghijklm+1") + Line("", "%later") +
      Line("%later", "7"));
  std::string big = "#ebox[%b](x:0,y:0,w:1000,h:1000)";
  for (int i = 0; i < 600; ++i) {
    big += "#ebox[%x" + std::to_string(i % 40) + "](x:0,y:0,w:1,h:1)";
    big += Line("%e" + std::to_string(i % 97), std::to_string(i % 13)) +
           Line("", "%e" + std::to_string((i * 7) % 120) + "+1");
  }
  pages.push_back(big);
  return pages;
}

TEST_F(PageTest, IndexesFindWhatASearchOfTheTablesFinds) {
  for (const std::string& source : Pages()) {
    ASSERT_EQ(Parse(source), -1);
    for (const std::string& name : Queries(page_)) {
      ASSERT_EQ(FindBox(page_, name.c_str()), LinearBox(page_, name.c_str())) << name;
      for (int b = 0; b < page_->boxCount; ++b) {
        ASSERT_EQ(FindPlaced(page_->boxes[b], name.c_str()),
                  LinearPlaced(page_->boxes[b], name.c_str()))
            << name;
      }
    }
    page_->Clear();
    page_->browser = &browser_;
  }
}

TEST_F(PageTest, ReferencesReadTheLastElementOfANameAndSkipUnknownAndLongNames) {
  Created().clear();
  ASSERT_EQ(Parse(Pages()[0]), -1);
  // y0 of each element as placed: the second box %b is never used, %e is the later one,
  // unknown and 14-character names give 0 and the "+" counts from there.
  std::vector<int> y0;
  for (const auto& element : Created()) y0.push_back(element.y0);
  EXPECT_EQ(y0, (std::vector<int>{10, 20, 23, 4, 30, 1, 0, 7}));
  EXPECT_EQ(page_->boxes[0]->placedCount, 8);
}

TEST_F(PageTest, VariableIndexFindsWhatASearchFinds) {
  const std::string long_name = "%" + std::string(kVariableNameLength - 1, 'v');
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("%v" + std::to_string(i));
  names.push_back(long_name);
  names.push_back(long_name + "tail");  // the same variable: only 47 characters count
  for (const std::string& name : names) page_->GetOrAddVariable(name.c_str(), 4 + names.size());
  EXPECT_EQ(page_->variableCount, 301);
  names.push_back("%nosuch");
  names.push_back(long_name.substr(0, 20));
  for (const std::string& name : names) {
    ASSERT_EQ(page_->FindVariable(name.c_str()), LinearVariable(page_, name.c_str())) << name;
    int capacity = -1;
    char* value = FindVariableBuffer(page_, name.c_str(), &capacity);
    EXPECT_EQ(value, LinearVariable(page_, name.c_str())) << name;
    EXPECT_EQ(capacity, value != nullptr ? VariableCapacity(page_, name.c_str()) : 0) << name;
  }
}

}  // namespace
}  // namespace sxpbrowser
