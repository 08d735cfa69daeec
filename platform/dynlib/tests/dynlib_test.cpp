/*
 * Checks that decorated C++ names reduce to their plain export, and that a loader searches the
 * folder it was given, not the current one, by calling into a real library.
 */
#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/testing.h"

namespace platform::dynlib {
namespace {

TEST(Dynlib, DecoratedNamesMapToThePlainExport) {
  EXPECT_EQ(ExportedName("?TW_SendRequest@@YAKPADH@Z"), "TW_SendRequest");
  EXPECT_EQ(ExportedName("?Upload@@YAXPBD0000@Z"), "Upload");
  EXPECT_EQ(ExportedName("InitSXP"), "InitSXP");
  // With no @@ to end the name, the input comes back whole, question mark included.
  EXPECT_EQ(ExportedName("?broken"), "?broken");
}

TEST(Dynlib, LoadsFromTheHostFolderWhateverTheCase) {
  SystemLoader loader(process::OwnFolder());
  auto module = loader.Load("test_lib.dll");
  ASSERT_TRUE(module.ok()) << module.error();
  auto answer = reinterpret_cast<int (*)(int)>(loader.Find(*module, "?Test_Answer@@YAHH@Z"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(1), 43);
  EXPECT_EQ(loader.Find(*module, "?Missing@@YAXXZ"), nullptr);
  // Comes last, since answer points into the module's code.
  loader.Free(*module);
}

TEST(Dynlib, NeverLoadsFromTheCurrentFolder) {
  testing::TempDir empty;
  // The library loads from this folder in the test above, so a fallback to the current folder
  // would succeed here.
  testing::ScopedCurrentDir cwd(process::OwnFolder());
  SystemLoader loader(empty.path());
  auto module = loader.Load("Test_Lib.DLL");
  ASSERT_FALSE(module.ok());
  EXPECT_NE(module.error().find("not found"), std::string::npos);
  EXPECT_FALSE(loader.Load("..\\Test_Lib.DLL").ok());
}

}  // namespace
}  // namespace platform::dynlib
