// Shortcuts: "<folder>\<name>.lnk" files that the platform's shell layer writes.
#include <cstdio>

#include "installer/names/disc_names.h"
#include "installer/system/helpers.h"
#include "installer/system/message_boxes.h"
#include "platform/codepage.h"
#include "platform/shell.h"

namespace installer {
namespace {

namespace codepage = platform::codepage;

// The older platform versions' shell took ANSI texts of at most 255 bytes: characters the code
// page lacks become '?', and the rest is cut.
std::string ThroughAnsi(std::u16string_view text) {
  std::string ansi = codepage::Ansi().FromUtf16(text);
  if (ansi.size() > 255) ansi.resize(255);
  return codepage::Ansi().ToUtf8(ansi);
}

}  // namespace

ComResult CreateShortcut(std::u16string_view target, std::u16string_view name,
                         std::u16string_view working_folder, std::u16string_view folder,
                         const LogCreatedPathFn& log_created_path) {
  // The name is also the file's: one plain name, or the file could land in another folder.
  if (!names::IsPlainName(codepage::Utf16ToUtf8(name))) {
    std::fprintf(stderr, "Setup: refusing the shortcut name \"%s\": not a plain file name\n",
                 codepage::Utf16ToUtf8(name).c_str());
    return kComFailed;
  }
  std::u16string file = std::u16string(folder) + u"\\" + std::u16string(name) + u".lnk";
  const bool wide = IsWindowsNT() && GetNtMajorVersion() >= 5;

  platform::shell::Shortcut shortcut;
  if (wide) {
    shortcut.target = codepage::Utf16ToUtf8(target);
    shortcut.description = codepage::Utf16ToUtf8(name);
    shortcut.working_folder = codepage::Utf16ToUtf8(working_folder);
  } else {
    shortcut.target = ThroughAnsi(target);
    shortcut.description = ThroughAnsi(name);
    shortcut.working_folder = ThroughAnsi(working_folder);
  }
  // The file itself is saved under its UTF-16 name on both branches.
  platform::Status saved = platform::shell::WriteShortcut(HostPathOfWide(file), shortcut);
  if (!saved && !wide) ShowLastError(saved.error());

  if (log_created_path) log_created_path(file);
  return saved ? kComOk : kComFailed;
}

}  // namespace installer
