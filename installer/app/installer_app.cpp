// InstallerApp: the window, its procedure, the modes' pages and the message loop.
#include "installer/app/installer_app.h"

#include <chrono>
#include <cstdio>

#include "installer/system/helpers.h"
#include "installer/system/message_boxes.h"
#include "installer/system/registry_table.h"
#include "installer/toolkit/back_buffer_screen.h"
#include "installer/toolkit/font_charset.h"
#include "installer/toolkit/ui_screen.h"
#include "platform/audio.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/windows.h"
#include "strtable/resstringtable.h"

namespace installer {

using platform::display::Event;
using platform::display::EventKind;
using platform::display::MouseButton;
using toolkit::g_CurrentPage;
using toolkit::g_Pages;
using toolkit::UiPage;

InstallerApp g_App;

namespace {

// The colour of the screen around the panel.
constexpr platform::display::Pixel kBackgroundColour = platform::display::Rgb(56, 7, 7);

// The keys whose key-down reaches the page: End, Home, Left, Right and Delete.
bool IsPageKey(int key) {
  namespace K = platform::display::Key;
  return key == K::kEnd || key == K::kHome || key == K::kLeft || key == K::kRight ||
         key == K::kDelete;
}

int MouseCode(const Event& event) {
  namespace m = toolkit::mouse;
  const bool down = event.kind == EventKind::MouseDown;
  switch (event.button) {
    case MouseButton::Left:
      return down ? m::kLeftDown : m::kLeftUp;
    case MouseButton::Right:
      return down ? m::kRightDown : m::kRightUp;
    case MouseButton::Middle:
      break;
  }
  return down ? m::kMiddleDown : m::kMiddleUp;
}

}  // namespace

InstallerApp::InstallerApp() : ui_thread_(std::this_thread::get_id()) {
  // The working copy runs from the private temporary folder the first start made.
  if (auto own = platform::paths::HostToAnsiPath(platform::process::OwnFolder())) {
    temp_folder_ = *own;
  }
  std::error_code error;
  if (auto current = platform::paths::HostToAnsiPath(std::filesystem::current_path(error))) {
    sourceFolder = *current;
  }
}

InstallerApp::~InstallerApp() {
  if (workerThread.joinable()) workerThread.join();
}

std::string InstallerApp::MediaFolder() const {
  return installer::MediaFolder();
}

const platform::display::Framebuffer& InstallerApp::Frame() const {
  return toolkit::g_MainScreen.frame();
}

// ---- Start-up ----------------------------------------------------------------------------------

bool InstallerApp::LoadModeStrings() {
  // Only the five language folders are ever read: a MediaDir naming anything else is ignored.
  if (!ReadMediaDir() || !pages::IsMediaFolderName(installer::MediaFolder())) {
    SetMediaFolder("MediaEng");
  }
  const std::string path = installer::MediaFolder() + "\\strings.txt";
  if (!strtable::g_StringTable.Load(path.c_str())) {
    ReportError(u"Cannot load string table. Application will terminate.");
    return false;
  }
  // The folder in the registry and the paths of the table are in the language's code page.
  toolkit::SelectCharset(strtable::g_StringTable.GetA("LNG_CHARSET"));
  return true;
}

void InstallerApp::SetAppTitle() {
  const std::u16string title = strtable::g_StringTable.GetW("STR_APP_TITLE");
  SetBoxCaption(title);
  SetWindowTitle(platform::codepage::Utf16ToUtf8(title));
}

void InstallerApp::PlacePanel() {
  panelRect = toolkit::UiRect{workArea.left + ((workArea.right - workArea.left) - kPanelWidth) / 2,
                              workArea.top + ((workArea.bottom - workArea.top) - kPanelHeight) / 2,
                              kPanelWidth, kPanelHeight};
}

void InstallerApp::EraseBackground() {
  auto& frame = toolkit::g_MainScreen.frame();
  const int width = kScreenWidth;
  const int height = kScreenHeight;
  if (frame.width() != width || frame.height() != height) {
    frame = platform::display::Framebuffer(width, height);
  }
  workArea.right = width;
  workArea.bottom = height;
  const auto& p = panelRect;
  // Left, top, right, bottom of each band, as the window procedure fills them.
  const int bands[4][4] = {{0, 0, width, p.y},
                           {0, p.y, p.x, height},
                           {p.x, p.y + p.height, width, height},
                           {p.x + p.width, p.y, width, p.y + p.height}};
  for (const auto& b : bands)
    frame.FillRect(b[0], b[1], b[2] - b[0], b[3] - b[1], kBackgroundColour);
}

bool InstallerApp::Init(const platform::display::RunOptions& run_options) {
  ui_thread_ = std::this_thread::get_id();
  shutdownPending = false;
  frame_loop_.emplace(run_options);

  platform::display::WindowOptions options;
  options.title = kWindowTitle;
  options.width = kScreenWidth;
  options.height = kScreenHeight;
  options.full_screen = true;
  auto window = platform::display::OpenWindow(options);
  if (!window) {
    std::fprintf(stderr, "Setup: %s\n", window.error().c_str());
    ReportError(u"Could not create window");
    return false;
  }
  mainWindow = std::move(*window);
  workArea = WorkArea{0, 0, kScreenWidth, kScreenHeight};
  EraseBackground();  // the first erase, before the panel exists: the whole screen
  windowActive = true;
  toolkit::SetUiHost(this);

  SetPlainBoxHandOver([this](std::function<void()> box) { RunOnUiThread(std::move(box)); });
  sound::SetBadFileNotice([](void*, const std::string& text, const std::string& caption) {
    ShowPlainBox(BoxIcon::Error, ToWide(caption), ToWide(text));
  });
  // With the output discarded nothing would be heard: the music is not decoded at all, and no
  // mixing thread runs.
  if (platform::audio::ChosenSink() != "null") {
    sound::InitSound(mainWindow.get());
    sound::SetGroupVolume(1.0f, 0);
    music.Load(platform::paths::JoinWindows(temp_folder_, "Back.ogg"), true);
  }

  auto set_up_screen = [this](std::initializer_list<UiPage*> pages, UiPage& first) {
    for (UiPage* page : pages) {
      page->active = false;
      g_Pages.push_back(page);
    }
    toolkit::InitScreen(toolkit::UiWindow{mainWindow.get(), kScreenWidth, kScreenHeight});
    PlacePanel();
    toolkit::g_PageArea = panelRect;
    toolkit::g_Screen->SetViewport(panelRect);
    toolkit::g_Screen->Present();
    MakeCurrentPage(first);
    RefreshPages();
  };

  if (additionalInstall) {
    if (!LoadModeStrings()) return false;
    set_up_screen({&progressPage, &qualityPage}, progressPage);
    SetAppTitle();
  } else if (IsInstalled()) {
    if (!LoadModeStrings()) return false;
    set_up_screen({&installMenuPage, &optionsPage, &licencePage, &playMenuPage, &progressPage},
                  playMenuPage);
    SetAppTitle();
    SetDefaultInstallFolder(installFolder);
  } else {
    set_up_screen({&languagePage}, languagePage);
  }

  music.Play();
  installedOk = false;
  if (additionalInstall) {
    installedOk = true;
    cancelRequested = false;
    FinishInstall();
  }
  return true;
}

bool InstallerApp::IsInstalled() {
  const auto folder = ReadInstallDir();
  if (!folder) return false;
  // Appended exactly so: the doubled separator is accepted like a single one.
  return FileExists((*folder + "//install.log").c_str()) &&
         FileExists((*folder + "//uninstall.exe").c_str());
}

// ---- Message loop ------------------------------------------------------------------------------

bool InstallerApp::MessageLoop() {
  while (!quit_ && frame_loop_->Running()) {
    frame_loop_->BeginFrame(*mainWindow);
    // What the worker handed over before this frame runs before this frame's input, so a page
    // that input shows (the progress page as its worker starts) is drawn at least once even
    // when the worker ends at once.
    RunUiTasks();
    if (quit_) break;
    PumpEvents();
    if (quit_) break;
    if (windowActive) {
      if (platform::windows::FindWindow(kEngineWindowClass, kEngineWindowTitle)) break;
      IdleFrame();
    }
    if (auto saved = frame_loop_->EndFrame(Frame(), CurrentPageName()); !saved) {
      std::fprintf(stderr, "Setup: %s\n", saved.error().c_str());
    }
    // A real window would otherwise take a whole processor core for its animation.
    if (mainWindow->backend() == "sdl2") std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The window is gone (closed, or the scripted frames are done): a run not yet finishing ends
  // as a confirmed Cancel does, rolled back before the process ends. The worker stops at its
  // next block; one that had already completed leaves the rollback to this thread.
  if (RunOpen()) {
    cancelRequested = true;
    workerThread.join();
    RunUiTasks();
    if (!finishing) FinishInstall();
  }
  RunUiTasks();
  music.Stop();
  if (auto saved = frame_loop_->Finish(Frame()); !saved) {
    std::fprintf(stderr, "Setup: %s\n", saved.error().c_str());
  }
  return true;
}

void InstallerApp::IdleFrame() {
  for (UiPage* page : g_Pages) {
    if (page->active) page->Update();
  }
  if (g_CurrentPage) g_CurrentPage->Update();
  RefreshPages();
}

void InstallerApp::Repaint() {
  EraseBackground();
  RefreshPages();
}

bool InstallerApp::RunOpen() const {
  return workerThread.joinable() && !finishing;
}

void InstallerApp::PumpEvents() {
  if (!mainWindow) return;
  while (auto event = mainWindow->PollEvent()) WndProc(*event);
}

void InstallerApp::RunOnUiThread(std::function<void()> task) {
  if (std::this_thread::get_id() == ui_thread_) {
    task();
    return;
  }
  std::lock_guard lock(ui_tasks_mutex_);
  ui_tasks_.push_back(std::move(task));
}

void InstallerApp::RunUiTasks() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(ui_tasks_mutex_);
    tasks.swap(ui_tasks_);
  }
  for (auto& task : tasks) task();
}

void InstallerApp::SetWindowTitle(std::string title) {
  RunOnUiThread([this, title = std::move(title)]() mutable {
    if (mainWindow && mainWindow->title() != title) mainWindow->SetTitle(std::move(title));
  });
}

// ---- Window procedure --------------------------------------------------------------------------

void InstallerApp::MouseMessage(int x, int y, int code) {
  // The words of the message are unsigned 16-bit numbers.
  toolkit::g_MouseX = (x & 0xFFFF) - toolkit::g_PageArea.x;
  toolkit::g_MouseY = (y & 0xFFFF) - toolkit::g_PageArea.y;
  if (g_CurrentPage) g_CurrentPage->Mouse(code);
}

void InstallerApp::WndProc(const Event& event) {
  switch (event.kind) {
    case EventKind::Quit:
      // The window was closed or the session ends: a confirmed Cancel for a run under way, and
      // no further start of anything (additional installations, the disc program again).
      shutdownPending = true;
      if (RunOpen()) cancelRequested = true;
      PostQuitMessage(0);
      break;
    case EventKind::Minimized:  // nothing is seen: no drawing, no look for the engine's window
    case EventKind::FocusLost:
      windowActive = false;
      break;
    case EventKind::Restored:
      windowActive = true;
      break;
    case EventKind::FocusGained:
      windowActive = true;
      IdleFrame();
      break;
    case EventKind::MouseMove:
      MouseMessage(event.x, event.y, toolkit::mouse::kMove);
      break;
    case EventKind::MouseDown:
    case EventKind::MouseUp:
      if (event.button == MouseButton::Left) {
        left_button_down_ = event.kind == EventKind::MouseDown;
      }
      MouseMessage(event.x, event.y, MouseCode(event));
      break;
    case EventKind::KeyDown:
      if (IsPageKey(event.key) && g_CurrentPage) g_CurrentPage->Key(event.key);
      // Backspace arrives as a typed character, as the window's character message had it.
      if (event.key == platform::display::Key::kBackspace && g_CurrentPage) {
        g_CurrentPage->Key(platform::display::Key::kBackspace);
      }
      keyHeld = true;
      break;
    case EventKind::KeyUp:
      keyHeld = false;
      break;
    case EventKind::Text:
      if (g_CurrentPage) {
        for (char c : platform::codepage::Ansi().FromUtf8(event.text)) {
          g_CurrentPage->Key(static_cast<unsigned char>(c));
        }
      }
      break;
    case EventKind::Wheel:
      break;
  }
}

// ---- Program-wide helpers ----------------------------------------------------------------------

void PostQuitMessage(int /*exit_code*/) {
  g_App.RunOnUiThread([] { g_App.quit_ = true; });
}

void ReleaseInstanceLock() {
  g_App.instance_lock_.reset();
}

void RefreshPages() {
  toolkit::RedrawPages();
}

void MakeCurrentPage(UiPage& page) {
  if (g_CurrentPage) g_CurrentPage->active = false;
  g_CurrentPage = &page;
  page.active = true;
}

void ShowPage(UiPage& page) {
  MakeCurrentPage(page);
  RefreshPages();
}

std::string CurrentPageName() {
  const UiPage* page = g_CurrentPage;
  const InstallerApp& a = g_App;
  if (page == &a.languagePage) return "language";
  if (page == &a.installMenuPage) return "install-menu";
  if (page == &a.licencePage) return "licence";
  if (page == &a.optionsPage) return "options";
  if (page == &a.progressPage) return "progress";
  if (page == &a.qualityPage) return "quality";
  if (page == &a.playMenuPage) return "play-menu";
  return "none";
}

bool UserKeyExists(const char* key) {
  return platform::registry::KeyExists(platform::registry::Hive::CurrentUser, key);
}

void CleanPath(std::string& path) {
  if (path.size() < 2) return;
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    // Each removal can only make a new pair with what is already kept, so one pass suffices.
    if ((c == '\\' || c == '/') && !out.empty() && out.back() == c) continue;
    out.push_back(c);
  }
  path = std::move(out);
}

}  // namespace installer
