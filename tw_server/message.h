// The online service's wire format, both directions: a 12-byte little-endian `MessageHeader`
// followed by the payload as one zlib stream (what zlib's compress writes).
//
//   offset 0  u16 id             request id; an answer carries its request's id
//          2  u8  language       configured language number
//          3  u8  version        configured version number
//          4  u32 totalLength    whole message, header included
//          8  u32 payloadLength  payload before compression
//
// Lengths come from the peer, so nothing is allocated or expanded before they pass
// kMaxMessageLength. Shared by the client and the stand-in service. Not thread-safe per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

struct z_stream_s;

namespace tw_server {

inline constexpr std::size_t kHeaderSize = 12;
// Bound on totalLength and payloadLength taken from a peer: far above any page, map or file
// the game exchanges, far below what would let a peer exhaust memory.
inline constexpr std::uint32_t kMaxMessageLength = 64u << 20;
// zlib's level for every payload sent (zlib's default, -1): both peers expand any level.
inline constexpr int kCompressionLevel = -1;

struct MessageHeader {
  std::uint16_t id = 0;
  std::uint8_t language = 0;
  std::uint8_t version = 0;
  std::uint32_t totalLength = 0;
  std::uint32_t payloadLength = 0;
};

void WriteHeader(const MessageHeader& header, char* out);  // 12 bytes
MessageHeader ReadHeader(const char* in);                  // 12 bytes

// Compresses `payload` (kCompressionLevel) and frames it under `header`'s id, language and version;
// the lengths are filled in. An error when zlib fails or the message would not fit the header.
// PayloadCompressor in one call.
platform::Result<std::vector<char>> BuildMessage(MessageHeader header,
                                                 std::span<const char> payload);

// Builds one message as BuildMessage does, a budget of payload bytes at a time: compressing a
// large payload takes long, so a caller that serves others meanwhile spreads it over several
// passes. The bytes are the same whatever the budgets.
class PayloadCompressor {
 public:
  enum class Progress {
    More,    // the budget ran out first
    Done,    // the whole message is ready for TakeMessage
    Failed,  // see error()
  };

  // `payload` stays in place until the end; `header` gives the id, language and version.
  PayloadCompressor(MessageHeader header, std::span<const char> payload);
  ~PayloadCompressor();
  PayloadCompressor(const PayloadCompressor&) = delete;
  PayloadCompressor& operator=(const PayloadCompressor&) = delete;

  // Goes on with at most `*budget` more bytes of the payload and takes what it read from
  // `*budget` (at least one byte a call, so the end of the payload costs budget too).
  Progress Continue(std::size_t* budget);
  // The whole message once Done; empty afterwards.
  std::vector<char> TakeMessage();
  const std::string& error() const { return error_; }

 private:
  Progress Fail(int status);

  std::unique_ptr<z_stream_s> zlib_;
  MessageHeader header_;
  std::span<const char> payload_;
  std::size_t consumed_ = 0;  // bytes of the payload given to zlib
  std::vector<char> message_;
  Progress progress_ = Progress::More;
  std::string error_;
};

// Expands the zlib stream of a whole message into `out` (payloadLength bytes). An error unless
// zlib succeeds with exactly payloadLength bytes.
platform::Status ExpandPayload(const MessageHeader& header, std::span<const char> compressed,
                               char* out);

// Expands one message's payload a budget at a time: a few kilobytes on the wire can stand for
// 64 MiB, so a caller that must keep each pass short spreads the work over several. The
// compressed bytes may move between calls (a stream compacts its buffer); only positions are
// kept. Succeeds exactly when ExpandPayload would.
class PayloadExpander {
 public:
  enum class Progress {
    More,     // the budget ran out first
    Done,     // exactly payloadLength bytes, and the stream's end
    Corrupt,  // see error()
  };

  // Expands into `out`, which holds payloadLength bytes and stays in place until the end.
  PayloadExpander(const MessageHeader& header, char* out);
  ~PayloadExpander();
  PayloadExpander(const PayloadExpander&) = delete;
  PayloadExpander& operator=(const PayloadExpander&) = delete;

  // Goes on with `compressed`, the message's whole zlib stream. Reads and writes at most
  // `*budget` bytes each, and takes the larger of the two from `*budget`.
  Progress Continue(std::span<const char> compressed, std::size_t* budget);
  const std::string& error() const { return error_; }

 private:
  Progress Fail(std::string why);

  std::unique_ptr<z_stream_s> zlib_;
  char* out_;
  std::size_t length_;        // payloadLength
  std::size_t produced_ = 0;  // bytes of `out_` written
  std::size_t consumed_ = 0;  // bytes of the stream read
  Progress progress_ = Progress::More;
  std::string error_;
};

// Reassembles messages from the bytes of one connection. Bytes go in at the end (Prepare +
// Commit); whole messages come out at the front (Front + Pop).
class MessageStream {
 public:
  // `max_length`: the largest totalLength and payloadLength taken from this peer.
  explicit MessageStream(std::uint32_t max_length = kMaxMessageLength) : max_length_(max_length) {}

  enum class State {
    NeedMore,   // the front message is not complete yet
    Ready,      // a whole message is at the front
    Malformed,  // the front header's lengths are impossible or over the bound: drop the stream
  };

  // Room for more bytes: at least a receive chunk, and toward the rest of the front message when
  // its header is known, growing with what has arrived (so a large message arrives in few
  // receives, and a peer that only declares a large message gets no large buffer).
  std::span<char> Prepare();
  void Commit(std::size_t bytes);
  void Append(std::span<const char> bytes);

  // Looks at the front. For Ready, `header` and `message` (header + zlib stream) describe it;
  // they stay valid until the next Pop, Prepare or Append.
  State Front(MessageHeader* header, std::span<const char>* message) const;
  void Pop();
  void Clear();
  std::size_t buffered() const { return end_ - start_; }

 private:
  std::uint32_t max_length_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;  // first byte not yet consumed
  std::size_t end_ = 0;    // one past the last byte received
};

}  // namespace tw_server
