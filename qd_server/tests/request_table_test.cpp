#include "qd_server/request_table.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "outside/ravelin2_host/ravelin2_host.h"
#include "platform/clock.h"
#include "platform/testing.h"

namespace qd_server {
namespace {

using messaging::CommandList;
using messaging::REQUEST_READY;
using platform::testing::WriteBytes;
using ::testing::HasSubstr;

// A command as the browser sends it: its own arguments, then the GID and the access key, each
// of those two with its NUL counted.
struct Sent {
  const char* name;
  std::initializer_list<const char*> arguments;
};

std::string Request(std::initializer_list<Sent> commands, const char* gid = "25") {
  CommandList list;
  for (const Sent& command : commands) {
    list.AddCommand(command.name);
    for (const char* argument : command.arguments)
      list.AddArgument(argument, static_cast<int>(std::strlen(argument)));
    list.AddArgument(gid, static_cast<int>(std::strlen(gid)) + 1);
    list.AddArgument("key", 4);
  }
  std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

std::string U16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
std::string U32(int value) {
  return U16(value & 0xFFFF) + U16(value >> 16);
}
std::string Arg(const std::string& bytes) {
  return U32(static_cast<int>(bytes.size())) + bytes;
}

const std::string kEmptyList("\0\0", 2);

class RequestTableTest : public ::testing::Test {
 protected:
  void SetUp() override { blocks_before_ = ravelin2_host::LiveBlocks(); }
  void TearDown() override {
    table_.CloseAll();
    EXPECT_EQ(ravelin2_host::LiveBlocks(), blocks_before_);
    EXPECT_EQ(ravelin2_host::OpenFiles(), 0);
  }

  unsigned long Send(const std::string& bytes) {
    return table_.SendRequest(bytes.data(), static_cast<int>(bytes.size()));
  }
  // The answer's bytes, or "<not ready>".
  std::string Answer(unsigned long id) {
    char* data = nullptr;
    int length = -1;
    if (table_.GetRequestResult(id, &data, &length) != REQUEST_READY) return "<not ready>";
    return std::string(data, static_cast<size_t>(length));
  }

  platform::testing::TempDir root_;
  platform::testing::ScopedCurrentDir cwd_{(WriteBytes(root_ / "game/.keep", ""), root_ / "game")};
  long blocks_before_ = 0;
  RequestTable table_;
};

TEST_F(RequestTableTest, OpenAnswersLwShowWithTheFileAndTheGid) {
  WriteBytes(root_ / "game/page.zep", std::string("#p\0\n", 4));
  unsigned long id = Send(Request({{"open", {"page.zep"}}}));
  EXPECT_EQ(Answer(id), U16(1) +
                            "\x07"
                            "LW_show" +
                            U16(2) + Arg(std::string("#p\0\n", 4)) + Arg("25"));
  EXPECT_EQ(Answer(Send(Request({{"open", {"missing.zep"}}}))), kEmptyList);
}

TEST_F(RequestTableTest, GetAndDnfileAnswerThePairsThatOpenAndTheGid) {
  WriteBytes(root_ / "game/Internet/Res/a.bmp", "AAA");
  WriteBytes(root_ / "game/Internet/Res/sub/b.txt", "B");
  for (const char* command : {"get", "dnfile"}) {
    unsigned long id = Send(Request({{command, {"a.bmp", "x.bmp", "gone.bmp", "y.bmp"}}}));
    EXPECT_EQ(Answer(id), U16(1) +
                              "\x08"
                              "LW_cfile" +
                              U16(3) + Arg("AAA") + Arg("x.bmp") + Arg("25"))
        << command;
  }
  // The browser's six-argument download request: two pairs, "SUB\B.TXT" found whatever its case.
  unsigned long id = Send(Request({{"dnfile", {"SUB\\B.TXT", "b", "a.bmp", "a"}}}, "71"));
  EXPECT_EQ(Answer(id), U16(1) +
                            "\x08"
                            "LW_cfile" +
                            U16(5) + Arg("B") + Arg("b") + Arg("AAA") + Arg("a") + Arg("71"));
}

TEST_F(RequestTableTest, CommandsWithoutEnoughArgumentsOrUnknownAreSkipped) {
  WriteBytes(root_ / "game/page.zep", "p");
  CommandList list;
  list.AddCommand("open");
  list.AddArgument("page.zep", 8);  // no GID: not answered
  list.AddCommand("frobnicate");
  list.AddArgument("x", 1);
  list.AddArgument("y", 1);
  std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  unsigned long id = Send(bytes);
  table_.Process();
  EXPECT_EQ(Answer(id), kEmptyList);
}

TEST_F(RequestTableTest, EachPassRunsOneCommandOfEveryRequest) {
  WriteBytes(root_ / "game/page.zep", "p");
  std::string three =
      Request({{"open", {"page.zep"}}, {"open", {"page.zep"}}, {"open", {"page.zep"}}});
  unsigned long first = Send(three);
  EXPECT_EQ(Answer(first), "<not ready>");
  table_.Process();
  EXPECT_EQ(Answer(first), "<not ready>");
  unsigned long second = Send(three);  // its pass runs the first request's last command too
  std::string show =
      "\x07"
      "LW_show" +
      U16(2) + Arg("p") + Arg("25");
  EXPECT_EQ(Answer(first), U16(3) + show + show + show);
  EXPECT_EQ(Answer(second), "<not ready>");
  table_.Process();
  table_.Process();
  EXPECT_EQ(Answer(second), U16(3) + show + show + show);
}

TEST_F(RequestTableTest, EmptyRequestIsDoneAtOnceAndAnswersAnEmptyList) {
  EXPECT_EQ(Answer(Send(kEmptyList)), kEmptyList);
  EXPECT_EQ(Answer(table_.SendRequest(nullptr, 0)), kEmptyList);
}

TEST_F(RequestTableTest, ResultIsKeptUntilClosedAndUnknownIdsChangeNothing) {
  WriteBytes(root_ / "game/page.zep", "p");
  unsigned long id = Send(Request({{"open", {"page.zep"}}}));
  char* first = nullptr;
  char* again = nullptr;
  int length = 0;
  ASSERT_EQ(table_.GetRequestResult(id, &first, &length), REQUEST_READY);
  ASSERT_EQ(table_.GetRequestResult(id, &again, &length), REQUEST_READY);
  EXPECT_EQ(first, again);  // the same block, made once

  char* untouched = reinterpret_cast<char*>(0x1);
  int untouched_length = 77;
  EXPECT_EQ(table_.GetRequestResult(id + 1000, &untouched, &untouched_length), 0u);
  EXPECT_EQ(untouched, reinterpret_cast<char*>(0x1));
  EXPECT_EQ(untouched_length, 77);
  table_.CloseRequest(id + 1000);
  EXPECT_EQ(Answer(id).size(), static_cast<size_t>(length));
  table_.CloseRequest(id);
  EXPECT_EQ(Answer(id), "<not ready>");
}

TEST_F(RequestTableTest, ClosedSlotIsReusedByTheNextRequestWithANewId) {
  unsigned long a = Send(kEmptyList);
  unsigned long b = Send(kEmptyList);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(table_.slotCount(), 2);
  table_.CloseRequest(a);
  unsigned long c = Send(kEmptyList);
  EXPECT_EQ(c, b + 1);
  EXPECT_EQ(table_.slotCount(), 2);
  Send(kEmptyList);
  EXPECT_EQ(table_.slotCount(), 3);
}

TEST(RequestTableIds, StartFromTheTickCounter) {
  platform::clock::FakeTicks ticks(0x12345);
  RequestTable table;
  EXPECT_EQ(table.SendRequest(kEmptyList.data(), 2), (0x12345u & 0x7FFF) + 1);
  ticks.Set(0xFFFFFFFF);
  RequestTable top;
  EXPECT_EQ(top.SendRequest(kEmptyList.data(), 2), 0x8000u);
  top.CloseAll();
  table.CloseAll();
}

TEST_F(RequestTableTest, NamesThatLeadOutOfTheirFolderAreNotOpened) {
  // Files that each traversal name would reach if it were followed.
  WriteBytes(root_ / "secret.txt", "S");
  WriteBytes(root_ / "game/Internet/secret.txt", "S");
  WriteBytes(root_ / "game/Internet/Res/ok.txt", "K");
  std::string absolute = (root_ / "secret.txt").string();
  for (const char* name : {"..\\secret.txt", "../secret.txt", "Internet\\..\\..\\secret.txt",
                           "\\secret.txt", "C:secret.txt", "c:\\secret.txt", absolute.c_str()}) {
    EXPECT_EQ(Answer(Send(Request({{"open", {name}}}))), kEmptyList) << name;
  }
  for (const char* name : {"..\\secret.txt", "..\\..\\..\\secret.txt", "a\\..\\..\\secret.txt",
                           "/secret.txt", "\\secret.txt", "C:secret.txt", absolute.c_str()}) {
    for (const char* command : {"get", "dnfile"}) {
      EXPECT_EQ(Answer(Send(Request({{command, {name, "n", "ok.txt", "k"}}}))),
                U16(1) +
                    "\x08"
                    "LW_cfile" +
                    U16(3) + Arg("K") + Arg("k") + Arg("25"))
          << command << " " << name;
    }
  }
}

// Names that are harmless as text but reach outside through a link inside the folder: a linked
// file, a linked folder, and Internet\Res's own links. No link is followed, not even one that
// stays inside: what a link leads to may change between the check and the open.
TEST_F(RequestTableTest, LinksThatLeadOutOfTheirFolderAreNotFollowed) {
  namespace fs = std::filesystem;
  WriteBytes(root_ / "outside/secret.txt", "S");
  WriteBytes(root_ / "game/Internet/Res/ok.txt", "K");
  WriteBytes(root_ / "game/inside.zep", "I");
  fs::create_symlink(root_ / "outside/secret.txt", root_ / "game/file_link.zep");
  fs::create_directory_symlink(root_ / "outside", root_ / "game/folder_link");
  fs::create_symlink(root_ / "outside/secret.txt", root_ / "game/Internet/Res/file_link.txt");
  fs::create_directory_symlink(root_ / "outside", root_ / "game/Internet/Res/folder_link");
  fs::create_symlink("../inside.zep", root_ / "game/Internet/inside_link.zep");
  fs::create_symlink("ok.txt", root_ / "game/Internet/Res/ok_link.txt");

  for (const char* name : {"file_link.zep", "folder_link\\secret.txt", "FOLDER_LINK/secret.txt"})
    EXPECT_EQ(Answer(Send(Request({{"open", {name}}}))), kEmptyList) << name;
  EXPECT_EQ(Answer(Send(Request({{"open", {"Internet\\inside_link.zep"}}}))), kEmptyList);
  EXPECT_EQ(Answer(Send(Request({{"open", {"inside.zep"}}}))), U16(1) +
                                                                   "\x07"
                                                                   "LW_show" +
                                                                   U16(2) + Arg("I") + Arg("25"));

  const std::string only_ok = U16(1) +
                              "\x08"
                              "LW_cfile" +
                              U16(3) + Arg("K") + Arg("k") + Arg("25");
  for (const char* name : {"file_link.txt", "folder_link\\secret.txt", "Folder_Link/secret.txt"}) {
    for (const char* command : {"get", "dnfile"}) {
      EXPECT_EQ(Answer(Send(Request({{command, {name, "n", "ok.txt", "k"}}}))), only_ok)
          << command << " " << name;
    }
  }
  EXPECT_EQ(Answer(Send(Request({{"get", {"ok_link.txt", "k"}}}))),
            U16(1) + "\x08LW_cfile" + U16(1) + Arg("25"));
}

// Another program swaps a folder for a link to an outside folder and back, as fast as it can,
// while requests name a file below it: no answer ever carries the outside file.
TEST_F(RequestTableTest, AFolderSwappedForALinkMeanwhileServesNothingOutside) {
  namespace fs = std::filesystem;
  WriteBytes(root_ / "outside/x.txt", "OUTSIDE");
  WriteBytes(root_ / "outside/sub/x.txt", "OUTSIDE");
  WriteBytes(root_ / "game/Internet/Res/sub/x.txt", "inside");
  WriteBytes(root_ / "game/sub/x.txt", "inside");
  fs::create_directory_symlink(root_ / "outside", root_ / "game/Internet/swap");
  fs::create_directory_symlink(root_ / "outside", root_ / "game/swap");
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    // "Internet\Res" itself and the game's "sub" take turns being the link.
    const fs::path pairs[][2] = {{root_ / "game/Internet/Res", root_ / "game/Internet/swap"},
                                 {root_ / "game/sub", root_ / "game/swap"}};
    for (int turn = 0; !stop; ++turn) {
      const auto& pair = pairs[turn % 2];
      if (::renameat2(AT_FDCWD, pair[0].c_str(), AT_FDCWD, pair[1].c_str(), RENAME_EXCHANGE) == 0)
        ++swaps;
    }
  });
  int served = 0;
  for (int i = 0; i < 2000; ++i) {
    for (const std::string& request :
         {Request({{"get", {"sub\\x.txt", "k"}}}), Request({{"open", {"sub/x.txt"}}})}) {
      const std::string answer = Answer(Send(request));
      EXPECT_EQ(answer.find("OUTSIDE"), std::string::npos);
      if (answer.find("inside") != std::string::npos) ++served;
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  EXPECT_GT(served, 0);
}

// Every kind of request that names a file, with the name in its place; the answer when nothing
// is found is the same for each: "open" answers nothing, "get" and "dnfile" only the GID.
struct Kind {
  const char* command;
  const char* folder;  // where the kind's names are found, under the game folder
  std::string nothing_found;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"open", "game", kEmptyList},
      {"get", "game/Internet/Res", U16(1) + "\x08LW_cfile" + U16(1) + Arg("25")},
      {"dnfile", "game/Internet/Res", U16(1) + "\x08LW_cfile" + U16(1) + Arg("25")},
  };
  return kinds;
}

std::string RequestFor(const Kind& kind, const std::string& name) {
  if (std::strcmp(kind.command, "open") == 0) return Request({{"open", {name.c_str()}}});
  return Request({{kind.command, {name.c_str(), "stored"}}});
}

// Names that a drive, a root or a ".." in some part would take out of their folder once the
// "." parts are dropped. Each reaches a file that exists, on the fake drive C: or beside the
// game folder, and would be served if the name were parsed again after the check.
TEST_F(RequestTableTest, NamesWithADriveOrARootInAnyPartAreRefusedWithALogLine) {
  platform::testing::ScopedEnv fake_root("CASTELLAN_ROOT", (root_ / "fake").string());
  WriteBytes(root_ / "fake/drive_c/Windows/win.ini", "W");
  WriteBytes(root_ / "x.gp", "X");
  for (const Kind& kind : Kinds()) {
    WriteBytes(root_ / kind.folder / "a/b", "inside");
    for (const char* name :
         {"./C:/Windows/win.ini", "././c:/Windows/win.ini", ".\\C:\\Windows\\win.ini", "a/C:/b",
          "a\\c:b", "./\\x.gp", "../x.gp", "./../x.gp"}) {
      ::testing::internal::CaptureStderr();
      std::string answer = Answer(Send(RequestFor(kind, name)));
      std::string log = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(answer, kind.nothing_found) << kind.command << " " << name;
      EXPECT_THAT(log, HasSubstr(std::string("qd_server: refused ") + name)) << kind.command;
    }
    // An empty part after a named one is no root: it collapses.
    for (const char* name : {"a//b", "a/\\b", "a\\\\b"}) {
      EXPECT_NE(Answer(Send(RequestFor(kind, name))), kind.nothing_found)
          << kind.command << " " << name;
    }
  }
}

// A named pipe inside the folder is refused by its kind: nothing waits for a writer.
TEST_F(RequestTableTest, NamedPipesAreRefusedWithoutWaiting) {
  for (const Kind& kind : Kinds()) {
    std::filesystem::create_directories(root_ / kind.folder);
    const std::filesystem::path pipe = root_ / kind.folder / "pipe.zep";
    if (!std::filesystem::exists(pipe)) platform::testing::MakeFifo(pipe);
    std::string answer;
    std::string log;
    EXPECT_TRUE(platform::testing::EndsWithoutAWriter(pipe, [&] {
      ::testing::internal::CaptureStderr();
      answer = Answer(Send(RequestFor(kind, "PIPE.zep")));
      log = ::testing::internal::GetCapturedStderr();
    })) << kind.command;
    EXPECT_EQ(answer, kind.nothing_found) << kind.command;
    EXPECT_THAT(log, HasSubstr("qd_server: refused PIPE.zep")) << kind.command;
    EXPECT_THAT(log, HasSubstr("not a regular file")) << kind.command;
  }
}

// Files the answer cannot carry are refused by their size. They take no disk space and would
// take gigabytes of memory if they were read first.
TEST_F(RequestTableTest, FilesTooLargeForAnAnswerAreRefusedBeforeTheyAreRead) {
  WriteBytes(root_ / "game/Internet/Res/small.txt", "S");
  for (std::uint64_t size :
       {std::uint64_t{INT_MAX} - 10, std::uint64_t{3} << 30, std::uint64_t{1} << 40}) {
    for (const Kind& kind : Kinds()) {
      platform::testing::MakeSparseFile(root_ / kind.folder / "big.dat", size);
      ::testing::internal::CaptureStderr();
      std::string answer = Answer(Send(RequestFor(kind, "big.dat")));
      std::string log = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(answer, kind.nothing_found) << kind.command << " " << size;
      EXPECT_THAT(log, HasSubstr("qd_server: refused big.dat: larger than")) << kind.command;
    }
  }
  // What does fit is still answered beside what was refused.
  EXPECT_EQ(Answer(Send(Request({{"get", {"big.dat", "b", "small.txt", "s"}}}))),
            U16(1) + "\x08LW_cfile" + U16(3) + Arg("S") + Arg("s") + Arg("25"));
}

}  // namespace
}  // namespace qd_server
