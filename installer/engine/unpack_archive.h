// Unpacking one archive into the installation folder (the install engine); the quality page
// unpacks its settings pack through it too.
#pragma once

namespace installer {

// Unpacks `archive` (relative to the current folder) into `destination` (the installation
// folder, ANSI, Windows form). False when the archive cannot be opened or an entry fails; true
// otherwise, also when the user cancelled.
bool UnpackArchive(const char* archive, const char* destination);

}  // namespace installer
