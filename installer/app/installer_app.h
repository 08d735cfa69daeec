// InstallerApp: the installer's one application object (`g_App`), its start-up (`WinMain`),
// its full-screen window and its message loop.
//
// The installer first runs from the game's disc: that start only copies the program, "unrar.dll"
// and the music into a fresh private temporary folder, starts the copy with "-CDPath" and the
// disc folder, and ends. The copy is the installer the user sees: one at a time, full screen,
// with music, first showing the additional installations (after a restart), the play menu (when
// the game is installed) or the language page.
//
// Threads: the UI thread runs the window, the loop and all drawing. The install worker (the
// install engine) reads and writes the atomic flags and `installedFiles` (under
// `installedFilesMutex`) and hands page switches, redraws and title changes to the UI thread
// through `RunOnUiThread`; it never draws itself.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "installer/install/interrupted_run.h"
#include "installer/pages/pages.h"
#include "installer/sound/sound.h"
#include "installer/toolkit/tga_image.h"
#include "installer/toolkit/ui_host.h"
#include "platform/display.h"
#include "platform/lock.h"

namespace installer {

// The desktop's usable rectangle, left/top/right/bottom as Windows gives it.
struct WorkArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The window's fixed texts.
inline constexpr char kWindowClass[] = "__INSTALL_WND__";
inline constexpr char kWindowTitle[] = "Castellan Installation";
// The engine's main window: once it exists, the game runs and the installer ends its loop.
inline constexpr char kEngineWindowClass[] = "Olm_KERNEL";
inline constexpr char kEngineWindowTitle[] = "Tarnwell engine";
// The size of the screen the window covers (its framebuffer; the sdl2 backend scales it).
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
inline constexpr int kPanelWidth = 550;
inline constexpr int kPanelHeight = 440;

class InstallerApp : public toolkit::UiHost {
 public:
  InstallerApp();
  ~InstallerApp() override;

  // Sets up the window, the sound, the mode's pages and the music; false when the window or
  // the string table cannot be set up (the user has been told).
  bool Init(const platform::display::RunOptions& run_options);
  // Runs until a quit is posted, the engine window appears or --frames ends; always true.
  bool MessageLoop();
  // True when InstallDir is readable and both install.log and uninstall.exe lie in it.
  bool IsInstalled();
  void SetDesktopShortcut(bool on) { desktopShortcut = on; }
  // True from the start of the install worker until finishing begins: the run may still be
  // cancelled (and is, when the window goes).
  bool RunOpen() const;

  // The install engine (installer/engine/).
  void StartInstall();
  void ConfirmCancel();
  void FinishInstall();
  void PlayGame();
  void LogCreatedPath(std::u16string_view path);

  // Runs `task` now when called on the UI thread, else at the UI thread's next loop pass.
  void RunOnUiThread(std::function<void()> task);
  // Sets the window's title (UTF-8); any thread.
  void SetWindowTitle(std::string title);
  // One idle frame: update the active pages and the current page, draw, present.
  void IdleFrame();
  // One pass of window events (the window procedure); used by the loop and by waiting pumps.
  void PumpEvents();
  // Paints the whole screen again: the background around the panel, then the pages.
  void Repaint();
  // The window procedure for one event.
  void WndProc(const platform::display::Event& event);

  // The private temporary folder of this run (Windows form): the working copy's own folder.
  const std::string& tempFolder() const { return temp_folder_; }
  // The window's frame as last presented (tests and screenshots).
  const platform::display::Framebuffer& Frame() const;

  // toolkit::UiHost
  std::string MediaFolder() const override;
  bool KeyHeld() const override { return keyHeld; }
  bool LeftButtonDown() const override { return left_button_down_; }
  void ShowIBeamCursor() override {}

  // ---- Fields -------------------------------------------------------------------------------
  std::string installFolder;  // the installation folder (ANSI, Windows form)
  std::string exeCDPath;      // the installer program on the disc
  std::string sourceFolder;   // the disc folder: MsgBox.exe, the archives, the main executable
  std::vector<std::string> installedFiles;     // every installed path, for install.log
  std::mutex installedFilesMutex;              // guards installedFiles across the two threads
  std::atomic<bool> cancelRequested{false};    // Cancel confirmed, or unpacking failed
  std::atomic<bool> paused{false};             // the Cancel question is open
  std::atomic<bool> finishing{false};          // FinishInstall has begun; Cancel is ignored
  std::atomic<bool> installedOk{false};        // every archive was unpacked
  std::atomic<bool> additionalInstall{false};  // started with -AdditionalInstall
  std::atomic<bool> shutdownPending{false};    // the session ends, or a restart is under way
  std::atomic<bool> desktopShortcut{true};     // FinishInstall also puts a shortcut on the desktop
  std::thread workerThread;                    // the install worker

  pages::LanguagePage languagePage;
  pages::InstallMenuPage installMenuPage;
  pages::LicencePage licencePage;
  pages::OptionsPage optionsPage;
  pages::ProgressPage progressPage;
  pages::QualityPage qualityPage;
  pages::PlayMenuPage playMenuPage;

  std::unique_ptr<platform::display::Window> mainWindow;
  WorkArea workArea;
  toolkit::UiRect panelRect;  // the 550 x 440 panel the pages are drawn in
  bool windowActive = true;   // the window is active and not minimised
  bool keyHeld = false;       // a key is down (the edit box blinks differently)

  sound::SoundEffect music;  // "Back.ogg" from the temporary folder, looping

 private:
  friend int WinMain(std::vector<std::string> args);

  void MouseMessage(int x, int y, int code);
  // Paints the four bands around the panel in the background colour.
  void EraseBackground();
  void PlacePanel();
  // Loads the media folder's strings.txt; false after telling the user.
  bool LoadModeStrings();
  void SetAppTitle();
  void RunUiTasks();

  std::string temp_folder_;
  bool left_button_down_ = false;
  bool quit_ = false;
  std::thread::id ui_thread_;
  std::mutex ui_tasks_mutex_;
  std::vector<std::function<void()>> ui_tasks_;
  std::optional<platform::display::FrameLoop> frame_loop_;
  std::optional<platform::lock::FileLock> instance_lock_;  // g_InstanceMutex

  friend void PostQuitMessage(int);
  friend void ReleaseInstanceLock();
};

extern InstallerApp g_App;

// Ends the message loop at its next pass (any thread).
void PostQuitMessage(int exit_code);
// Lets another working copy start (the finishing steps release it before restarting the disc).
void ReleaseInstanceLock();

// Draws every active page and presents (steps 3 and 4 of the idle frame).
void RefreshPages();
// Makes `page` the current page: the old one loses its active flag, the new one gains it.
void MakeCurrentPage(toolkit::UiPage& page);
// MakeCurrentPage, then RefreshPages.
void ShowPage(toolkit::UiPage& page);
// A short name of the current page for screenshots ("language", "install-menu", ...).
std::string CurrentPageName();

// Removes one of every two neighbouring "\" or "/" until no such pair is left.
void CleanPath(std::string& path);
// True when the HKCU key exists.
bool UserKeyExists(const char* key);

// The program: `args` is the command line's arguments (argv[1..]). Exit code 0 or 1.
int WinMain(std::vector<std::string> args);

}  // namespace installer
