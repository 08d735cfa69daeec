#include "tw_server/message.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace tw_server {
namespace {

// What one receive asks for when no larger message is pending; the classic client's buffer.
constexpr std::size_t kReceiveChunk = 32768;
// The header's lengths are 32 bits.
constexpr std::size_t kMessageLimit = std::numeric_limits<std::uint32_t>::max();

void Put16(char* out, std::uint16_t value) {
  out[0] = static_cast<char>(value);
  out[1] = static_cast<char>(value >> 8);
}

void Put32(char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
}

std::uint32_t Get32(const char* in) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[i]);
  return value;
}

// zlib's compress sets up a quarter megabyte of tables for every stream, and the allocator may
// hand that memory back and fault it in again each time: far more than a small message's bytes
// cost. A compressor takes a set that an earlier one left, reset to the state of a fresh one
// (so the stream is byte for byte the same), and leaves its own for the next.
class DeflateStreams {
 public:
  ~DeflateStreams() {
    for (auto& stream : idle_) deflateEnd(stream.get());
  }

  // A stream ready for a new payload at zlib's default parameters; null, with zlib's status,
  // when none can be made.
  std::unique_ptr<z_stream> Take(int* status) {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<z_stream> stream = std::move(idle_.back());
        idle_.pop_back();
        *status = Z_OK;
        return stream;
      }
    }
    auto stream = std::make_unique<z_stream>();
    // The parameters of compress (default window and memory), so the stream is the one it
    // writes.
    *status = deflateInit(stream.get(), kCompressionLevel);
    if (*status != Z_OK) return nullptr;
    return stream;
  }

  void Give(std::unique_ptr<z_stream> stream) {
    if (deflateReset(stream.get()) == Z_OK) {
      std::lock_guard lock(mutex_);
      if (idle_.size() < kMostIdle) {
        idle_.push_back(std::move(stream));
        return;
      }
    }
    deflateEnd(stream.get());
  }

 private:
  // Streams kept for reuse: as many as are usually compressing at once.
  static constexpr std::size_t kMostIdle = 4;
  std::mutex mutex_;  // a service and a client may compress on threads of one process
  std::vector<std::unique_ptr<z_stream>> idle_;
};

DeflateStreams& Streams() {
  static DeflateStreams streams;
  return streams;
}

bool Plausible(const MessageHeader& header, std::uint32_t max_length) {
  return header.totalLength >= kHeaderSize && header.totalLength <= max_length &&
         header.payloadLength <= max_length;
}

}  // namespace

void WriteHeader(const MessageHeader& header, char* out) {
  Put16(out, header.id);
  out[2] = static_cast<char>(header.language);
  out[3] = static_cast<char>(header.version);
  Put32(out + 4, header.totalLength);
  Put32(out + 8, header.payloadLength);
}

MessageHeader ReadHeader(const char* in) {
  MessageHeader header;
  header.id = static_cast<std::uint16_t>(static_cast<unsigned char>(in[0]) |
                                         static_cast<unsigned char>(in[1]) << 8);
  header.language = static_cast<std::uint8_t>(in[2]);
  header.version = static_cast<std::uint8_t>(in[3]);
  header.totalLength = Get32(in + 4);
  header.payloadLength = Get32(in + 8);
  return header;
}

platform::Result<std::vector<char>> BuildMessage(MessageHeader header,
                                                 std::span<const char> payload) {
  PayloadCompressor compressor(header, payload);
  std::size_t budget = std::numeric_limits<std::size_t>::max();
  if (compressor.Continue(&budget) == PayloadCompressor::Progress::Done)
    return compressor.TakeMessage();
  return platform::Error{compressor.error()};
}

PayloadCompressor::PayloadCompressor(MessageHeader header, std::span<const char> payload)
    : header_(header), payload_(payload) {
  if (payload.size() > kMessageLimit - kHeaderSize) {
    progress_ = Progress::Failed;
    error_ = "payload too large for one message";
    return;
  }
  int status = Z_OK;
  zlib_ = Streams().Take(&status);
  if (!zlib_) {
    Fail(status);
    return;
  }
  // Room for the whole stream at once: zlib's bound holds for any run of Z_NO_FLUSH calls that
  // ends with Z_FINISH, so no call ever waits for room.
  message_.resize(kHeaderSize + deflateBound(zlib_.get(), static_cast<uLong>(payload.size())));
  zlib_->next_out = reinterpret_cast<Bytef*>(message_.data() + kHeaderSize);
  zlib_->avail_out = static_cast<uInt>(
      std::min<std::size_t>(message_.size() - kHeaderSize, std::numeric_limits<uInt>::max()));
}

PayloadCompressor::~PayloadCompressor() {
  if (zlib_) Streams().Give(std::move(zlib_));
}

PayloadCompressor::Progress PayloadCompressor::Fail(int status) {
  progress_ = Progress::Failed;
  error_ = "cannot compress the payload (zlib " + std::to_string(status) + ")";
  message_ = {};
  return progress_;
}

PayloadCompressor::Progress PayloadCompressor::Continue(std::size_t* budget) {
  constexpr std::size_t kMostPerCall = std::numeric_limits<uInt>::max();
  while (progress_ == Progress::More && *budget > 0) {
    const std::size_t step = std::min({*budget, payload_.size() - consumed_, kMostPerCall});
    const bool last = consumed_ + step == payload_.size();
    z_stream& z = *zlib_;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload_.data())) + consumed_;
    z.avail_in = static_cast<uInt>(step);
    const int status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    consumed_ += step - z.avail_in;
    *budget -= std::min(*budget, std::max(step, std::size_t{1}));
    if (last && status == Z_STREAM_END) {
      const std::size_t compressed = z.total_out;
      if (compressed > kMessageLimit - kHeaderSize) return Fail(status);
      message_.resize(kHeaderSize + compressed);
      header_.totalLength = static_cast<std::uint32_t>(message_.size());
      header_.payloadLength = static_cast<std::uint32_t>(payload_.size());
      WriteHeader(header_, message_.data());
      progress_ = Progress::Done;
    } else if (status != Z_OK || z.avail_in != 0) {
      // The output has room for the whole stream, so zlib never stops early.
      return Fail(status);
    }
  }
  return progress_;
}

std::vector<char> PayloadCompressor::TakeMessage() {
  if (progress_ != Progress::Done) return {};
  return std::exchange(message_, {});
}

platform::Status ExpandPayload(const MessageHeader& header, std::span<const char> compressed,
                               char* out) {
  PayloadExpander expander(header, out);
  std::size_t budget = std::numeric_limits<std::size_t>::max();
  if (expander.Continue(compressed, &budget) == PayloadExpander::Progress::Done)
    return platform::Ok();
  return platform::Error{expander.error()};
}

PayloadExpander::PayloadExpander(const MessageHeader& header, char* out)
    : zlib_(std::make_unique<z_stream>()), out_(out), length_(header.payloadLength) {
  if (int status = inflateInit(zlib_.get()); status != Z_OK) {
    zlib_.reset();
    Fail("cannot expand the payload (zlib " + std::to_string(status) + ")");
  }
}

PayloadExpander::~PayloadExpander() {
  if (zlib_) inflateEnd(zlib_.get());
}

PayloadExpander::Progress PayloadExpander::Fail(std::string why) {
  progress_ = Progress::Corrupt;
  error_ = std::move(why);
  return progress_;
}

PayloadExpander::Progress PayloadExpander::Continue(std::span<const char> compressed,
                                                    std::size_t* budget) {
  constexpr std::size_t kMostPerCall = std::numeric_limits<uInt>::max();
  while (progress_ == Progress::More && *budget > 0) {
    const std::size_t step = std::min(*budget, kMostPerCall);
    const std::size_t room = length_ - produced_;
    // Once the payload is full, one spare byte shows whether the stream wants to write more.
    Bytef spare = 0;
    z_stream& z = *zlib_;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data())) + consumed_;
    z.avail_in = static_cast<uInt>(std::min(compressed.size() - consumed_, step));
    z.next_out = room ? reinterpret_cast<Bytef*>(out_ + produced_) : &spare;
    z.avail_out = static_cast<uInt>(room ? std::min(room, step) : 1);
    const uInt offered_in = z.avail_in, offered_out = z.avail_out;
    const int status = inflate(&z, Z_NO_FLUSH);
    const std::size_t read = offered_in - z.avail_in, written = offered_out - z.avail_out;
    consumed_ += read;
    if (room == 0 && written > 0)
      return Fail("payload expands to more than " + std::to_string(length_) + " bytes");
    produced_ += written;
    *budget -= std::min(*budget, std::max({read, written, std::size_t{1}}));
    if (status == Z_STREAM_END) {
      if (produced_ != length_)
        return Fail("payload expands to " + std::to_string(produced_) + " bytes, not " +
                    std::to_string(length_));
      progress_ = Progress::Done;
    } else if (status != Z_OK && !(status == Z_BUF_ERROR && (read > 0 || written > 0))) {
      // Z_BUF_ERROR without progress: the stream ends before its end mark.
      return Fail("corrupt payload (zlib " + std::to_string(status) + ")");
    }
  }
  return progress_;
}

std::span<char> MessageStream::Prepare() {
  std::size_t wanted = kReceiveChunk;
  if (buffered() >= kHeaderSize) {
    MessageHeader header = ReadHeader(buffer_.data() + start_);
    if (Plausible(header, max_length_) && header.totalLength > buffered())
      wanted = std::max(wanted, std::min<std::size_t>(header.totalLength - buffered(), buffered()));
  }
  // Consumed bytes go first, so the buffer never grows beyond one message and a chunk.
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, buffered());
    end_ -= start_;
    start_ = 0;
  }
  if (buffer_.size() - end_ < wanted) buffer_.resize(end_ + wanted);
  return {buffer_.data() + end_, buffer_.size() - end_};
}

void MessageStream::Commit(std::size_t bytes) {
  end_ += std::min(bytes, buffer_.size() - end_);
}

void MessageStream::Append(std::span<const char> bytes) {
  while (!bytes.empty()) {
    std::span<char> room = Prepare();
    std::size_t take = std::min(room.size(), bytes.size());
    std::memcpy(room.data(), bytes.data(), take);
    Commit(take);
    bytes = bytes.subspan(take);
  }
}

MessageStream::State MessageStream::Front(MessageHeader* header,
                                          std::span<const char>* message) const {
  // No length is read before the whole header is there.
  if (buffered() < kHeaderSize) return State::NeedMore;
  MessageHeader front = ReadHeader(buffer_.data() + start_);
  if (!Plausible(front, max_length_)) return State::Malformed;
  if (buffered() < front.totalLength) return State::NeedMore;
  *header = front;
  *message = {buffer_.data() + start_, front.totalLength};
  return State::Ready;
}

void MessageStream::Pop() {
  MessageHeader header;
  std::span<const char> message;
  if (Front(&header, &message) == State::Ready) start_ += header.totalLength;
  if (start_ == end_) start_ = end_ = 0;
}

void MessageStream::Clear() {
  start_ = end_ = 0;
  // A large answer's buffer is not kept once the connection that brought it is gone.
  if (buffer_.capacity() > kReceiveChunk) std::vector<char>().swap(buffer_);
}

}  // namespace tw_server
