/*
 * Installs the wizard from the set-up's own folder, runs it and leaves a shortcut to it on the
 * desktop. RunSetup does the work in a fixed order: wizard files, runtime files with their
 * registration, the wizard itself, then the shortcut. File errors go into an error code that is
 * not read, so only a wizard that fails to start changes the outcome. Paths are built in Windows
 * form, which the shortcut and the registrar's arguments use, and turned into host paths for file
 * and process calls. The command line from PassedOnCommandLine serves both the wizard's start and
 * the shortcut.
 */
#include "regprep/setup.h"

#include <cctype>
#include <system_error>

#include "platform/lock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace regprep {

namespace fs = std::filesystem;
namespace paths = platform::paths;
namespace shell = platform::shell;
using platform::registry::Hive;

namespace {

// Shown when no argument names a language from the table below.
constexpr char kDesignText[] = "Loading, please wait ...";

// The language must be in lower case here, because the argument is lowered before the comparison.
struct LoadingText {
  std::string_view language;
  std::string_view text;
};
constexpr LoadingText kLoadingTexts[] = {
    {"english", "Loading, please wait..."},
    {"french", "Chargement en cours, veuillez patienter..."},
    {"dutch", "Bezig met laden, moment geduld alstublieft..."},
    {"italian", "Caricamento, attendere prego..."},
    {"spanish", "Cargando, espere por favor..."},
    {"german", "Laden, bitte warten..."},
};

// Copied from "register\" into the wizard folder, replacing what is there.
constexpr std::string_view kWizardFiles[] = {"register.exe", "schedule.exe", "config.xml"};

// Copied from "register\dll\" into the system folder, never replacing a file; from
// kFirstRegistered on each is registered after its copy, whether copied or already there.
constexpr std::string_view kRuntimeFiles[] = {
    "STDOLE2.TLB",  "ASYCFILT.DLL", "VB5DB.DLL",    "MSINET.oca",   "msxmlr.dll",
    "msxml3a.dll",  "msxml3r.dll",  "xmlinst.exe",  "xmlparse.dll", "xmltok.dll",
    "comdlg32.oca", "comdlg32.ocx", "msvbvm60.dll", "OLEAUT32.DLL", "OLEPRO32.DLL",
    "COMCAT.DLL",   "MSINET.OCX",   "msxml.dll",    "msxml3.dll",
};
// An index into kRuntimeFiles, where 11 is "comdlg32.ocx". Adding or removing an entry before that
// one means this number must change too.
constexpr std::size_t kFirstRegistered = 11;

// Set-ups exclude each other by this name, so it has to stay the same for one to notice another.
constexpr char kMutexName[] = "cd registration";
constexpr char kShortcutName[] = "Pelmora Product Registration.lnk";
constexpr char kShortcutDescription[] = "Register your Pelmora Products";

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
  // have.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A fixed path stands in when the shell cannot name the folder, so the callers have a path in
// either case.
std::string SystemFolder() {
  platform::Result<std::string> folder = shell::SpecialFolderPath(shell::SpecialFolder::System);
  return folder ? *folder : std::string("C:\\Windows\\System32");
}

std::string ProgramFilesFolder(const std::string& system) {
  platform::Result<std::string> value = platform::registry::ReadString(
      Hive::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
  // An empty registry value is treated like a missing one, and the system folder takes its place.
  return value && !value->empty() ? *value : system;
}

// The desktop as the registry names it; the shell knows it when the registry does not.
std::optional<std::string> DesktopFolder() {
  platform::Result<std::string> value = platform::registry::ReadString(
      Hive::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
      "Desktop");
  if (value && !value->empty()) return *value;
  platform::Result<std::string> folder = shell::SpecialFolderPath(shell::SpecialFolder::Desktop);
  if (folder) return *folder;
  return std::nullopt;
}

// A source file from the set-up's own folder, found without regard to case.
std::optional<fs::path> Source(const fs::path& own_folder, std::string_view name) {
  return paths::ResolveInside(own_folder, name);
}

void ReplaceWizardFile(const fs::path& source, const fs::path& target) {
  std::error_code ignored;
  // Write permission is added first so that a read-only copy from an earlier run does not block
  // the replacement. On a first run there is no target, and the errors from this call and the
  // removal are ignored.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                  ignored);
  fs::remove(target, ignored);
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ignored);
  // Programs stay programs after the copy.
  fs::permissions(target, fs::status(source, ignored).permissions(), ignored);
}

void Register(const std::string& system, std::string_view file, const fs::path& own_folder) {
  // The registrar comes from the system folder only, never from a search path; its arguments
  // are a vector, so nothing in them reaches a shell.
  fs::path registrar = paths::ToHostPath(paths::JoinWindows(system, "regsvr32.exe"));
  // The "-s" switch keeps regsvr32 from showing message boxes.
  platform::Result<platform::process::Child> child = platform::process::Start(
      registrar, {"-s", paths::JoinWindows(system, file)}, {.working_folder = own_folder});
  // Waiting here makes the registrations run one after another. The exit code is not looked at,
  // and a registrar that does not start is passed over.
  if (child) child->Wait();
}

}  // namespace

std::string LoadingText(const std::vector<std::string>& arguments) {
  std::string text = kDesignText;
  for (const std::string& argument : arguments) {
    if (argument.find("/language=") == std::string::npos) continue;
    // The value starts after the argument's first equals sign and is compared without regard to
    // case: "/language=French" selects the "french" row. An unknown language leaves the text as it
    // was, and with several known ones the last wins.
    std::string value = Lower(argument.substr(argument.find('=') + 1));
    for (const auto& row : kLoadingTexts) {
      if (row.language == value) text = row.text;
    }
  }
  return text;
}

std::string PassedOnCommandLine(const fs::path& own_program,
                                const std::vector<std::string>& arguments) {
  std::optional<std::string> windows = paths::ToWindowsPath(own_program);
  // The program's path is quoted because it may contain spaces. If it has no Windows form, the
  // host path is used.
  std::string line = "\"" + (windows ? *windows : own_program.string()) + "\"";
  for (const std::string& argument : arguments) line += " " + argument;
  std::size_t last = line.find_last_not_of(" \t\r\n");
  // Trailing blanks are cut off. The closing quote is there even without arguments, so a last
  // character is found and last + 1 does not wrap round.
  return line.substr(0, last + 1);
}

std::optional<platform::lock::FileLock> TakeSingleInstanceLock() {
  // Any failure to take the lock gives nullopt, which the caller treats as another set-up running.
  // On success the lock passes to the caller, who holds it while the set-up runs.
  platform::Result<platform::lock::FileLock> lock = platform::lock::AcquireNamed(kMutexName);
  if (!lock) return std::nullopt;
  return std::move(lock).value();
}

Outcome RunSetup(const fs::path& own_folder, const std::string& passed_on, const Hooks& hooks) {
  std::string system = SystemFolder();
  std::string wizard_folder =
      paths::JoinWindows(paths::JoinWindows(ProgramFilesFolder(system), "Pelmora"), "Register");
  fs::path wizard_host = paths::ToHostPath(wizard_folder);
  std::error_code ignored;
  fs::create_directories(wizard_host, ignored);

  for (std::string_view name : kWizardFiles) {
    std::optional<fs::path> source = Source(own_folder, "register\\" + std::string(name));
    // A file missing from the source is skipped, which leaves a copy from an earlier run in place.
    if (!source) continue;
    ReplaceWizardFile(*source, paths::ToHostPath(paths::JoinWindows(wizard_folder, name)));
  }

  fs::path system_host = paths::ToHostPath(system);
  for (std::size_t i = 0; i < std::size(kRuntimeFiles); ++i) {
    std::string_view name = kRuntimeFiles[i];
    if (std::optional<fs::path> source =
            Source(own_folder, "register\\dll\\" + std::string(name))) {
      // With this option an existing target is reported as an error and not overwritten; that
      // error is expected and ignored.
      fs::copy_file(*source, paths::ToHostPath(paths::JoinWindows(system, name)),
                    fs::copy_options::none, ignored);  // an existing file is kept
    }
    // This stands outside the test for a source, so a file that the set-up does not carry is still
    // registered from the system folder.
    if (i >= kFirstRegistered) Register(system, name, own_folder);
  }

  fs::path wizard = paths::ToHostPath(paths::JoinWindows(wizard_folder, "register.exe"));
  // The whole command line is passed as one argument, with the spaces inside it kept.
  platform::Result<platform::process::Child> child =
      platform::process::Start(wizard, {passed_on}, {.working_folder = wizard_host});
  // Leaves before the hook and the shortcut, so a failed start neither hides the loading window
  // nor puts a link on the desktop.
  if (!child) return Outcome::WizardNotStarted;
  // Called once the wizard has started and before the wait, so the caller can hide its window
  // while the wizard runs. The hook may be empty.
  if (hooks.wizard_starting) hooks.wizard_starting();
  child->Wait();

  // The shortcut is written only after the wizard has ended, and it gets the same program, folder
  // and arguments as the start above. Without a desktop folder it is left out and the outcome is
  // still Done.
  if (std::optional<std::string> desktop = DesktopFolder()) {
    shell::Shortcut shortcut{paths::JoinWindows(wizard_folder, "register.exe"),
                             kShortcutDescription, wizard_folder, passed_on};
    shortcut.show_command = 0;
    shortcut.icon_index = 0;  // no icon file: the target's own icon
    (void)shell::WriteShortcut(paths::ToHostPath(paths::JoinWindows(*desktop, kShortcutName)),
                               shortcut);
  }
  return Outcome::Done;
}

}  // namespace regprep
