// The install engine's pieces beyond InstallerApp's members: the space the game needs, the
// run's unpacking session, the registry values of a finished installation and the step that
// ends an installation run.
#pragma once

#include <string>

#include "installer/install/install_journal.h"
#include "installer/install/unpacker.h"

namespace installer {

// INT_SPACE_NEED as a decimal number of megabytes (0 when missing).
int GetSpaceNeeded();

// The unpacking state of the current run: "unrar.dll"'s entry points, the flags of g_App, the
// progress counts and the recording into g_App.installedFiles.
install::UnpackSession& InstallSession();

// Appends `entry` to g_App.installedFiles (any thread).
void RecordInstalled(std::string entry);

// What the current run wrote and replaced and which folders were there before it (see
// InstallJournal).
install::InstallJournal& RunJournal();

// Removes everything the run was about to write, except the folders that were there before, sets
// its registry values back and puts back the files it replaced: the machine as it was before the
// run (or, when something could not be undone, as the next start will leave it).
void RollBackRun();

// Loads "unrar.dll" from the run's private temporary folder into InstallSession(); false after
// the box naming the path when it cannot be loaded or lacks an entry point.
bool LoadUnrar();

// The install worker's body (runs on its own thread).
void InstallWorker();

// InstallDir, the uninstall entry and VersionString for g_App.installFolder, each noted by the
// run's journal first; the first failure.
platform::Status WriteInstallRegistry();

// The string-table text of `key` (ANSI), copied out of the lookup buffer.
std::string TextOf(const char* key);

}  // namespace installer
