// Questions and notices through "MsgBox.exe", and the caption of the plain boxes.
#include "installer/system/message_boxes.h"

#include <mutex>
#include <system_error>

#include "installer/system/helpers.h"
#include "installer/system/msgbox_command.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "strtable/resstringtable.h"

namespace installer {
namespace {

std::mutex caption_mutex;
std::u16string caption = u"Installation";  // guarded by caption_mutex

// "MsgBox.exe" in the source folder, whatever folder is current.
std::filesystem::path MsgBoxIn(std::string_view source_folder) {
  return HostPathOfAnsi(platform::paths::JoinWindows(source_folder, msgbox::kProgramName));
}

// A copy of each text: GetA's result lives only until the thread's next GetA.
std::string Text(const char* key) {
  return strtable::g_StringTable.GetA(key);
}

}  // namespace

bool AskYesNo(std::string_view source_folder, const char* text) {
  std::error_code ec;
  std::filesystem::current_path(HostPathOfAnsi(source_folder), ec);
  std::string title = Text("STR_APP_TITLE");
  std::string yes = Text("STR_YES");
  std::string no = Text("STR_NO");
  int answer =
      msgbox::Run(MsgBoxIn(source_folder), msgbox::Question(title, text ? text : "", yes, no));
  // Only the first button confirms: a crashed box must never answer yes.
  return answer == msgbox::kFirstButton;
}

void ShowMessage(std::string_view source_folder, const char* text) {
  std::string title = Text("STR_APP_TITLE");
  std::string ok = Text("STR_OK");
  static_cast<void>(
      msgbox::Run(MsgBoxIn(source_folder), msgbox::Notice(title, text ? text : "", ok)));
}

std::u16string BoxCaption() {
  std::lock_guard lock(caption_mutex);
  return caption;
}

void SetBoxCaption(std::u16string_view text) {
  std::lock_guard lock(caption_mutex);
  caption = text;
}

void ShowLastError(std::string_view failure_text) {
  if (failure_text.empty()) return;
  ShowPlainBox(BoxIcon::Information, u"Error", platform::codepage::Utf8ToUtf16(failure_text));
}

}  // namespace installer
