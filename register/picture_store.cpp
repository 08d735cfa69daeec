/*
 * Looks a picture up by group and name in the built-in table and decodes its bytes on each call,
 * keeping no cache, so a caller that needs a picture often should hold on to it.
 */
#include "register/picture_store.h"

#include "register/text_case.h"

namespace register_wizard {

std::optional<std::span<const std::uint8_t>> FindStoredPicture(std::string_view group,
                                                               std::string_view name) {
  const std::string g = UpperCase(group), n = UpperCase(name);
  // A linear search where the first match wins; only the arguments are raised to upper case, so
  // table entries must already be.
  for (const StoredPicture& p : StoredPictures())
    if (g == p.group && n == p.name) return p.bytes;
  return std::nullopt;
}

platform::forms::PicturePtr PictureFromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  return platform::forms::DecodePicture(bytes);
}

std::optional<platform::forms::PicturePtr> LoadLanguagePicture(const WizardState& state,
                                                               std::string_view name) {
  auto bytes = FindStoredPicture(state.LanguageName, name);
  if (!bytes) return std::nullopt;
  return PictureFromBytes(*bytes);
}

}  // namespace register_wizard
