// The wizard's pictures: stored in the program itself, one group per language (DUTCH, ENGLISH,
// FRENCH, GERMAN, ITALIAN, SPANISH) of the same 23 names, found by group and name without
// regard to case. The artwork is drawn at build time (register/artwork).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/forms.h"
#include "register/wizard_state.h"

namespace register_wizard {

struct StoredPicture {
  const char* group;  // upper case
  const char* name;   // upper case
  std::span<const std::uint8_t> bytes;
};

// Every stored picture (generated source).
std::span<const StoredPicture> StoredPictures();

// The bytes of `name` in `group`, case ignored; nullopt when the store has no such entry.
std::optional<std::span<const std::uint8_t>> FindStoredPicture(std::string_view group,
                                                               std::string_view name);

// `PictureFromBytes`: the picture the bytes encode, or nullptr; never an error.
platform::forms::PicturePtr PictureFromBytes(std::span<const std::uint8_t> bytes);

// `LoadLanguagePicture`: the picture `name` of the group `LanguageName`. nullopt when the store
// has no such entry (the caller decides what that means); a nullptr picture when its bytes do
// not decode.
std::optional<platform::forms::PicturePtr> LoadLanguagePicture(const WizardState& state,
                                                               std::string_view name);

}  // namespace register_wizard
