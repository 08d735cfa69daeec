#include "platform/forms/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <string>

namespace platform::forms {
namespace {

// Thousands of names made and removed in a shuffled order, so removals land in the middle of
// long probe runs and wrap around the table's end: every name still there is found under any
// case, every removed one is gone, and a removed name can be made again.
TEST(NameIndex, ManyNamesMadeAndRemovedStayFindable) {
  NameIndex index;
  std::mt19937 random(7);
  std::set<std::string> present;
  auto name = [](int i) { return "page_" + std::to_string(i % 7) + "_txt_" + std::to_string(i); };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4000; ++i) {
      EXPECT_EQ(index.Obtain(name(i)).name, name(i));
      present.insert(name(i));
    }
    std::vector<std::string> order(present.begin(), present.end());
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t i = 0; i < order.size() * 2 / 3; ++i) {
      index.Erase(order[i]);
      present.erase(order[i]);
    }
    for (int i = 0; i < 4000; ++i) {
      std::string upper = name(i);
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const NameIndex::Named* found = index.Find(upper);
      ASSERT_EQ(found != nullptr, present.count(name(i)) == 1) << name(i) << " round " << round;
      if (found) {
        EXPECT_EQ(found->name, name(i));
      }
    }
  }
  index.Erase("never made");
  EXPECT_EQ(index.Find(""), nullptr);
}

TEST(NameIndex, ObtainKeepsWhatANameHolds) {
  NameIndex index;
  index.Obtain("cmb").members[3] = nullptr;
  index.Obtain("lbl");
  EXPECT_EQ(index.Obtain("CMB").members.size(), 1u) << "the same entry under another case";
  index.Erase("cmb");
  EXPECT_TRUE(index.Obtain("cmb").members.empty()) << "a name made again starts empty";
}

}  // namespace
}  // namespace platform::forms
