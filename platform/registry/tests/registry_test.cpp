/*
 * Tests the registry through its public functions, each store test under a temporary root of its
 * own, so it begins with no saved values. The concurrency test starts this same test program again
 * through a shell, with a filter that runs only the helper at the end; the helper finds the store
 * through the inherited environment.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/testing.h"

namespace platform::registry {
namespace {

using platform::testing::ScopedEnv;
using platform::testing::TempDir;

constexpr char kGameKey[] = "SOFTWARE\\TarnwellWorks\\Castellan";

TEST(Registry, ValuesRoundTripWithoutRegardToCase) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  EXPECT_FALSE(ReadString(Hive::CurrentUser, kGameKey, "InstallDir").ok());
  ASSERT_TRUE(WriteString(Hive::CurrentUser, kGameKey, "InstallDir", "C:\\Games\\Castellan").ok());
  auto value = ReadString(Hive::CurrentUser, "software\\tarnwellworks\\CASTELLAN", "installdir");
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(*value, "C:\\Games\\Castellan");
  // Nothing was written to this key itself; it exists because writing a value creates the keys
  // above.
  EXPECT_TRUE(KeyExists(Hive::CurrentUser, "SOFTWARE\\TarnwellWorks"));
  EXPECT_FALSE(KeyExists(Hive::LocalMachine, kGameKey));  // hives are separate
  // Texts with separators, line breaks and quotes survive the store.
  std::string odd = "\"C:\\x\" -AdditionalInstall\t%25\r\n";
  // The literal "%25" must come back as three characters, so the store has to hold it as "%2525".
  ASSERT_TRUE(WriteString(Hive::CurrentUser, kGameKey, "Odd", odd).ok());
  EXPECT_EQ(*ReadString(Hive::CurrentUser, kGameKey, "Odd"), odd);
}

TEST(Registry, WindowsProvidesTheProgramFolder) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  EXPECT_EQ(*ReadString(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                        "ProgramFilesDir"),
            "C:\\Program Files");
}

TEST(Registry, DeleteKeyTakesValuesAndSubkeys) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  ASSERT_TRUE(WriteString(Hive::CurrentUser, kGameKey, "A", "1").ok());
  ASSERT_TRUE(WriteString(Hive::CurrentUser, std::string(kGameKey) + "\\Sub", "B", "2").ok());
  // Shares the deleted key's spelling as a prefix but has no "\" after it, so it is a neighbour
  // and must survive.
  ASSERT_TRUE(WriteString(Hive::CurrentUser, "SOFTWARE\\TarnwellWorks\\CastellanX", "C", "3").ok());
  ASSERT_TRUE(DeleteKey(Hive::CurrentUser, kGameKey).ok());
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, kGameKey));
  EXPECT_FALSE(KeyExists(Hive::CurrentUser, std::string(kGameKey) + "\\Sub"));
  EXPECT_TRUE(ReadString(Hive::CurrentUser, "SOFTWARE\\TarnwellWorks\\CastellanX", "C").ok());
  EXPECT_FALSE(DeleteKey(Hive::CurrentUser, kGameKey).ok());
  EXPECT_FALSE(DeleteValue(Hive::CurrentUser, "SOFTWARE\\TarnwellWorks\\CastellanX", "nope").ok());
  EXPECT_TRUE(DeleteValue(Hive::CurrentUser, "SOFTWARE\\TarnwellWorks\\CastellanX", "c").ok());
}

// Writers in separate processes, all at once: no value may be lost.
TEST(Registry, ConcurrentWritersInOtherProcessesLoseNothing) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  // After -c and the script, sh takes the next arguments as $0 and $1: here this program's path
  // and the writer's number. Three writers with 20 values each give 60 names, "0-1" to "2-20". A
  // failing helper ends its loop with 1, which Wait reports below.
  const char* script =
      "for i in $(seq 1 20); do \"$0\" --gtest_filter=Registry.WriteOneValueHelper "
      "--value=\"$1-$i\" >/dev/null || exit 1; done";
  std::vector<process::Child> writers;
  for (int w = 0; w < 3; ++w) {
    auto child = process::Start(
        "/bin/sh", {"-c", script, process::OwnProgramPath().string(), std::to_string(w)});
    ASSERT_TRUE(child.ok());
    writers.push_back(*child);
  }
  for (auto& writer : writers) EXPECT_EQ(writer.Wait(), 0);
  // Exit codes alone would not do: a helper that skipped would also exit with 0, and a lost value
  // shows only when read back.
  for (int w = 0; w < 3; ++w)
    for (int i = 1; i <= 20; ++i) {
      std::string name = std::to_string(w) + "-" + std::to_string(i);
      EXPECT_TRUE(ReadString(Hive::CurrentUser, kGameKey, name).ok()) << name;
    }
}

// Gives "1-7" for "--value=1-7", 8 being the length of the prefix; empty when the option is
// absent, which makes the helper skip.
std::string ValueArgument() {
  for (const std::string& argument : ::testing::internal::GetArgvs())
    if (argument.rfind("--value=", 0) == 0) return argument.substr(8);
  return "";
}

// Run by the test above as a separate process; does nothing in a normal test run.
TEST(Registry, WriteOneValueHelper) {
  std::string name = ValueArgument();
  if (name.empty()) GTEST_SKIP() << "helper for the concurrency test";
  ASSERT_TRUE(WriteString(Hive::CurrentUser, kGameKey, name, "x").ok());
}

}  // namespace
}  // namespace platform::registry
