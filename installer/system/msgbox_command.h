// The command line of "MsgBox.exe", the skinned message box that the installer and the
// uninstaller start for every question and ordinary notice; its exit code is the answer (1 for
// the first button).
//
// The argument vector has ten places:
//   0 "MsgBox.exe"   1 button count "2" or "1"   2 quoted title     3 title rectangle
//   4 quoted message 5 message rectangle         6 quoted button 1  7 its rectangle
//   8 quoted button 2 ("\"\"" when there is none) 9 its rectangle ("(0,0,0,0)" when none)
// A quoted text is a double quote, the text unchanged (ANSI) and a double quote; a rectangle is
// "(x,y,width,height)" in the box's own pixels. Each text travels as one argument of its own,
// so a quote inside a text cannot split it.
//
// Thread-safe; Run blocks the calling thread until the box is closed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace installer::msgbox {

inline constexpr char kProgramName[] = "MsgBox.exe";

inline constexpr char kTitleRect[] = "(60,12,268,18)";
inline constexpr char kMessageRect[] = "(8,70,376,32)";
inline constexpr char kTallMessageRect[] = "(8,70,376,64)";  // the installer's out-of-space notice
inline constexpr char kYesRect[] = "(74,170,110,17)";        // question, first button
inline constexpr char kNoRect[] = "(204,170,110,17)";        // question, second button
inline constexpr char kOkRect[] = "(185,170,25,17)";         // notice, both buttons
inline constexpr char kCentredRect[] = "(140,170,110,17)";   // centred notice, its one button
inline constexpr char kNoButtonRect[] = "(0,0,0,0)";         // centred notice, no second button

// The exit code of the first button.
inline constexpr int kFirstButton = 1;
// What Run gives when the program cannot be started.
inline constexpr int kNotStarted = -1;

using Arguments = std::vector<std::string>;  // places 0 to 9

// `text` in double quotes, nothing escaped.
std::string Quote(std::string_view text);

// Two buttons: `yes` at kYesRect, `no` at kNoRect.
Arguments Question(std::string_view title, std::string_view message, std::string_view yes,
                   std::string_view no);
// One button, `ok` at kOkRect, given twice (as button 1 and button 2).
Arguments Notice(std::string_view title, std::string_view message, std::string_view ok);
// One button at kCentredRect and no second button; the message at `message_rect`.
Arguments CentredNotice(std::string_view title, std::string_view message, std::string_view button,
                        std::string_view message_rect = kMessageRect);

// The places joined by single blanks: the process command line Windows built from them.
std::string JoinedCommandLine(const Arguments& arguments);

// Starts `program` (a Linux path, normally "<folder>/MsgBox.exe") with `arguments` (place 0 is
// the program's own name) and waits for it. Its exit code, or kNotStarted (with one line on
// standard error) when it cannot be started.
int Run(const std::filesystem::path& program, const Arguments& arguments);

}  // namespace installer::msgbox
