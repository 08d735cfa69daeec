// The string table's list of game archives: "PATH_SOURCE0" to "PATH_SOURCE127", each of the form
// "<marker>:<archive> <size>", e.g. "cd1:data1.rar 1000". The marker is a file whose presence in
// the disc folder shows that the right disc is in; the size is what the archive unpacks to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace installer::install {

inline constexpr int kSourceSlots = 128;

struct SourceEntry {
  std::string marker;   // no blank, no ":"
  std::string archive;  // relative to the disc folder, no blank
};

// The key of slot `n` ("PATH_SOURCE<n>").
std::string SourceKey(int n);

// The marker and the archive of a value; nullopt for an empty value, one without ":", or one
// without a blank after the archive name.
std::optional<SourceEntry> ParseSourceEntry(std::string_view value);

// What a value adds to the total: the decimal number after its first blank (0 when there is
// none). Counted in 64 bits, so archive sets above 4 GiB add up.
std::uint64_t SourceSize(std::string_view value);

}  // namespace installer::install
