// The installer's thin layer over the machine: the default installation folder, folder chains,
// shortcuts, the game's registry values, starting other programs (optionally waiting while the
// installer's window stays alive), free disk space, existence and version tests, and the
// restart of the machine. The uninstaller uses the same helpers.
//
// Paths are Windows-form texts (platform/paths.h). ANSI texts (`char`) are in the process's
// ANSI code page and UTF-16 texts are `char16_t`; both reach the disk as UTF-8 names, so a
// folder made from either form is the same folder.
//
// Fixed limits of the original buffers are kept as refusals, never as overflows: a path of
// more than kMaxPathChars characters is refused, and a registry value that would not fit its
// 260-byte read buffer reads as missing.
//
// Threads: `MakeFolderChain` changes the process's current folder; `RunProgram` with a wait runs
// the caller's pump on the calling thread (the UI thread). Everything else may run on any
// thread; results are returned by value, so no call overwrites another's answer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace installer {

// A path or registry text of more characters than this did not fit the original 260-byte
// buffers (the terminating NUL takes the last byte).
inline constexpr std::size_t kMaxPathChars = 259;

// ---------------------------------------------------------------------------------------------
// The media folder: the name of the current language's folder ("MediaEngl" ...), from which
// strings.txt is read. "MediaEng" until the language page or ReadMediaDir sets it.
// ---------------------------------------------------------------------------------------------

std::string MediaFolder();
// Keeps at most 255 characters of `name`.
void SetMediaFolder(std::string_view name);

// ---------------------------------------------------------------------------------------------
// The game's registry values (installer/system/registry_table.h). Writers create the game key
// when missing and report nothing; readers fail when the key or the value is missing or the
// value is longer than kMaxPathChars.
// ---------------------------------------------------------------------------------------------

// `install_folder` = ProgramFilesDir, "\" and the PATH_GAME_DIR text of the string table.
// Without a readable ProgramFilesDir the platform's program folder serves.
void SetDefaultInstallFolder(std::string& install_folder);

// InstallDir of the game key; nullopt when it cannot be read.
std::optional<std::string> ReadInstallDir();
// Copies MediaDir into the media folder (at most 255 characters); false, and the media folder
// unchanged, when it cannot be read.
bool ReadMediaDir();
// Sets `exe_cd_path` from ExeCDPath; false, and `exe_cd_path` unchanged, when it cannot be read.
bool ReadExeCDPath(std::string& exe_cd_path);

void WriteMediaDir();
void WriteExeCDPath(std::string_view exe_cd_path);
platform::Status WriteVersionString(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Folders and files
// ---------------------------------------------------------------------------------------------

// Creates every missing folder of `path` (ANSI; "\" or "/"). The current folder is left at the
// deepest folder of the path that existed (callers save and restore it). True when the last
// creation succeeded, so a path that already exists, or one ending in a separator, gives false.
// Null, and a path longer than kMaxPathChars, give false without touching anything.
bool MakeFolderChain(const char* path);

// Creates every "\"-separated level of `path` (UTF-16), ignoring failures of all but the last;
// the result is that of creating the whole path. False for a path longer than kMaxPathChars.
bool CreateFolderPath(std::u16string_view path);

// The desktop and the start menu's program folder. When the folder cannot be found an error box
// (ShowLastError) is shown and the result is empty; callers then skip what would go there.
std::u16string GetDesktopFolder();
std::u16string GetProgramsFolder();

// True when a file or folder of that name (ANSI) exists.
bool FileExists(const char* path);

// Free bytes on the drive of `install_folder` (its first three characters, "C:\"), as a 64-bit
// count on every platform version; 0 on failure.
std::uint64_t GetFreeDiskSpace(std::string_view install_folder);

// ---------------------------------------------------------------------------------------------
// Shortcuts
// ---------------------------------------------------------------------------------------------

// The result of a shortcut save, in the form the shell's object interfaces gave it.
using ComResult = std::int32_t;
inline constexpr ComResult kComOk = 0;                                       // saved
inline constexpr ComResult kComFailed = static_cast<ComResult>(0x80004005);  // not saved

// Receives each created path for the installed-files list (InstallerApp::LogCreatedPath).
using LogCreatedPathFn = std::function<void(std::u16string_view path)>;

// Writes "<folder>\<name>.lnk" pointing at `target`, described by `name`, started in
// `working_folder`. Older platform versions go through ANSI texts (each cut to 255 bytes) and
// show a failed save with ShowLastError; newer ones report a failure only by the result. In
// every case the shortcut file is passed to `log_created_path` (when set), saved or not; only a
// name that is not one plain file name (installer/names/disc_names.h) writes and records nothing.
ComResult CreateShortcut(std::u16string_view target, std::u16string_view name,
                         std::u16string_view working_folder, std::u16string_view folder,
                         const LogCreatedPathFn& log_created_path);

// ---------------------------------------------------------------------------------------------
// Texts and paths
// ---------------------------------------------------------------------------------------------

// An ANSI text (the process's code page) as UTF-16, by the names rule of platform/codepage.h.
std::u16string ToWide(std::string_view ansi);

// A string-table text that names a file, a folder or a shortcut, as code-page text by the names
// rule (platform/codepage.h), so a name the code page lacks characters for still names the same
// file as its UTF-16 form does. Empty when the key is missing.
std::string NameText(const char* key);

// The Linux path of a Windows-form path given as ANSI or as UTF-16.
std::filesystem::path HostPathOfAnsi(std::string_view path);
std::filesystem::path HostPathOfWide(std::u16string_view path);

// ---------------------------------------------------------------------------------------------
// Starting programs
// ---------------------------------------------------------------------------------------------

// What keeps the installer's window alive while RunProgram waits.
struct WaitPump {
  std::function<void()> step;   // handle one waiting window message, or draw one idle frame
  std::function<void()> drain;  // handle every message still waiting
};

// Starts the program at `path` (Windows form; relative to the current folder when relative)
// with `arguments` as its argument vector: no shell, no PATH search, and every argument arrives
// as given. It runs in the current folder. False only when it cannot be started.
//
// With `wait`: every 100 ms, `pump.step` runs once, until the program has ended (at least once,
// even for a program that ends at once); then `pump.drain` runs once. The program's exit code
// is not reported.
// `started`, when given, receives the started program's process number.
bool RunProgram(std::string_view path, const std::vector<std::string>& arguments, bool wait,
                const WaitPump& pump = {}, pid_t* started = nullptr);

// ---------------------------------------------------------------------------------------------
// The machine
// ---------------------------------------------------------------------------------------------

// The NT family (platform/system.h).
bool IsWindowsNT();
// The major version on the NT family when above 4, else 0.
int GetNtMajorVersion();
// Asks for a restart of the machine; false when the user lacks the right (nothing happens).
bool RestartWindows();

}  // namespace installer
