#include "tw_server/message.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <limits>
#include <string>
#include <vector>

namespace tw_server {
namespace {

TEST(TwMessage, HeaderIsLittleEndianInItsFixedLayout) {
  char bytes[kHeaderSize];
  WriteHeader({0x0102, 0x03, 0x04, 0x05060708, 0x090A0B0C}, bytes);
  EXPECT_EQ(std::string(bytes, kHeaderSize),
            std::string("\x02\x01\x03\x04\x08\x07\x06\x05\x0C\x0B\x0A\x09", 12));
  MessageHeader header = ReadHeader(bytes);
  EXPECT_EQ(header.id, 0x0102);
  EXPECT_EQ(header.totalLength, 0x05060708u);
  EXPECT_EQ(header.payloadLength, 0x090A0B0Cu);
}

TEST(TwMessage, StreamWaitsForWholeMessagesAndFindsTheirEnds) {
  std::string payload(5000, 'z');
  auto message = BuildMessage({9, 1, 2, 0, 0}, payload);
  ASSERT_TRUE(message.ok());
  MessageStream stream;
  MessageHeader header;
  std::span<const char> whole;
  // Fewer than 12 bytes are never read as a header, whatever they hold.
  stream.Append(std::span<const char>(message->data(), 11));
  EXPECT_EQ(stream.Front(&header, &whole), MessageStream::State::NeedMore);
  stream.Append(std::span<const char>(message->data() + 11, message->size() - 11));
  stream.Append(*message);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(stream.Front(&header, &whole), MessageStream::State::Ready);
    EXPECT_EQ(header.id, 9);
    std::string expanded(header.payloadLength, '\0');
    ASSERT_TRUE(ExpandPayload(header, whole.subspan(kHeaderSize), expanded.data()).ok());
    EXPECT_EQ(expanded, payload);
    stream.Pop();
  }
  EXPECT_EQ(stream.buffered(), 0u);
}

TEST(TwMessage, StreamBoundsDeclaredLengthsAndGrowsOnlyWithArrivingBytes) {
  char head[kHeaderSize];
  WriteHeader({1, 0, 0, 60u << 20, 60u << 20}, head);
  MessageStream stream;
  stream.Append(std::span<const char>(head, kHeaderSize));
  // A header alone does not buy a buffer of the size it declares.
  EXPECT_LT(stream.Prepare().size(), 1u << 20);
  stream.Append(std::string(3u << 20, 'x'));
  EXPECT_GE(stream.Prepare().size(), 1u << 20);  // but a big message still comes in big reads
  MessageHeader header;
  std::span<const char> whole;
  EXPECT_EQ(stream.Front(&header, &whole), MessageStream::State::NeedMore);

  MessageStream bounded(1u << 20);
  bounded.Append(std::span<const char>(head, kHeaderSize));
  EXPECT_EQ(bounded.Front(&header, &whole), MessageStream::State::Malformed);
}

TEST(TwMessage, EmptyPayloadRoundTrips) {
  auto message = BuildMessage({1, 0, 0, 0, 0}, {});
  ASSERT_TRUE(message.ok());
  MessageHeader header = ReadHeader(message->data());
  EXPECT_EQ(header.payloadLength, 0u);
  EXPECT_EQ(header.totalLength, message->size());
  EXPECT_TRUE(
      ExpandPayload(header, std::span<const char>(*message).subspan(kHeaderSize), nullptr).ok());
}

// The expander in steps of any size agrees with expanding in one call, on sound and broken
// streams alike, and never works past its budget.
TEST(TwMessage, ExpandingInStepsAgreesWithOneCall) {
  std::string payload;
  for (int i = 0; i < 500; ++i) payload += "line " + std::to_string(i * 7919 % 1000) + "\n";
  auto built = BuildMessage({1, 0, 0, 0, 0}, payload);
  ASSERT_TRUE(built.ok());
  const std::string whole(built->begin(), built->end());
  const MessageHeader sound = ReadHeader(whole.data());
  MessageHeader fewer = sound, more = sound;
  fewer.payloadLength -= 1;
  more.payloadLength += 1;
  std::string flipped = whole;
  flipped[whole.size() / 2] ^= 0x40;
  struct Case {
    const char* what;
    MessageHeader header;
    std::string message;
    bool ok;
  };
  const Case cases[] = {
      {"sound", sound, whole, true},
      {"declares a byte fewer", fewer, whole, false},
      {"declares a byte more", more, whole, false},
      {"stream cut short", sound, whole.substr(0, whole.size() - 9), false},
      {"a bit flipped", sound, flipped, false},
  };
  for (const Case& c : cases) {
    std::span<const char> compressed = std::span<const char>(c.message).subspan(kHeaderSize);
    std::string once(c.header.payloadLength, '\0');
    EXPECT_EQ(ExpandPayload(c.header, compressed, once.data()).ok(), c.ok) << c.what;
    for (size_t step : {size_t{1}, size_t{100}, size_t{4096}}) {
      SCOPED_TRACE(std::string(c.what) + ", steps of " + std::to_string(step));
      std::string stepped(c.header.payloadLength, '\0');
      PayloadExpander expander(c.header, stepped.data());
      PayloadExpander::Progress progress = PayloadExpander::Progress::More;
      // Every call takes at least one byte of budget.
      const size_t most_calls = (payload.size() + whole.size()) / step + 10;
      size_t calls = 0;
      while (progress == PayloadExpander::Progress::More && calls < most_calls) {
        // A fresh copy each step: the stream may move between calls.
        std::string moved(compressed.begin(), compressed.end());
        size_t budget = step;
        progress = expander.Continue(moved, &budget);
        ++calls;
      }
      EXPECT_EQ(progress,
                c.ok ? PayloadExpander::Progress::Done : PayloadExpander::Progress::Corrupt)
          << expander.error();
      if (c.ok) {
        EXPECT_TRUE(stepped == payload);
        EXPECT_GE(calls, payload.size() / step);
      }
    }
  }
}

// Compressing in steps of any budget gives the bytes of one call, which are zlib's own one-call
// stream (what compress writes) at every size, and they expand back; each call takes budget,
// so a budget of `step` bytes never reads more.
TEST(TwMessage, CompressingInStepsGivesTheBytesOfOneCall) {
  constexpr size_t kAll = std::numeric_limits<size_t>::max();
  // Sizes from none through small messages to the window's edge and several blocks.
  for (size_t size : {0, 1, 100, 511, 512, 513, 4096, 16384, 16385, 32768, 32769, 200000}) {
    std::string payload(size, '\0');
    std::uint32_t state = 3;
    for (size_t i = 0; i < size; ++i) {
      state = state * 1664525 + 1013904223;
      // Runs of text with bursts of noise, so matches cross every step's edge.
      payload[i] = (i / 700) % 3 ? "castle gold tower "[i % 18] : static_cast<char>(state >> 24);
    }
    auto once = BuildMessage({42, 7, 3, 0, 0}, payload);
    ASSERT_TRUE(once.ok()) << once.error();
    const MessageHeader header = ReadHeader(once->data());
    EXPECT_EQ(header.id, 42);
    EXPECT_EQ(header.language, 7);
    EXPECT_EQ(header.version, 3);
    EXPECT_EQ(header.totalLength, once->size());
    EXPECT_EQ(header.payloadLength, size);
    std::string expanded(size, '\0');
    EXPECT_TRUE(
        ExpandPayload(header, std::span<const char>(*once).subspan(kHeaderSize), expanded.data())
            .ok());
    EXPECT_TRUE(expanded == payload) << size;
    std::vector<char> zlib_alone(compressBound(size));
    uLongf length = zlib_alone.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(zlib_alone.data()), &length,
                        reinterpret_cast<const Bytef*>(payload.data()), size, kCompressionLevel),
              Z_OK);
    zlib_alone.resize(length);
    EXPECT_EQ(static_cast<unsigned char>((*once)[kHeaderSize]), 0x78) << size;  // 32 KiB window
    EXPECT_TRUE(std::vector<char>(once->begin() + kHeaderSize, once->end()) == zlib_alone) << size;
    for (size_t step : {size_t{1}, size_t{1000}, size_t{65536}, kAll}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", steps of " + std::to_string(step));
      PayloadCompressor compressor({42, 7, 3, 0, 0}, payload);
      PayloadCompressor::Progress progress = PayloadCompressor::Progress::More;
      size_t calls = 0;
      for (; progress == PayloadCompressor::Progress::More && calls <= size; ++calls) {
        size_t budget = step;
        progress = compressor.Continue(&budget);
        EXPECT_LE(budget, step);
      }
      ASSERT_EQ(progress, PayloadCompressor::Progress::Done) << compressor.error();
      EXPECT_EQ(calls, size == 0 ? 1 : (size - 1) / step + 1);
      EXPECT_TRUE(compressor.TakeMessage() == *once);
      EXPECT_TRUE(compressor.TakeMessage().empty());
    }
  }
}

}  // namespace
}  // namespace tw_server
