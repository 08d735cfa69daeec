// The router and the real QD_Server.DLL together: a request text goes in, a decoded LW_show
// answer comes out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messaging/request_router.h"
#include "outside/ravelin2_host/ravelin2_host.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace {

using messaging::CommandList;

TEST(QdRouting, OpenThroughTheRouterComesBackAsLwShow) {
  platform::testing::TempDir game;
  platform::testing::ScopedCurrentDir cwd(game.path());
  platform::testing::WriteBytes(game / "page.zep", "#text(hello)\n");

  platform::dynlib::SystemLoader loader(platform::process::OwnFolder());
  messaging::DebugLog log;
  long blocks_before = ravelin2_host::LiveBlocks();
  {
    messaging::RequestRouter router(loader, log);
    router.BindServer("QD", "QD_Server.DLL");
    ASSERT_EQ(router.servers().size(), 1u);
    // What the browser's outgoing processing does to every server command.
    router.SetOutgoingHook([](messaging::Browser*, CommandList& list, bool) {
      for (int i = 0; i < list.count; ++i) {
        list.AddArgumentTo(i, "25", 3);
        list.AddArgumentTo(i, "key", 4);
      }
    });
    std::string name, page, gid;
    router.SetAnswerHook([&](CommandList& answer, const messaging::PendingRequest&) {
      ASSERT_EQ(answer.count, 1);
      ASSERT_EQ(answer.commands[0].argc, 2);
      name = answer.commands[0].name;
      page.assign(answer.commands[0].args[0], answer.commands[0].arglens[0]);
      gid.assign(answer.commands[0].args[1], answer.commands[0].arglens[1]);
    });

    EXPECT_EQ(router.RouteRequest(nullptr, "QD|open&page.zep", true), 1);
    router.ProcessServers();
    router.ProcessAnswers();
    EXPECT_EQ(name, "LW_show");
    EXPECT_EQ(page, "#text(hello)\n");
    EXPECT_EQ(gid, "25");
    EXPECT_TRUE(router.pending().empty());

    // Left open: unloading the library frees it with everything else the server holds.
    EXPECT_EQ(router.RouteRequest(nullptr, "QD|open&page.zep", true), 2);
  }
  EXPECT_EQ(ravelin2_host::LiveBlocks(), blocks_before);
  EXPECT_EQ(ravelin2_host::OpenFiles(), 0);
}

}  // namespace
