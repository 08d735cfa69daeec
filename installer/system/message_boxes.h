// The installer's message boxes.
//
// Questions and ordinary notices go to "MsgBox.exe" (installer/system/msgbox_command.h), which
// lies in the installer's source folder (the disc, or the uninstaller's own folder): it is
// always started by its full path there, never looked up in whatever folder is current.
//
// Errors go to plain boxes of our own: `ReportError` (error icon), `ShowInfo` (information icon)
// and `ShowLastError` (the text of a failure, caption "Error"). Each writes one line to standard
// error ("<caption>: <text>") and, unless the display is headless, also shows a small window with
// an OK button. On the main thread it waits for the button; a box raised on another thread (the
// install worker) is handed to the main thread through SetPlainBoxHandOver and does not wait.
//
// Formats follow the wide printf rules of the original texts: "%s" a UTF-16 text, "%S" an ANSI
// text, "%d"/"%i"/"%u" a number, "%x" a number in hex, "%%" a percent sign. Arguments are typed,
// so a directive meets whatever argument is next: a text prints as text and a number as a
// number, a directive without an argument stays as written, and nothing overruns a buffer.
//
// Threads: AskYesNo and ReportError may run on the UI thread and on the install worker;
// the caption may be set on any thread.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace installer {

// ---------------------------------------------------------------------------------------------
// Questions and notices through "MsgBox.exe"
// ---------------------------------------------------------------------------------------------

// Asks `text` (ANSI) with the STR_YES and STR_NO buttons under the STR_APP_TITLE title. Makes
// `source_folder` (Windows form) the current folder, and leaves it so. True only for the exit
// code 1: the second button, closing, a crashed box or a missing program all answer no.
bool AskYesNo(std::string_view source_folder, const char* text);

// Shows `text` (ANSI) with the STR_OK button; the answer is not used and a box that cannot be
// started is passed over. The current folder is not changed.
void ShowMessage(std::string_view source_folder, const char* text);

// ---------------------------------------------------------------------------------------------
// Plain boxes for errors
// ---------------------------------------------------------------------------------------------

// The caption of ReportError and ShowInfo: "Installation" until the first call, then the
// STR_APP_TITLE text (set after every load of the string table).
std::u16string BoxCaption();
void SetBoxCaption(std::u16string_view caption);

// One argument of a box format.
class BoxArg {
 public:
  BoxArg(const char* ansi) : value_(std::string_view(ansi ? ansi : "(null)")) {}          // NOLINT
  BoxArg(const std::string& ansi) : value_(std::string_view(ansi)) {}                     // NOLINT
  BoxArg(std::string_view ansi) : value_(ansi) {}                                         // NOLINT
  BoxArg(const char16_t* wide) : value_(std::u16string_view(wide ? wide : u"(null)")) {}  // NOLINT
  BoxArg(const std::u16string& wide) : value_(std::u16string_view(wide)) {}               // NOLINT
  BoxArg(std::u16string_view wide) : value_(wide) {}                                      // NOLINT
  template <std::integral T>
  BoxArg(T number) : value_(static_cast<std::int64_t>(number)) {}  // NOLINT

  const auto& value() const { return value_; }

 private:
  std::variant<std::string_view, std::u16string_view, std::int64_t> value_;
};

// The formatted text (without the line break the boxes append).
std::u16string FormatBoxText(std::u16string_view format, std::span<const BoxArg> args);

enum class BoxIcon {
  Error,        // ReportError
  Information,  // ShowInfo, ShowLastError
};

// Shows one plain box (see the top of this file); `text` is shown as given.
void ShowPlainBox(BoxIcon icon, std::u16string_view caption, std::u16string_view text);

// How a box raised off the main thread reaches it: `hand_over` runs its task on the main thread
// (the installer's RunOnUiThread). Without one such a box is the line on standard error alone.
void SetPlainBoxHandOver(std::function<void(std::function<void()>)> hand_over);

template <class... Args>
void ReportError(std::u16string_view format, const Args&... args) {
  const std::array<BoxArg, sizeof...(Args)> list{BoxArg(args)...};
  ShowPlainBox(BoxIcon::Error, BoxCaption(), FormatBoxText(format, list) + u"\n");
}

template <class... Args>
void ShowInfo(std::u16string_view format, const Args&... args) {
  const std::array<BoxArg, sizeof...(Args)> list{BoxArg(args)...};
  ShowPlainBox(BoxIcon::Information, BoxCaption(), FormatBoxText(format, list) + u"\n");
}

// Shows the text of a failure (UTF-8, as platform errors give it) under the caption "Error";
// an empty text shows nothing.
void ShowLastError(std::string_view failure_text);

}  // namespace installer
