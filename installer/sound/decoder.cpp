/*
 * Chooses a decoder class from the extension of a path alone. Nothing is opened here, so the
 * decoder returned still needs its Open, and that can fail.
 */
#include "installer/sound/decoder.h"

#include <cctype>

#include "installer/sound/sound.h"

namespace installer::sound {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, so a char above 127 goes through unsigned
           // char first.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::unique_ptr<SoundDecoder> CreateDecoder(std::string_view path) {
  if (path.size() < 3) return nullptr;
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  std::string_view extension = path.substr(dot + 1);
  if (EqualsIgnoringCase(extension, "wav")) return std::make_unique<WavDecoder>();
  if (EqualsIgnoringCase(extension, "ogg")) return std::make_unique<OggDecoder>();
  return nullptr;
}

}  // namespace installer::sound
