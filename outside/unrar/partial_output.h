// Where "unrar.dll" writes an entry while it unpacks it: ".<name>.partial-XXXXXX" beside the
// entry's file, renamed to the file once complete. A program killed meanwhile leaves it behind;
// the installer's next start finds it by this rule and removes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unrar {

// The random part after the prefix (mkstemp's "XXXXXX").
inline constexpr std::size_t kPartialOutputTail = 6;

inline std::string PartialOutputPrefix(std::string_view file_name) {
  std::string prefix = ".";
  prefix += file_name;
  prefix += ".partial-";
  return prefix;
}

}  // namespace unrar
