/*
 * Maps special folders to fixed Windows-style paths, stores shortcuts as desktop entries and reads
 * them back, opens documents and web addresses, and makes private temporary folders. A shortcut's
 * paths are written in two forms: host paths for a desktop launcher, and the Windows text under
 * X-Windows- keys, from which, together with Name, ReadShortcut rebuilds the fields. EntryValue
 * and ParseEntryValue must stay inverses of each other, or that round trip loses characters.
 * Windows paths turn into host paths through paths::ToHostPath.
 */
#include "platform/shell.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace platform::shell {
namespace {

// The results are string literals, so the pointer never dangles. A value that matches no case gets
// the drive root.
const char* WindowsPathOf(SpecialFolder folder) {
  switch (folder) {
    case SpecialFolder::Desktop:
      return "C:\\Users\\Player\\Desktop";
    case SpecialFolder::Programs:
      return "C:\\Users\\Player\\Start Menu\\Programs";
    case SpecialFolder::Startup:
      return "C:\\Users\\Player\\Start Menu\\Programs\\Startup";
    case SpecialFolder::ProgramFiles:
      return "C:\\Program Files";
    case SpecialFolder::System:
      return "C:\\Windows\\System32";
    case SpecialFolder::Temp:
      return "C:\\Users\\Player\\Temp";
  }
  return "C:\\";
}

// A string value of a desktop entry: one line, so line breaks and tabs are escaped, and a
// backslash escapes itself; blanks at either end are written "\s", since readers trim them.
std::string EntryValue(std::string_view text) {
  // Both searches give npos when the text is empty or all blanks; the npos test below then escapes
  // each blank. Otherwise only the outer ones change: " a b " becomes "\sa b\s".
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Without this doubling, "C:\new" would read back with a line break in place of "\n".
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c == ' ' && (first == std::string_view::npos || i < first || i > last))
      out += "\\s";
    else
      out += c;
  }
  return out;
}

// Undoes EntryValue. Each escape uses up two characters at once, so an escaped backslash followed
// by "n" gives a backslash and an "n", not a line break. An unknown escape yields its second
// character: "\q" gives "q".
std::string ParseEntryValue(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      out += next == 'n'   ? '\n'
             : next == 'r' ? '\r'
             : next == 't' ? '\t'
             : next == 's' ? ' '
                           : next;
    } else {
      // A lone backslash at the very end also lands here and is kept, as nothing follows it to
      // escape.
      out += text[i];
    }
  }
  return out;
}

// One argument of a desktop entry's Exec line: in double quotes, with the characters that stay
// special inside them escaped by a backslash, and "%" doubled, since a single one starts a field
// code the launcher would replace.
std::string QuotedExecArgument(const std::string& text) {
  // For example, the text 5%"x becomes "5%%\"x" with its outer quotes.
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

// The Exec line: the host path of the target, then the argument text as one argument, so its
// blanks and slashes reach the program unchanged.
std::string ExecValue(const std::string& windows_target, const std::string& arguments) {
  // The quoting comes first and the entry escapes last, because a launcher undoes them in the
  // opposite order. One backslash in the arguments is therefore doubled twice and stands as four
  // in the file.
  std::string exec = QuotedExecArgument(paths::ToHostPath(windows_target).string());
  if (!arguments.empty()) exec += " " + QuotedExecArgument(arguments);
  return EntryValue(exec);
}

// Accepts a whole decimal int and nothing else: "-2" gives -2, while an empty text, "12x", "+5" or
// a value too large for int gives nullopt.
std::optional<int> Number(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool IsWebAddress(std::string_view target) {
  auto starts = [&](std::string_view prefix) {
    return target.size() > prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), target.begin(),
                      [](char a, char b) { return a == (b | 0x20) || a == b; });
  };
  return starts("http://") || starts("https://");
}

}  // namespace

// Gives the path text alone; unlike SpecialFolderPath it creates nothing on disk.
std::string SpecialFolderLocation(SpecialFolder folder) {
  return WindowsPathOf(folder);
}

Result<std::string> SpecialFolderPath(SpecialFolder folder) {
  std::string windows_path = WindowsPathOf(folder);
  std::error_code ec;
  // A folder that already exists is no error here, so repeated calls succeed.
  fs::create_directories(paths::ToHostPath(windows_path), ec);
  if (ec) return Error{"cannot create " + windows_path + ": " + ec.message()};
  return windows_path;
}

Status WriteShortcut(const fs::path& file, const Shortcut& shortcut) {
  // A web address is a link to open, not a program path to run.
  const bool web = IsWebAddress(shortcut.target);
  std::string entry = web ? "[Desktop Entry]\nType=Link\n" : "[Desktop Entry]\nType=Application\n";
  entry += "Name=" + EntryValue(shortcut.description) + "\n";
  entry += web ? "URL=" + EntryValue(shortcut.target) + "\n"
               : "Exec=" + ExecValue(shortcut.target, shortcut.arguments) + "\n";
  if (!shortcut.working_folder.empty())
    entry += "Path=" + EntryValue(paths::ToHostPath(shortcut.working_folder).string()) + "\n";
  // ReadShortcut takes the target from this key, not from Exec or URL: Exec holds a host path with
  // launcher quoting, which it does not turn back.
  entry += "X-Windows-Target=" + EntryValue(shortcut.target) + "\n";
  entry += "X-Windows-WorkingFolder=" + EntryValue(shortcut.working_folder) + "\n";
  // Only when there are any, so shortcuts without arguments keep their bytes.
  if (!shortcut.arguments.empty())
    entry += "X-Windows-Arguments=" + EntryValue(shortcut.arguments) + "\n";
  // The test is for presence, not for zero: a style of 0 is written and reads back as 0, while an
  // unset one leaves no key.
  if (shortcut.window_style)
    entry += "X-Windows-WindowStyle=" + std::to_string(*shortcut.window_style) + "\n";
  if (shortcut.show_command)
    entry += "X-Windows-ShowCommand=" + std::to_string(*shortcut.show_command) + "\n";
  if (!shortcut.icon_file.empty() || shortcut.icon_index) {
    // With only an index given, the icon comes from the target itself. X-Windows-IconFile below
    // still records the empty name, so reading does not mistake the target for a chosen icon file.
    const std::string& icon = shortcut.icon_file.empty() ? shortcut.target : shortcut.icon_file;
    if (!web) entry += "Icon=" + EntryValue(paths::ToHostPath(icon).string()) + "\n";
    entry += "X-Windows-IconFile=" + EntryValue(shortcut.icon_file) + "\n";
    // A negative index is stored as 0, and so is an unset one when an icon file is given; both
    // read back as 0.
    entry += "X-Windows-IconIndex=" + std::to_string(std::max(0, shortcut.icon_index.value_or(0))) +
             "\n";
  }
  return files::WriteFileAtomic(file, entry);
}

Result<Shortcut> ReadShortcut(const fs::path& file) {
  auto bytes = files::ReadFile(file);
  if (!bytes) return Error{bytes.error()};
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  if (bytes->rfind("[Desktop Entry]\n", 0) != 0) return Error{file.string() + " is not a shortcut"};
  Shortcut shortcut;
  size_t start = 0;
  while (start < bytes->size()) {
    size_t end = bytes->find('\n', start);
    // The last line may lack its line break. Then start ends up past the size and the loop stops.
    if (end == std::string::npos) end = bytes->size();
    std::string_view line(bytes->data() + start, end - start);
    start = end + 1;
    // Only the first "=" separates key and value, so a value such as "/game=A" keeps its own.
    // Lines without one, such as the group header, are skipped.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals);
    std::string value = ParseEntryValue(line.substr(equals + 1));
    // Keys not named here are ignored, and if a key occurs twice the later line wins.
    if (key == "Name")
      shortcut.description = value;
    else if (key == "X-Windows-Target")
      shortcut.target = value;
    else if (key == "X-Windows-WorkingFolder")
      shortcut.working_folder = value;
    else if (key == "X-Windows-Arguments")
      shortcut.arguments = value;
    else if (key == "X-Windows-WindowStyle")
      shortcut.window_style = Number(value);
    else if (key == "X-Windows-ShowCommand")
      shortcut.show_command = Number(value);
    else if (key == "X-Windows-IconFile")
      shortcut.icon_file = value;
    else if (key == "X-Windows-IconIndex")
      shortcut.icon_index = Number(value);
  }
  return shortcut;
}

// Anything that is not a web address is taken as a Windows path and must lead to an existing
// regular file that is not a program.
Status Open(std::string_view target) {
  std::string opened;
  if (IsWebAddress(target)) {
    opened = std::string(target);
  } else {
    fs::path host = paths::ToHostPath(target);
    std::error_code ec;
    if (!fs::is_regular_file(host, ec))
      return Error{"cannot open " + std::string(target) + ": no such document"};
    if (::access(host.c_str(), X_OK) == 0 || host.extension() == ".exe" ||
        host.extension() == ".EXE")
      return Error{"refusing to open " + std::string(target) + ": it is a program"};
    opened = host.string();
  }
  // When this variable is set and not empty, the target is appended to that file and no opener
  // starts. The checks above have already run, so refusals are the same in both modes.
  if (const char* log = std::getenv("CASTELLAN_SHELL_LOG"); log && *log) {
    std::ofstream out(log, std::ios::app);
    out << opened << "\n";
    return out ? Ok() : Status(Error{std::string("cannot write ") + log});
  }
  for (const char* opener : {"/usr/bin/xdg-open", "/usr/local/bin/xdg-open"}) {
    if (::access(opener, X_OK) != 0) continue;
    process::StartOptions options;
    options.new_session = true;  // the document stays open when we end
    auto child = process::Start(opener, {opened}, options);
    // The first executable opener decides the outcome: if it cannot be started, the next one is
    // not tried.
    if (!child) return Error{child.error()};
    return Ok();
  }
  return Error{"cannot open " + std::string(target) + ": no desktop opener is installed"};
}

// Uses the system's temporary folder as parent. The caller owns the new folder and has to remove
// it.
Result<fs::path> MakePrivateTempFolder(std::string_view prefix) {
  return MakePrivateTempFolder(prefix, fs::temp_directory_path());
}

Result<fs::path> MakePrivateTempFolder(std::string_view prefix, const fs::path& parent) {
  // mkdtemp needs the six X's at the end and overwrites them in place, so the pattern must be a
  // writable string. The parent must already exist.
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp creates the folder with mode 0700 and a name nobody could have prepared.
  if (!::mkdtemp(pattern.data())) return Error{"cannot create a private temporary folder"};
  return fs::path(pattern);
}

}  // namespace platform::shell
