/*
 * Exercises shortcuts, special folders, opening and private temporary folders against a throwaway
 * root. Most tests first make a TempDir and then point CASTELLAN_ROOT at it with a ScopedEnv; in
 * that order the variable is restored before the folder is deleted. Shortcuts are checked from two
 * sides: ReadShortcut must return the recorded fields, and LauncherArguments parses the raw Exec
 * value independently of the code under test. Key supplies that raw value from the entry's text.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/testing.h"

namespace platform::shell {
namespace {

using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

// Compares the returned Windows path with the folder made on disk, which shows that the drive
// letter C: maps to drive_c below the root.
TEST(Shell, SpecialFoldersLiveUnderTheFakeRoot) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  auto desktop = SpecialFolderPath(SpecialFolder::Desktop);
  ASSERT_TRUE(desktop.ok());
  EXPECT_EQ(*desktop, "C:\\Users\\Player\\Desktop");
  EXPECT_TRUE(fs::is_directory(root / "drive_c/Users/Player/Desktop"));
  EXPECT_EQ(*SpecialFolderPath(SpecialFolder::ProgramFiles), "C:\\Program Files");
  EXPECT_EQ(*SpecialFolderPath(SpecialFolder::Startup),
            "C:\\Users\\Player\\Start Menu\\Programs\\Startup");
}

TEST(Shell, ShortcutsRoundTrip) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  // The quotes in the description need no escape in an entry value; they are special only inside
  // an Exec argument.
  Shortcut shortcut{"C:\\Games\\Castellan\\launcher.exe", "Castellan \"Gold\"",
                    "C:\\Games\\Castellan"};
  fs::path file = root / "Castellan.lnk";
  ASSERT_TRUE(WriteShortcut(file, shortcut).ok());
  std::string entry = ReadBytes(file);
  // The expected text has the opening quote but stops before the closing one, so it matches
  // whatever follows the path.
  EXPECT_NE(entry.find("Exec=\"" + (root / "drive_c/Games/Castellan/launcher.exe").string()),
            std::string::npos)
      << entry;
  auto read = ReadShortcut(file);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->target, shortcut.target);
  EXPECT_EQ(read->description, shortcut.description);
  EXPECT_EQ(read->working_folder, shortcut.working_folder);
  EXPECT_EQ(read->arguments, "");

  // Arguments travel as one argument, quoted and escaped, and read back as written.
  shortcut.arguments = "/6/1/2027 9:00:00 AM /game=A \"$x\"  /url=https://h/r";
  ASSERT_TRUE(WriteShortcut(file, shortcut).ok());
  // Both layers of escaping show here: the quote before $x first becomes \" and then, as an entry
  // value, \\" in the file. The "$" likewise ends up as \\$.
  EXPECT_NE(ReadBytes(file).find("launcher.exe\" \"/6/1/2027 9:00:00 AM /game=A \\\\\"\\\\$x"),
            std::string::npos)
      << ReadBytes(file);
  EXPECT_EQ(ReadShortcut(file)->arguments, shortcut.arguments);
  // This text lacks the group header on its first line, so the reader must refuse it instead of
  // returning an empty shortcut.
  WriteBytes(root / "plain.lnk", "not a shortcut");
  EXPECT_FALSE(ReadShortcut(root / "plain.lnk").ok());

  // A web address becomes a link to open, not a program path.
  Shortcut site{"https://castellan.example/", "Castellan on the Web", ""};
  ASSERT_TRUE(WriteShortcut(root / "site.lnk", site).ok());
  entry = ReadBytes(root / "site.lnk");
  EXPECT_NE(entry.find("Type=Link\nName=Castellan on the Web\nURL=https://castellan.example/\n"),
            std::string::npos)
      << entry;
  // A link carries its address in URL, so no command line may appear beside it.
  EXPECT_EQ(entry.find("Exec="), std::string::npos);
  EXPECT_EQ(ReadShortcut(root / "site.lnk")->target, site.target);
}

// The argument vector a desktop launcher makes of an Exec value, by the desktop-entry rules:
// string escapes first, then double quotes group and a backslash in them takes the next
// character literally, then "%%" is a "%"; any other field code is an error ("<field code>").
std::vector<std::string> LauncherArguments(std::string_view value) {
  std::string line;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash with nothing after it stands for itself, as in ParseEntryValue.
    if (value[i] != '\\' || i + 1 == value.size()) {
      line += value[i];
      continue;
    }
    const char c = value[++i];
    line += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  std::vector<std::string> args;
  std::string arg;
  // The flag any records that an argument has begun, even an empty one: a pair of quotes with
  // nothing between them still counts as an argument, while several blanks in a row add none.
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // This comes before the quote test, so that an escaped quote joins the argument instead of
    // closing it.
    if (quoted && c == '\\' && i + 1 < line.size()) {
      arg += line[++i];
    } else if (c == '"') {
      quoted = !quoted;
      // Text directly after a closing quote continues the same argument; only a blank outside
      // quotes ends it.
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) args.push_back(arg);
      arg.clear();
      any = false;
    } else if (c == '%') {
      // This applies inside quotes too, so a "%" that the writer forgot to double shows up as an
      // error there as well.
      if (i + 1 < line.size() && line[i + 1] == '%')
        ++i;
      else
        return {"<field code>"};
      arg += '%';
      any = true;
    } else {
      arg += c;
      any = true;
    }
  }
  if (any) args.push_back(arg);
  return args;
}

// Returns the value still escaped. The line break in front of the key ties the match to the start
// of a line, so "Icon" does not find "X-Windows-IconFile".
std::string Key(const std::string& entry, const std::string& key) {
  std::size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return "<missing>";
  // Skips the line break, the key and the "=": for "Exec" that is 4 + 2 = 6 characters.
  at += key.size() + 2;
  return entry.substr(at, entry.find('\n', at) - at);
}

// Every field keeps every character the format reserves: "%" (a field code on the Exec line),
// quotes, backslashes, "$", blanks at the ends, tabs and line breaks; a launcher starts the
// target with exactly the recorded argument text.
TEST(Shell, ReservedCharactersRoundTripInEveryField) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  // Begins and ends with a blank and has a tab before the last one, so both the outer blanks and
  // the escapes next to them are tested.
  const std::string game = " 100%Fun \"Gold\" C:\\Save\\%d  $HOME `x`\t ";
  Shortcut shortcut{"C:\\Program Files\\100% Games\\schedule.exe", game,
                    "C:\\Program Files\\100% Games",
                    "/6/1/2027 9:00:00 AM /game=" + game + " /url=https://h/r?a=%20&b=\\"};
  shortcut.window_style = 1;
  // Zero is a set value and must be told apart from an unset field.
  shortcut.show_command = 0;
  shortcut.icon_index = -2;
  fs::path file = root / "Pelmora register.lnk";
  ASSERT_TRUE(WriteShortcut(file, shortcut).ok());
  const std::string entry = ReadBytes(file);

  const std::string host_target = (root / "drive_c/Program Files/100% Games/schedule.exe").string();
  // Exactly two arguments are expected: the blanks and quotes within the argument text must not
  // split it.
  EXPECT_EQ(LauncherArguments(Key(entry, "Exec")),
            (std::vector<std::string>{host_target, shortcut.arguments}))
      << entry;
  // The raw value can be compared directly, since an entry value leaves "%" and inner blanks as
  // they are; only the Exec line doubles "%".
  EXPECT_EQ(Key(entry, "Icon"), host_target) << "the target's icon when no file is given";
  // The leading blank is stored as "\s", so the first raw character is the backslash.
  EXPECT_EQ(Key(entry, "Name").front(), '\\') << "a leading blank survives trimming readers";

  auto read = ReadShortcut(file);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->target, shortcut.target);
  EXPECT_EQ(read->description, game);
  EXPECT_EQ(read->working_folder, shortcut.working_folder);
  EXPECT_EQ(read->arguments, shortcut.arguments);
  EXPECT_EQ(read->window_style, 1);
  EXPECT_EQ(read->show_command, 0);
  EXPECT_EQ(read->icon_file, "");
  EXPECT_EQ(read->icon_index, 0) << "a negative index counts as 0";

  // Unset fields are not written: older shortcuts keep their bytes.
  Shortcut plain{"C:\\Games\\launcher.exe", "Game", ""};
  // Writes over the same file, so a key left from the fuller shortcut would be noticed.
  ASSERT_TRUE(WriteShortcut(file, plain).ok());
  EXPECT_EQ(ReadBytes(file).find("X-Windows-WindowStyle"), std::string::npos);
  // The bare word covers Icon as well as both X-Windows-Icon keys.
  EXPECT_EQ(ReadBytes(file).find("Icon"), std::string::npos);
  EXPECT_EQ(ReadShortcut(file)->window_style, std::nullopt);
}

// The shortcuts of each kind the system writes: a program with arguments, an icon and every
// reserved character; programs by name and by mode; documents; web addresses with what a link
// cannot hold.
std::vector<std::pair<std::string, Shortcut>> EveryKindOfShortcut(const fs::path& root) {
  WriteBytes(root / "drive_c/Games/Castellan/Manual.pdf", "%PDF");
  WriteBytes(root / "drive_c/Games/Castellan/launcher", "#!/bin/sh\n");
  // Adds the execute right, the only sign that this file without an extension is a program.
  fs::permissions(root / "drive_c/Games/Castellan/launcher", fs::perms::owner_all);
  Shortcut program{"C:\\Program Files\\100% Games\\schedule.exe", " 100%Fun \"Gold\" $HOME `x`\t ",
                   "C:\\Program Files\\100% Games", "/6/1/2027 9:00 AM /game=\"$x\" %d \\"};
  program.window_style = 1;
  program.show_command = 0;
  program.icon_index = 0;
  Shortcut web{"https://castellan.example/?a=%20", "Castellan on the Web", "C:\\Games\\Castellan"};
  // Setting an index makes the writer enter its icon branch even for a link.
  web.icon_index = 0;
  return {
      {"program", program},
      {"program by name", {"C:\\Games\\Castellan\\register.EXE", "Register", "C:\\Games"}},
      {"program by mode", {"C:\\Games\\Castellan\\launcher", "Castellan", "C:\\Games\\Castellan"}},
      {"document",
       {"C:\\Games\\Castellan\\Manual.pdf", "Castellan Manual", "C:\\Games\\Castellan"}},
      {"document with blanks and quotes",
       {"C:\\Games\\Castellan\\Read \"me\" $now.txt", "Castellan Readme", ""}},
      {"web address", web},
  };
}

TEST(Shell, DocumentsOpenWithTheOpenerAndLinksHoldOnlyLinkKeys) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  const std::string game = (root / "drive_c/Games/Castellan").string();
  const std::map<std::string, std::vector<std::string>> exec = {
      {"program by name", {game + "/register.EXE"}},
      {"program by mode", {game + "/launcher"}},
      {"document", {"xdg-open", game + "/Manual.pdf"}},
      {"document with blanks and quotes", {"xdg-open", game + "/Read \"me\" $now.txt"}},
  };
  for (const auto& [name, shortcut] : EveryKindOfShortcut(root.path())) {
    // Adds the kind's name to each failure message, since one loop body serves all kinds.
    SCOPED_TRACE(name);
    const fs::path file = root / (name + ".lnk");
    ASSERT_TRUE(WriteShortcut(file, shortcut).ok());
    const std::string entry = ReadBytes(file);
    // Kinds that are not in the map, such as the program with arguments, get no Exec check here.
    if (auto expected = exec.find(name); expected != exec.end()) {
      EXPECT_EQ(LauncherArguments(Key(entry, "Exec")), expected->second) << entry;
    }
    if (name == "web address") {
      EXPECT_EQ(Key(entry, "Type"), "Link");
      EXPECT_EQ(Key(entry, "Path"), "<missing>") << entry;
      // The index was set for this shortcut, yet a link gets no Icon key.
      EXPECT_EQ(Key(entry, "Icon"), "<missing>") << entry;
    }
    // Whatever the kind, the shortcut reads back as written.
    auto read = ReadShortcut(file);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->target, shortcut.target);
    EXPECT_EQ(read->working_folder, shortcut.working_folder);
    EXPECT_EQ(read->arguments, shortcut.arguments);
  }
}

TEST(Shell, EveryKindOfShortcutPassesTheDesktopValidator) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  // A machine without the tool skips the test instead of failing it.
  if (!platform::testing::HaveDesktopValidator()) {
    GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils)";
  }
  for (const auto& [name, shortcut] : EveryKindOfShortcut(root.path())) {
    const fs::path file = root / (name + ".lnk");
    ASSERT_TRUE(WriteShortcut(file, shortcut).ok());
    // The file name ends in .lnk, which the tool does not take; the helper checks a copy under
    // another name.
    EXPECT_EQ(platform::testing::DesktopEntryProblems(file), "") << name << "\n" << ReadBytes(file);
  }
}

TEST(Shell, OpensOnlyDocumentsAndWebAddresses) {
  TempDir root;
  ScopedEnv env("CASTELLAN_ROOT", root.path().string());
  // With the log set, Open records what it would open, so the test starts no desktop program.
  ScopedEnv log("CASTELLAN_SHELL_LOG", (root / "opened.txt").string());
  WriteBytes(root / "drive_c/Games/manual.pdf", "%PDF");
  WriteBytes(root / "drive_c/Games/setup.exe", "MZ");
  EXPECT_TRUE(Open("https://example.invalid/register").ok());
  EXPECT_TRUE(Open("C:\\Games\\manual.pdf").ok());
  // The file exists but its extension marks it as a program, whereas the next one fails because
  // there is no file.
  EXPECT_FALSE(Open("C:\\Games\\setup.exe").ok());
  EXPECT_FALSE(Open("C:\\Games\\missing.pdf").ok());
  // Schemes other than http and https are not web addresses; these texts are handled as paths and
  // must be refused.
  EXPECT_FALSE(Open("file:///etc/passwd").ok());
  EXPECT_FALSE(Open("javascript:alert(1)").ok());
  // Comparing the whole log also shows that the refused calls left no line. The address is logged
  // as given, the document as its host path.
  EXPECT_EQ(
      ReadBytes(root / "opened.txt"),
      "https://example.invalid/register\n" + (root / "drive_c/Games/manual.pdf").string() + "\n");
}

TEST(Shell, PrivateTempFoldersAreFreshAndOwnerOnly) {
  auto first = MakePrivateTempFolder("castellan-test-");
  auto second = MakePrivateTempFolder("castellan-test-");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(*first, *second);
  // The mask leaves out the file type, so exactly mode 0700 is compared.
  EXPECT_EQ(fs::status(*first).permissions() & fs::perms::all, fs::perms::owner_all);
  // These folders lie outside any TempDir and must be removed by hand; fs::remove is enough
  // because they are empty.
  fs::remove(*first);
  fs::remove(*second);
}

}  // namespace
}  // namespace platform::shell
