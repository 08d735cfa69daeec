#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net.h"

namespace platform::net {
namespace {

// An echo request to the loopback address comes back as a reply with our identifier and data,
// whichever kind of socket the system allowed.
TEST(IcmpSocket, EchoToLoopbackComesBack) {
  auto socket = IcmpSocket::Open();
  if (!socket) GTEST_SKIP() << socket.error();
  std::vector<std::uint8_t> request{8, 0, 0, 0, 0x34, 0x12, 1, 0, 'E', 'E', 'E', 'E'};
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < request.size(); i += 2) sum += request[i] | request[i + 1] << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  request[2] = static_cast<std::uint8_t>(~sum);
  request[3] = static_cast<std::uint8_t>(~sum >> 8);
  ASSERT_TRUE(socket->SendTo({127, 0, 0, 1}, request));

  std::optional<IcmpMessage> reply;
  for (int i = 0; i < 200 && !(reply && reply->bytes[0] == 0); ++i) {
    reply = socket->Receive();  // a raw socket also sees the request itself
    if (!reply) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(reply && reply->bytes[0] == 0) << "no echo reply";
  EXPECT_EQ(reply->from, (Ipv4{127, 0, 0, 1}));
  ASSERT_EQ(reply->bytes.size(), request.size());
  EXPECT_EQ(reply->bytes[4], 0x34);
  EXPECT_EQ(reply->bytes[5], 0x12);
  EXPECT_EQ(std::vector(reply->bytes.begin() + 8, reply->bytes.end()),
            std::vector(request.begin() + 8, request.end()));
}

}  // namespace
}  // namespace platform::net
