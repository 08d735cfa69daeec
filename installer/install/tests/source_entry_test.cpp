/*
 * Runs one table of source texts through ParseSourceEntry and SourceSize, since the two judge a
 * text separately: a text refused as an entry can still yield its size.
 */
#include "installer/install/source_entry.h"

#include <gtest/gtest.h>

namespace installer::install {
namespace {

TEST(SourceEntryTest, ParsesMarkerArchiveAndSize) {
  struct Case {
    const char* value;
    bool parsed;
    const char* marker;
    const char* archive;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"cd1:data1.rar 1000", true, "cd1", "data1.rar", 1000},
      {"cd2:data2.rar 3000", true, "cd2", "data2.rar", 3000},
      {"", false, "", "", 0},
      {"data1.rar 500", false, "", "", 500},  // no ":" yet its size counts
      {"cd1:data1.rar", false, "", "", 0},    // no blank after the archive
      {"cd1:big.rar 6000000000", true, "cd1", "big.rar", 6000000000ULL},  // above 4 GiB
  };
  for (const auto& c : cases) {
    // Names the failing row, as the same assertions run for each one.
    SCOPED_TRACE(c.value);
    const auto entry = ParseSourceEntry(c.value);
    ASSERT_EQ(entry.has_value(), c.parsed);
    if (entry) {
      EXPECT_EQ(entry->marker, c.marker);
      EXPECT_EQ(entry->archive, c.archive);
    }
    EXPECT_EQ(SourceSize(c.value), c.size);
  }
  // The number is joined to the key as it stands, without padding.
  EXPECT_EQ(SourceKey(127), "PATH_SOURCE127");
}

}  // namespace
}  // namespace installer::install
