// Stand-ins for the install engine until it is built: Install shows the progress page, the
// finishing steps and Play end the installer, created paths are recorded.
#include "installer/app/installer_app.h"
#include "installer/engine/unpack_archive.h"
#include "platform/codepage.h"

namespace installer {

void InstallerApp::StartInstall() {
  ShowPage(progressPage);
  progressPage.Start();
}

void InstallerApp::ConfirmCancel() {}

void InstallerApp::FinishInstall() {
  finishing = true;
  PostQuitMessage(0);
}

void InstallerApp::PlayGame() {
  PostQuitMessage(0);
}

void InstallerApp::LogCreatedPath(std::u16string_view path) {
  std::lock_guard lock(installedFilesMutex);
  installedFiles.push_back(platform::codepage::Ansi().FromUtf16(path));
}

bool UnpackArchive(const char*, const char*) {
  return false;
}

}  // namespace installer
