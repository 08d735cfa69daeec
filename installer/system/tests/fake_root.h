// A fake root of its own for each test, with drive C: made and the string table loaded from
// "C:\Media\strings.txt" (ANSI).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/testing.h"
#include "strtable/resstringtable.h"

namespace installer::testing {

class FakeRoot {
 public:
  FakeRoot() { std::filesystem::create_directories(root_.path() / "drive_c"); }

  const std::filesystem::path& path() const { return root_.path(); }
  std::filesystem::path operator/(std::string_view name) const { return root_ / name; }

  // Loads a string table of "KEY\tVALUE" lines.
  bool LoadStrings(std::string_view lines) {
    platform::testing::WriteBytes(root_ / "drive_c" / "Media" / "strings.txt", lines);
    return strtable::g_StringTable.Load("C:\\Media\\strings.txt");
  }

 private:
  platform::testing::TempDir root_;
  platform::testing::ScopedEnv env_{"CASTELLAN_ROOT", root_.path().string()};
};

}  // namespace installer::testing
