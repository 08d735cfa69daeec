// The deliverable as the engine sees it: "sxpbrowser.dll" loaded by file name, with its
// sixteen entry points, started, and unloaded again without leaving host-heap blocks behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "outside/engine_host/engine_host.h"
#include "platform/dynlib.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace {

// Every name is checked before any is called. The keys and InitSXP are then looked up by plain
// name, though the loop above asks for the key functions by their decorated ones.
TEST(SxpbrowserLibrary, ExportsTheSixteenEntryPointsAndUnloadsClean) {
  platform::testing::TempDir folder;
  platform::testing::ScopedCurrentDir cwd(folder.path());
  // Counted before the load, so blocks the library takes while loading must be given back too.
  long blocks = engine_host::LiveBlocks();
  platform::dynlib::SystemLoader loader(platform::process::OwnFolder());
  platform::Result<platform::dynlib::Module> library = loader.Load("sxpbrowser.dll");
  ASSERT_TRUE(library) << library.error();
  for (const char* name :
       {"InitSXP", "RunSXP", "OpenRef", "ProcessSXP", "ResizeSXP", "CloseSXP", "SXP_Refresh",
        "SXP_StepBack", "SXP_StepForw", "SXP_GetVar", "SXP_SetVar", "?GetAccessKey@@YAPADH@Z",
        "?SetAccessKey@@YAXHPAD@Z", "?StartDownloadInternetFile@@YAXPAD00@Z",
        "?ProcessDownloadInternetFiles@@YAXXZ", "?SendRecBuffer@@YAXPAEH_N@Z"}) {
    EXPECT_NE(loader.Find(*library, name), nullptr) << name;
  }
  auto set_key = reinterpret_cast<void (*)(int, char*)>(loader.Find(*library, "SetAccessKey"));
  auto get_key = reinterpret_cast<char* (*)(int)>(loader.Find(*library, "GetAccessKey"));
  char key[] = "ABCDEFGHIJKLMNOPQRST";
  set_key(4, key);
  // The 20 letters come back cut to 15, A to O, so a long key is shortened rather than refused.
  // Slot 8 answers null.
  EXPECT_STREQ(get_key(4), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(get_key(8), nullptr);
  auto init = reinterpret_cast<void (*)()>(loader.Find(*library, "InitSXP"));
  ASSERT_NE(init, nullptr);
  init();
  // Proves that InitSXP took host-heap blocks. Without this the equality after Free could hold
  // with nothing to release.
  EXPECT_GT(engine_host::LiveBlocks(), blocks);
  loader.Free(*library);
  EXPECT_EQ(engine_host::LiveBlocks(), blocks);
}

}  // namespace
