// CompressData / DecompressData: a small header and a zlib stream.
#include <zlib.h>

#include <cstring>

#include "outside/engine_host/internal.h"

namespace {

// A block starts with a 12-byte header: this tag in bytes 0 to 3, the unpacked size in 4 to 7 and
// the packed size in 8 to 11. The zlib stream follows at kHeader.
constexpr unsigned char kMagic[4] = {'H', 'C', 'Z', '1'};
constexpr int kHeader = 12;
// Packed blocks come from servers; nothing larger is unpacked.
constexpr std::uint32_t kMaxUnpacked = 256u << 20;

// Low byte first whatever the machine's own byte order: 300 (0x12C) is stored as 2C 01 00 00.
void Put32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Inverse of Put32. The top byte is made unsigned before its shift, because as an int a byte of
// 128 or more would run into the sign bit.
std::uint32_t Get32(const unsigned char* at) {
  return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// Refusals leave the outputs null and zero, so a caller can't pick up stale values. Either pointer
// may be null here, as the argument checks come this way too.
bool Fail(unsigned char** out, int* out_length) {
  if (out) *out = nullptr;
  if (out_length) *out_length = 0;
  return false;
}

// `limit` is how many bytes of `in` may be read; -1 when the caller does not know.
bool Unpack(unsigned char** out, int* out_length, const unsigned char* in, long limit) {
  if (!out || !out_length || !in || (limit >= 0 && limit < kHeader)) {
    return Fail(out, out_length);
  }
  if (std::memcmp(in, kMagic, 4) != 0) return Fail(out, out_length);
  const std::uint32_t unpacked = Get32(in + 4);
  const std::uint32_t packed = Get32(in + 8);
  // Data that won't compress grows slightly when packed, so the packed size may exceed the cap by
  // 1/256 plus 64 bytes.
  if (unpacked > kMaxUnpacked || packed > kMaxUnpacked + (kMaxUnpacked >> 8) + 64) {
    return Fail(out, out_length);
  }
  // The subtraction can't go negative, as a known limit below kHeader was refused above. A limit
  // of 100 allows at most 88 packed bytes.
  if (limit >= 0 && packed > static_cast<unsigned long>(limit - kHeader)) {
    return Fail(out, out_length);
  }
  auto* block = static_cast<unsigned char*>(_ExMalloc(static_cast<int>(unpacked)));
  uLongf size = unpacked;
  // size goes in as the room in block and comes back as the bytes written, so a stream shorter
  // than the header claims is refused as well.
  if (uncompress(block, &size, in + kHeader, packed) != Z_OK || size != unpacked) {
    _ExFree(block);
    return Fail(out, out_length);
  }
  *out = block;
  *out_length = static_cast<int>(unpacked);
  return true;
}

}  // namespace

ENGINE_HOST_API bool CompressData(unsigned char** out, int* out_length, const unsigned char* in,
                                  int in_length) {
  // Null input is accepted with length zero; the result is then a header and an empty stream.
  if (!out || !out_length || in_length < 0 || (!in && in_length > 0) ||
      static_cast<std::uint32_t>(in_length) > kMaxUnpacked) {
    return Fail(out, out_length);
  }
  // The worst-case size, so compress can't run out of room; the block is cut to its real length at
  // the end.
  const uLong bound = compressBound(static_cast<uLong>(in_length));
  auto* block = static_cast<unsigned char*>(_ExMalloc(static_cast<int>(kHeader + bound)));
  uLongf packed = bound;
  if (compress(block + kHeader, &packed, in, static_cast<uLong>(in_length)) != Z_OK) {
    _ExFree(block);
    return Fail(out, out_length);
  }
  std::memcpy(block, kMagic, 4);
  Put32(block + 4, static_cast<std::uint32_t>(in_length));
  Put32(block + 8, static_cast<std::uint32_t>(packed));
  *out = static_cast<unsigned char*>(_ExRealloc(block, static_cast<int>(kHeader + packed)));
  *out_length = static_cast<int>(kHeader + packed);
  return true;
}

// With no length to check against, the header's packed size alone decides how much is read, so the
// caller must pass a complete block.
ENGINE_HOST_API bool DecompressData(unsigned char** out, int* out_length, const unsigned char* in) {
  return Unpack(out, out_length, in, -1);
}

ENGINE_HOST_API bool DecompressData(unsigned char** out, int* out_length, const unsigned char* in,
                                    int in_length) {
  // A negative length becomes 0 and is refused as shorter than the header. Passed on as -1 it
  // would mean an unknown length and switch the limit checks off.
  return Unpack(out, out_length, in, in_length < 0 ? 0 : in_length);
}
