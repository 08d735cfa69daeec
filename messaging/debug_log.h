// The browser's debug log "s.log": one line per routed request and per handled answer, written
// while the log is on. It is switched on by the file "dolog.dat" in the host's current folder
// and, once on, stays on for the life of the process.
//
// Line format: "<minute>:<second> <millisecond>ms" of the current UTC time, padded with blanks
// to 18 columns, then the caller's text from column 18 (the caller adds the line end). A line is
// at most 16383 bytes; a longer one is cut, keeping its line end.
//
// Secrets never reach the file: the arguments of an "LW_key" command (a new access key) and the
// password part of an FTP-name variable ("%GV_VE_FTP_NAME login:password@host/folder") are
// written as "***", every secret value that the secret source knows, and every run of
// kSecretRun or more of its characters, is replaced by "***" wherever it appears in a line, and
// s.log is created readable and writable by its owner only.
//
// Each line opens "s.log" in the current folder, appends and closes it; when the file cannot be
// opened the line is lost silently, as a debug log should. A line that would take "s.log" past
// kLogRotateBytes first renames it to "s.log.1" (replacing the one before) and starts it anew, so
// the log holds at most twice that: the rename is one step, so a kill at any point loses no more
// than the older file's text. Single-threaded like its callers; the on/off switch alone is atomic.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "messaging/command_list.h"
#include "messaging/secret_text.h"

namespace messaging {

inline constexpr int kLogLineSize = 16384;  // bytes of one line, its NUL included
inline constexpr int kLogTimeColumns = 18;  // the time field is padded to this width
inline constexpr std::uint64_t kLogRotateBytes = 8u << 20;  // s.log's size before it is rotated
inline constexpr char kLogFileName[] = "s.log";
inline constexpr char kPreviousLogFileName[] = "s.log.1";  // the one rotated out before
// The secret values of the moment (passwords, keys), asked for at each logged line.
using SecretSource = std::vector<std::string> (*)();

class DebugLog {
 public:
  // Turns the log on when "dolog.dat" can be opened for reading in the current folder.
  void CheckSwitch();
  bool on() const { return on_.load(); }
  // Where the log learns the secrets it masks; null: only the ones it tells by their command.
  void SetSecretSource(SecretSource source) { secrets_ = source; }

  // One line: time field, then `format` with its arguments. Nothing while the log is off.
  void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteV(const char* format, va_list args);

  // Logs `list`'s text form through `format` ("%s\n" for requests, "-->%s\n" for answers),
  // with its secrets masked; a text form longer than a line is logged as "too long...".
  void WriteList(const char* format, const CommandList& list);

 private:
  std::vector<std::string> Secrets() const;

  std::atomic<bool> on_{false};
  SecretSource secrets_ = nullptr;
};

// The process's log, shared by everything in the browser library.
DebugLog& GlobalLog();

// GlobalLog().Write(...).
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace messaging
