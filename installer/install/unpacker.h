// Unpacking the game's archives through the outside RAR library "unrar.dll", with the progress
// count, the pause and cancel flags and the list of installed files that the rollback and
// install.log are made from.
//
// Entry names from an archive are outside input: a name that is absolute, has a drive or a ".."
// part is refused before anything of it is written or recorded, and an entry is recorded only
// once the library has unpacked it (the library refuses links that lead out and never leaves a
// half-written file). A name that fills the library's header field was cut and is refused too:
// recorded so, it would name another file. Recorded names use "\" between folders and are in the
// ANSI code page.
//
// The library's progress callback carries no context, so one unpack runs at a time in the
// process (the install worker, or the quality page after the worker has ended).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "installer/install/install_journal.h"
#include "outside/unrar/unrar.h"

namespace installer::install {

// The entry points of a loaded "unrar.dll".
struct UnrarApi {
  decltype(&RAROpenArchive) open = nullptr;
  decltype(&RARCloseArchive) close = nullptr;
  decltype(&RARReadHeader) read_header = nullptr;
  decltype(&RARProcessFile) process_file = nullptr;
  decltype(&RARSetChangeVolProc) set_change_vol_proc = nullptr;
  decltype(&RARSetProcessDataProc) set_process_data_proc = nullptr;
  decltype(&RARSetPassword) set_password = nullptr;
};

// Loads "unrar.dll" from `folder` (a Linux path) and resolves every entry point. nullopt when it
// cannot be loaded or lacks one of them. The library is never freed.
std::optional<UnrarApi> LoadUnrarApi(const std::filesystem::path& folder);

// The state one installation run shares between the worker, the callback and the UI.
struct UnpackSession {
  UnrarApi api;
  std::atomic<bool>* cancel_requested = nullptr;
  std::atomic<bool>* paused = nullptr;
  // Receives each path to record in the installed-files list.
  std::function<void(std::string)> record;
  // Notes what each entry replaces before it is written (none: nothing is kept aside).
  InstallJournal* journal = nullptr;
  // Receives the progress fraction (0 to 1) after each unpacked block.
  std::function<void(float)> set_fraction;

  std::atomic<std::uint64_t> total{0};  // bytes the run's archives unpack to
  std::atomic<std::uint64_t> done{0};   // bytes unpacked so far

  // done / total; 0 while the total is 0.
  float Fraction() const;
};

// Unpacks `archive` (Windows form) into `destination` (ANSI, Windows form). Records the
// destination with "\" appended, then each unpacked entry. False, after the error box, when the
// archive cannot be opened or an entry fails (a refused name included); true otherwise, also
// when the session's cancel flag stopped it (no box then).
bool UnpackArchive(UnpackSession& session, std::string_view archive, std::string_view destination);

// The library's progress callback (exposed for tests): waits while paused, returns 0 once
// cancel is requested, else counts the bytes and passes the fraction on.
int UnpackProgress(unsigned char* block, int size);

// The box for a file the run would replace and cannot keep aside, saying why.
void ReportKeepError(std::string_view why);

// Blocks while `paused` is set, polling every 10 ms.
void WaitWhilePaused(const std::atomic<bool>& paused);

}  // namespace installer::install
