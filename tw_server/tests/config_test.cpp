/*
 * Feeds ParseConfig a table of configuration texts, checking which are accepted and which values
 * come out, and pins the byte layout that ServerRecord builds.
 */
#include "tw_server/config.h"

#include <gtest/gtest.h>

namespace tw_server {
namespace {

TEST(TwConfig, ReadsKeysWithTheirBlank) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::string address_2;
    int port;
  };
  // Completes a text that has only address lines; accepted cases that spell these keys out must
  // also use language 2 and version 5, since the loop expects those of each.
  const std::string tail = "vrimserver_port 4000\nvrimserver_lang 2\nvrimserver_vers 5\n";
  // A repeated key takes its last value: port 4000 from the tail gives way to "4002junk", read as
  // 4002 although no newline ends it.
  const Case cases[] = {
      {"second address alone", "vrimserver_addr_2 10.0.0.2\n" + tail, true, "10.0.0.2", 4000},
      {"port written with '='",
       "vrimserver_addr_1 a\nvrimserver_port=4000\nvrimserver_lang 2\nvrimserver_vers 5\n", false,
       "", 0},
      {"no address", tail, false, "", 0},
      {"no version", "vrimserver_addr_1 a\nvrimserver_port 1\nvrimserver_lang 2\n", false, "", 0},
      {"CRLF lines",
       "vrimserver_addr_2 host.example\r\nvrimserver_port 4001\r\nvrimserver_lang 2\r\n"
       "vrimserver_vers 5\r\n",
       true, "host.example", 4001},
      {"comments, blanks and overrides",
       "# servers\n\n vrimserver_addr_2 skipped\nvrimserver_addr_2 old\nvrimserver_addr_2 new\n" +
           tail + "vrimserver_port 4002junk",
       true, "new", 4002},
      {"keys are case-sensitive", "VRIMSERVER_ADDR_2 x\n" + tail, false, "", 0},
      {"value after the first blank", "vrimserver_addr_2 two words\n" + tail, true, "two words",
       4000},
      {"long value cut to 255", "vrimserver_addr_2 " + std::string(600, 'h') + "\n" + tail, true,
       std::string(255, 'h'), 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto config = ParseConfig(c.text);
    ASSERT_EQ(config.ok(), c.ok);
    // A refused text has no config to dereference below.
    if (!c.ok) continue;
    // Slots count from zero, so vrimserver_addr_2 lands in index 1.
    EXPECT_EQ(config->addresses[1], c.address_2);
    EXPECT_EQ(config->port, c.port);
    EXPECT_EQ(config->language, 2);
    EXPECT_EQ(config->version, 5);
  }
}

TEST(TwConfig, ServerRecordIsAddressThenLittleEndianPort) {
  // 4000 is 0x0FA0, hence A0 before 0F; without the explicit length 6 the string would end at the
  // first zero byte.
  EXPECT_EQ(ServerRecord({127, 0, 0, 1}, 4000), std::string("\x7F\x00\x00\x01\xA0\x0F", 6));
}

}  // namespace
}  // namespace tw_server
