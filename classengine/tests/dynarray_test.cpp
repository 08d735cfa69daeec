/*
 * Checks that elements keep their index order through growth and a deletion, and that a bad index
 * is reported yet still yields a usable slot.
 */
#include "classengine/dynarray.h"

#include <gtest/gtest.h>

#include <string>

#include "outside/host_heap/host_heap.h"

namespace {

TEST(Dynarray, GrowsAndKeepsOrder) {
  dynarray<std::string> values;
  // Growth starts at 8 and doubles, so these adds move existing elements at 8, 16, 32 and 64.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(values.Add(std::to_string(i)), i);
  EXPECT_EQ(values.NValues, 100);
  EXPECT_EQ(values[99], "99");
  values.Del(0);
  EXPECT_EQ(values[0], "1");
  EXPECT_EQ(values.NValues, 99);
}

TEST(Dynarray, OutOfRangeIsReportedAndYieldsTheFirstSlot) {
  host_heap::ClearAssertions();
  dynarray<int*> widgets;
  int a = 1;
  widgets.Add(&a);
  EXPECT_EQ(widgets[5], &a);
  EXPECT_EQ(widgets[-1], &a);
  ASSERT_EQ(host_heap::Assertions().size(), 2u);
  EXPECT_EQ(host_heap::Assertions()[0], "classengine\\dynarray:92:pos>=0&&pos<NValues");
  dynarray<int*> empty;
  EXPECT_EQ(empty[0], nullptr);
}

}  // namespace
