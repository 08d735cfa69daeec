/*
 * Exercises AnswerRequest directly on a small folder, with no socket and no running service. Each
 * test packs commands into request bytes, passes them along with the folder's path, and unpacks
 * the returned bytes into one line of text that is compared whole. The fixture writes its files
 * anew for each test, and puts one more in a second folder that no request may reach.
 */
#include "outside/online_service/answer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "messaging/command_list.h"
#include "platform/testing.h"

namespace online_service {
namespace {

using messaging::CommandList;

// A request as the browser sends it: the command's own arguments, then GID and AccessKey.
std::string Request(const std::string& name, std::vector<std::string> arguments) {
  CommandList list;
  list.AddCommand(name.c_str());
  arguments.push_back("01");
  arguments.push_back("key");
  for (const std::string& a : arguments) list.AddArgument(a.data(), static_cast<int>(a.size()));
  // Given no buffer, WriteBinary yields the length needed, so the string is sized before the
  // second call fills it.
  std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

// The answer as "command(arg,arg) command(...)" for easy comparison.
std::string Describe(const std::string& answer) {
  CommandList list;
  list.ReadBinary(answer.data(), static_cast<int>(answer.size()));
  std::string text;
  for (int i = 0; i < list.count; ++i) {
    if (i) text += ' ';
    text += list.commands[i].name;
    text += '(';
    for (int a = 0; a < list.commands[i].argc; ++a) {
      if (a) text += ',';
      // Appended by length, not up to a zero byte: a terminator left on an argument would stay in
      // the text and fail the comparison.
      text.append(list.commands[i].args[a], static_cast<size_t>(list.commands[i].arglens[a]));
    }
    text += ')';
  }
  return text;
}

class Answers : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::WriteBytes(root_ / "page.zep", "#page");
    platform::testing::WriteBytes(root_ / "pix" / "a.bmp", "BM");
    // The empty line between the rows must add nothing: the expected answer runs ann,12,bob,7
    // without a gap.
    platform::testing::WriteBytes(root_ / "players.tbl", "ann\t12\n\nbob\t7\n");
    platform::testing::WriteBytes(outside_ / "secret", "no");
  }
  std::string Answer(const std::string& name, std::vector<std::string> arguments) {
    return Describe(*AnswerRequest(root_.path(), Request(name, std::move(arguments))));
  }

  platform::testing::TempDir root_;
  platform::testing::TempDir outside_;
};

TEST_F(Answers, AnswersEachCommandFromTheFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string expected;
  };
  // Strings built with a length keep their final zero byte: "page.zep" and its zero make 9, and
  // the answer must name the file without it. An empty expectation means that no command came
  // back.
  const Case cases[] = {
      {"open", {"page.zep"}, "LW_show(#page,01)"},
      {"open", {"PAGE.ZEP"}, "LW_show(#page,01)"},  // names match whatever their case
      {"open", {"missing.zep"}, ""},
      {"get", {"pix\\a.bmp", "a.bmp", "missing", "m"}, "LW_cfile(BM,a.bmp,01)"},
      {"dnfile", {"pix/a.bmp", "x"}, "LW_cfile(BM,x,01)"},
      {"file",
       {std::string("page.zep\0", 9), std::string("123\0", 4)},
       "LW_cfile(#page,page.zep,01)"},
      {"file", {std::string("nothing\0", 8), std::string("0\0", 2)}, "LW_cfile(01)"},
      {"GETTBL",
       {std::string("players\0", 8), std::string("0\0", 2), ""},
       "LW_tbl(players,2,ann,12,bob,7,01)"},
      {"GETTBL", {std::string("players\0", 8), std::string("2\0", 2), "12345678"}, ""},
      {"GETTBL", {std::string("nothing\0", 8), std::string("0\0", 2), ""}, ""},
      {"chat", {"hello"}, ""},
  };
  for (const Case& c : cases) {
    // The parentheses build a std::string first; two plain character pointers cannot be added.
    SCOPED_TRACE(c.name + (" " + c.arguments[0]));
    EXPECT_EQ(Answer(c.name, c.arguments), c.expected);
  }
}

TEST_F(Answers, NamesNeverLeadOutOfTheFolder) {
  // Leads to a file SetUp really wrote, so an empty answer does not just mean that nothing was
  // there.
  std::string escape = "../" + outside_.path().filename().string() + "/secret";
  for (const std::string& name : {escape, outside_.path().string() + "/secret",
                                  std::string("..\\x"), std::string("C:\\secret")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Answer("open", {name}), "");
    // A refused "get" still answers with the GID alone, while a refused "open" adds no command.
    EXPECT_EQ(Answer("get", {name, "n"}), "LW_cfile(01)");
  }
}

TEST_F(Answers, SeveralCommandsAnswerInOrder) {
  CommandList list;
  for (const char* name : {"get", "open"}) {
    list.AddCommand(name);
    for (const char* a : {name[0] == 'g' ? "pix/a.bmp" : "page.zep", "01", "key"})
      list.AddArgument(a, static_cast<int>(std::strlen(a)));
  }
  std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  // "get" with one resource argument and no pair to name it: only the GID.
  EXPECT_EQ(Describe(*AnswerRequest(root_.path(), bytes)), "LW_cfile(01) LW_show(#page,01)");
  // An empty request is answered with two zero bytes, not with an empty string.
  EXPECT_EQ(*AnswerRequest(root_.path(), {}), std::string(2, '\0'));
}

}  // namespace
}  // namespace online_service
