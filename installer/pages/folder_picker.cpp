// The folder picker: a small modal dialog drawn over the installer's screen. It lists the
// folders of the current folder; a click on one enters it, ".." goes up, OK takes the current
// folder and Cancel (or Escape) gives nothing. Closing the window (or the session's end) gives
// nothing too, and the quit stays in the window's queue: the program ends.
#include "installer/pages/folder_picker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "installer/app/installer_app.h"
#include "platform/codepage.h"
#include "platform/display.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace installer::pages {
namespace {

namespace fs = std::filesystem;
using platform::display::Event;
using platform::display::EventKind;
using platform::display::Framebuffer;
using platform::display::Rgb;

constexpr int kWidth = 420;
constexpr int kHeight = 330;
constexpr int kRowHeight = 18;
constexpr int kRows = 12;  // folders shown at once; the wheel scrolls the rest
constexpr char kStartFolder[] = "C:\\";

struct Layout {
  int x = (kScreenWidth - kWidth) / 2;
  int y = (kScreenHeight - kHeight) / 2;
  int list_top() const { return y + 60; }
  bool InOk(int px, int py) const {
    return Inside(px, py, x + kWidth - 190, y + kHeight - 36, 80, 24);
  }
  bool InCancel(int px, int py) const {
    return Inside(px, py, x + kWidth - 100, y + kHeight - 36, 80, 24);
  }
  // The row under the point, or -1.
  int Row(int px, int py) const {
    if (px < x + 10 || px >= x + kWidth - 10 || py < list_top()) return -1;
    const int row = (py - list_top()) / kRowHeight;
    return row < kRows ? row : -1;
  }
  static bool Inside(int px, int py, int rx, int ry, int rw, int rh) {
    return px >= rx && py >= ry && px < rx + rw && py < ry + rh;
  }
};

std::vector<std::string> Subfolders(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(platform::paths::ToHostPath(folder), error)) {
    if (entry.is_directory(error)) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Parent(const std::string& folder) {
  if (folder.size() <= 3) return folder;  // "C:\" has none
  const auto cut = folder.find_last_of('\\', folder.size() - 2);
  return cut == std::string::npos ? folder : folder.substr(0, cut + 1);
}

void Draw(Framebuffer& frame, platform::text::Font& font, std::string_view title,
          const std::string& folder, const std::vector<std::string>& rows, const Layout& l) {
  using platform::text::DecodeUtf8;
  frame.FillRect(l.x, l.y, kWidth, kHeight, Rgb(40, 12, 10));
  frame.FillRect(l.x, l.y, kWidth, 1, Rgb(150, 110, 60));
  frame.FillRect(l.x, l.y + kHeight - 1, kWidth, 1, Rgb(150, 110, 60));
  frame.FillRect(l.x, l.y, 1, kHeight, Rgb(150, 110, 60));
  frame.FillRect(l.x + kWidth - 1, l.y, 1, kHeight, Rgb(150, 110, 60));
  font.Draw(frame, l.x + 10, l.y + 10, DecodeUtf8(title), Rgb(236, 200, 120));
  font.Draw(frame, l.x + 10, l.y + 34, DecodeUtf8(folder), Rgb(255, 255, 255));
  frame.FillRect(l.x + 10, l.list_top(), kWidth - 20, kRows * kRowHeight, Rgb(20, 5, 4));
  for (int i = 0; i < static_cast<int>(rows.size()) && i < kRows; ++i) {
    font.Draw(frame, l.x + 14, l.list_top() + i * kRowHeight + 2, DecodeUtf8(rows[i]),
              Rgb(211, 203, 192));
  }
  for (auto [bx, label] :
       {std::pair{l.x + kWidth - 190, "OK"}, std::pair{l.x + kWidth - 100, "Cancel"}}) {
    frame.FillRect(bx, l.y + kHeight - 36, 80, 24, Rgb(90, 40, 24));
    font.Draw(frame, bx + 12, l.y + kHeight - 32, DecodeUtf8(label), Rgb(255, 222, 140));
  }
}

}  // namespace

std::optional<std::string> RunFolderDialog(platform::display::Window& window,
                                           const Framebuffer& under, std::string_view title) {
  auto font = platform::text::Font::Open(platform::text::Face::Sans, 13);
  if (!font) return std::nullopt;
  const Layout layout;
  std::string folder = kStartFolder;
  int first = 0;  // the first folder shown
  std::optional<std::string> result;
  bool done = false;
  while (!done) {
    std::vector<std::string> names = Subfolders(folder);
    std::vector<std::string> rows{".."};
    for (int i = first; i < static_cast<int>(names.size()); ++i) rows.push_back(names[i]);
    Framebuffer frame = under;
    Draw(frame, *font, title, folder, rows, layout);
    window.Present(frame);
    while (auto event = window.PollEvent()) {
      if (event->kind == EventKind::Quit) {
        // The program ends, not only the dialog: its window procedure gets the quit next, and
        // nothing that was meant for the dialog reaches the page below.
        while (window.PollEvent()) {
        }
        window.Inject(std::move(*event));
        done = true;
      } else if (event->kind == EventKind::KeyDown &&
                 event->key == platform::display::Key::kEscape) {
        done = true;
      } else if (event->kind == EventKind::KeyDown &&
                 event->key == platform::display::Key::kReturn) {
        result = folder;
        done = true;
      } else if (event->kind == EventKind::Wheel) {
        first =
            std::clamp(first - event->wheel, 0, std::max(0, static_cast<int>(names.size()) - 1));
      } else if (event->kind == EventKind::MouseUp &&
                 event->button == platform::display::MouseButton::Left) {
        if (layout.InOk(event->x, event->y)) {
          result = folder;
          done = true;
        } else if (layout.InCancel(event->x, event->y)) {
          done = true;
        } else if (const int row = layout.Row(event->x, event->y);
                   row >= 0 && row < static_cast<int>(rows.size())) {
          folder = row == 0 ? Parent(folder) : folder + rows[row] + "\\";
          first = 0;
        }
      }
      if (done) break;
    }
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return result;
}

std::optional<std::string> PickFolder(std::string_view title) {
  if (const char* scripted = std::getenv("CASTELLAN_PICK")) {
    if (std::string_view(scripted) == "cancel") return std::nullopt;
    return platform::codepage::FileNameToAnsi(scripted);
  }
  // Without a display nobody could answer: the dialog is cancelled at once.
  if (!g_App.mainWindow || g_App.mainWindow->backend() == "headless") {
    std::fprintf(stderr, "Setup: %.*s: no folder picked (set CASTELLAN_PICK)\n",
                 static_cast<int>(title.size()), title.data());
    return std::nullopt;
  }
  // The title is the string table's ANSI text; the dialog draws UTF-8.
  auto picked =
      RunFolderDialog(*g_App.mainWindow, g_App.Frame(), platform::codepage::Ansi().ToUtf8(title));
  g_App.Repaint();
  if (picked) *picked = platform::codepage::FileNameToAnsi(*picked);
  return picked;
}

}  // namespace installer::pages
