// Every registry value that the installer and the uninstaller write, read or delete, in one
// place, so the two programs can never disagree on a key or a value name.
//
//   HKCU  SOFTWARE\TarnwellWorks\Castellan                     InstallDir, MediaDir, ExeCDPath,
//                                                               VersionString
//   HKLM  Software\Microsoft\Windows\CurrentVersion\Uninstall\Castellan
//                                                               DisplayName, UninstallString
//   HKCU  SOFTWARE\Microsoft\Windows\CurrentVersion\Runonce    __TarnwellAdditionalInstallation__
//   HKLM  SOFTWARE\Microsoft\Windows\CurrentVersion            ProgramFilesDir (read only)
//   HKCU  SOFTWARE\Adobe\Acrobat Reader                        (key tested for presence only)
//
// All values are strings. Keys match without regard to case (platform/registry.h), so the
// differing spellings below ("SOFTWARE", "Software", "Runonce") name the keys Windows named.
#pragma once

#include <string>
#include <string_view>

namespace installer::registry_table {

// The game key (HKCU) and its values.
inline constexpr char kGameKey[] = "SOFTWARE\\TarnwellWorks\\Castellan";
inline constexpr char kInstallDir[] = "InstallDir";        // the installation folder
inline constexpr char kMediaDir[] = "MediaDir";            // the language's media folder name
inline constexpr char kExeCDPath[] = "ExeCDPath";          // the installer's path on the disc
inline constexpr char kVersionString[] = "VersionString";  // the STR_VERSION_STRING text

// The entry in the list of installed programs (HKLM).
inline constexpr char kUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Castellan";
inline constexpr char kDisplayName[] = "DisplayName";
inline constexpr char kDisplayNameText[] = "Castellan";
inline constexpr char kUninstallString[] = "UninstallString";

// The value that starts the disc program again at the next logon (HKCU).
inline constexpr char kRunOnceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Runonce";
inline constexpr char kRunOnceName[] = "__TarnwellAdditionalInstallation__";

// Read only: where programs are installed (HKLM), and the document reader's key (HKCU).
inline constexpr char kWindowsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr char kProgramFilesDir[] = "ProgramFilesDir";
inline constexpr char kReaderKey[] = "SOFTWARE\\Adobe\\Acrobat Reader";

// The RunOnce value's text: the disc program in double quotes, then " -AdditionalInstall".
inline std::string RunOnceCommand(std::string_view exe_cd_path) {
  return "\"" + std::string(exe_cd_path) + "\" -AdditionalInstall";
}

// The UninstallString text: the installation folder followed by "\uninstall.exe".
inline std::string UninstallCommand(std::string_view install_folder) {
  return std::string(install_folder) + "\\uninstall.exe";
}

}  // namespace installer::registry_table
