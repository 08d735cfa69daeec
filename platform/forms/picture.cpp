// The picture loader: it knows each format by its first bytes and hands the bytes to that
// format's decoder. A refusal gives nullptr and one line on standard error that says why.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/forms.h"
#include "platform/forms/picture_decoders.h"

namespace platform::forms {
namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

decoders::Decoded Decode(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  if (StartsWith(bytes, "GIF8"sv)) return decoders::DecodeGif(bytes);
  if (StartsWith(bytes, "\xFF\xD8"sv)) return decoders::DecodeJpeg(bytes);
  if (StartsWith(bytes, "\x89PNG"sv)) return decoders::DecodePng(bytes);
  if (StartsWith(bytes, "BM"sv)) return decoders::DecodeBmp(bytes);
  if (StartsWith(bytes, "\0\0\1\0"sv)) return decoders::DecodeIcon(bytes);
  return Error{"not a picture the loader knows (GIF, JPEG, PNG, BMP or icon)"};
}

}  // namespace

PicturePtr DecodePicture(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  auto decoded = Decode(bytes);
  if (!decoded) {
    std::fprintf(stderr, "forms: picture not decoded: %s\n", decoded.error().c_str());
    return nullptr;
  }
  return std::move(decoded).value();
}

PicturePtr EmptyPicture() {
  static const PicturePtr empty = std::make_shared<Picture>();
  return empty;
}

}  // namespace platform::forms
