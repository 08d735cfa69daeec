// The shared library as the browser binds it: by file name from the host program's folder and
// by the decorated entry-point names.
#include <gtest/gtest.h>

#include "platform/dynlib.h"
#include "platform/process.h"
#include "tw_server/tw_server.h"

namespace tw_server {
namespace {

TEST(TwServerLibrary, ExportsTheSixEntryPoints) {
  platform::dynlib::SystemLoader loader(platform::process::OwnFolder());
  auto module = loader.Load("TW_Server.DLL");
  ASSERT_TRUE(module.ok()) << module.error();
  for (const char* name :
       {"?TW_SendRequest@@YAKPADH@Z", "?TW_GetRequestResult@@YAKKPAPADPAH@Z", "?TW_Process@@YAXXZ",
        "?TW_CloseAll@@YAXXZ", "?TW_CloseRequest@@YAXK@Z", "TW_InitAll"})
    EXPECT_NE(loader.Find(*module, name), nullptr) << name;
  auto get = reinterpret_cast<decltype(&TW_GetRequestResult)>(
      loader.Find(*module, "?TW_GetRequestResult@@YAKKPAPADPAH@Z"));
  char* data = nullptr;
  int length = 0;
  EXPECT_EQ(get(1, &data, &length), REQUEST_NOT_INITIALISED);
  loader.Free(*module);
}

}  // namespace
}  // namespace tw_server
