// The install worker: the archives of every "PATH_SOURCE" entry, disc by disc, then the quality
// page, or the rollback; the progress page's Cancel question; the quality page's settings pack.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "installer/app/installer_app.h"
#include "installer/engine/install_engine.h"
#include "installer/engine/unpack_archive.h"
#include "installer/install/interrupted_run.h"
#include "installer/install/source_entry.h"
#include "installer/system/helpers.h"
#include "installer/system/message_boxes.h"
#include "installer/system/msgbox_command.h"
#include "installer/toolkit/ui_screen.h"
#include "platform/paths.h"

namespace installer {

namespace {

std::string InSourceFolder(const std::string& name) {
  if (platform::paths::HasDrive(name)) return name;
  std::string path = g_App.sourceFolder;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + name;
}

// Ends the run with its rollback (FinishInstall's branch for a run that did not complete).
void Rollback() {
  g_App.FinishInstall();
}

// Asks for the disc whose marker file is `marker` until it is there; false when refused, or
// once the run is cancelled (a closed window asks nothing more).
bool DiscInserted(const std::string& marker) {
  const std::string path = InSourceFolder(marker);
  while (!FileExists(path.c_str())) {
    if (g_App.cancelRequested) return false;
    const std::string question = TextOf("MSG_INSERT_DISK") + " " + marker;
    if (!AskYesNo(g_App.sourceFolder, question.c_str())) return false;
  }
  return true;
}

// The end of the unpacking, on the UI thread, where the Cancel question is asked too: a Cancel
// confirmed before this point still rolls back; after it the progress page and its Cancel are
// gone.
void UnpackingEnded() {
  if (g_App.cancelRequested) return g_App.FinishInstall();
  ShowPage(g_App.qualityPage);
}

}  // namespace

void RecordInstalled(std::string entry) {
  std::lock_guard lock(g_App.installedFilesMutex);
  g_App.installedFiles.push_back(std::move(entry));
}

install::InstallJournal& RunJournal() {
  static install::InstallJournal journal;
  return journal;
}

void RollBackRun() {
  if (!install::RollBack(RunJournal())) {
    std::fprintf(stderr,
                 "Setup: the installation could not be undone whole; the next start "
                 "finishes it\n");
  }
}

install::UnpackSession& InstallSession() {
  static install::UnpackSession session;
  static std::once_flag wired;
  std::call_once(wired, [] {
    session.cancel_requested = &g_App.cancelRequested;
    session.paused = &g_App.paused;
    session.journal = &RunJournal();
    session.record = RecordInstalled;
    session.set_fraction = [](float fraction) { g_App.progressPage.SetFraction(fraction); };
  });
  return session;
}

bool UnpackArchive(const char* archive, const char* destination) {
  return install::UnpackArchive(InstallSession(), InSourceFolder(archive), destination);
}

void InstallWorker() {
  // The disc folder is named in every path; the process's current folder is left alone, since
  // the UI thread goes on loading pictures meanwhile.
  g_App.progressPage.SetFraction(0.0f);
  install::UnpackSession& session = InstallSession();
  std::uint64_t total = 0;
  for (int n = 0; n < install::kSourceSlots; ++n) {
    total += install::SourceSize(TextOf(install::SourceKey(n).c_str()));
  }
  session.total = total;
  session.done = 0;
  const std::string destination = g_App.installFolder;

  for (int n = 0; n < install::kSourceSlots; ++n) {
    install::WaitWhilePaused(g_App.paused);
    if (g_App.cancelRequested) return Rollback();
    const auto entry = install::ParseSourceEntry(TextOf(install::SourceKey(n).c_str()));
    if (!entry) continue;
    if (!DiscInserted(entry->marker)) {
      g_App.cancelRequested = true;
      return Rollback();
    }
    if (g_App.cancelRequested) return Rollback();
    if (!install::UnpackArchive(session, InSourceFolder(entry->archive), destination)) {
      g_App.cancelRequested = true;
      return Rollback();
    }
  }
  // A Cancel question still open after the last block decides too: the run must not be
  // declared complete while the answer may yet be yes.
  install::WaitWhilePaused(g_App.paused);
  if (g_App.cancelRequested) return Rollback();
  g_App.installedOk = true;
  g_App.RunOnUiThread(UnpackingEnded);
}

void InstallerApp::ConfirmCancel() {
  // Only the progress page offers Cancel: once the unpacking has ended (UnpackingEnded) or
  // finishing has begun there is nothing left to cancel.
  if (finishing || toolkit::g_CurrentPage != &progressPage) return;
  cancelRequested = false;
  paused = true;
  const int answer =
      msgbox::Run(HostPathOfAnsi(sourceFolder) / msgbox::kProgramName,
                  msgbox::Question(TextOf("STR_APP_TITLE"), TextOf("MSG_ARE_YOU_SURE"),
                                   TextOf("STR_YES"), TextOf("STR_NO")));
  if (answer == msgbox::kFirstButton) cancelRequested = true;
  paused = false;
}

}  // namespace installer
