// A browser with one page on the recording engine stand-in, in a temporary current folder
// with "Internet\Cash", for the page, element and font tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/engine.h"
#include "messaging/command_list.h"
#include "outside/engine_host/gp_format.h"
#include "outside/parlei/parlei.h"
#include "platform/testing.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/neighbour_recorder.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"
#include "sxpbrowser/tests/scoped_game_folder.h"

namespace sxpbrowser::testing {

// What a recording create function saw for one element line.
struct CreatedElement {
  std::string box;  // the box's name, empty without a box
  int x0, y0, x1, y1;
  std::vector<std::string> commands;
  std::vector<std::string> strings;
  std::string align;
};

inline std::vector<CreatedElement>& Created() {
  static std::vector<CreatedElement> created;
  return created;
}

// Records the line and adds one widget to the box, so widget ranges can be checked.
inline bool RecordElement(Browser*, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                          int commandCount, char** commands, int stringCount, char** strings,
                          const char* align) {
  CreatedElement element{box ? box->name : "", *x0, *y0, *x1, *y1, {}, {}, align};
  for (int i = 0; i < commandCount; ++i) element.commands.emplace_back(commands[i]);
  for (int i = 0; i < stringCount; ++i) element.strings.emplace_back(strings[i]);
  Created().push_back(element);
  if (box != nullptr) engine::AddClipper(box->dialogs, 0, 0, 0, 0);
  return true;
}

// The state the chat library was last given for `window` (0 when none).
inline int ChatWState(int window) {
  std::vector<std::string> calls = parlei::Calls();
  std::string prefix = "SetChatWState " + std::to_string(window) + " ";
  for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
    if (call->rfind(prefix, 0) == 0) return std::stoi(call->substr(prefix.size()));
  }
  return 0;
}

class PageTest : public ::testing::Test {
 protected:
  PageTest() : cwd_(dir_.path()) {
    std::filesystem::create_directories(dir_ / "Internet" / "Cash");
    RecordedNeighbourCalls() = {};
    Created().clear();
    parlei::ClearCalls();
    BuildElementRegistry();
    for (int i = 0; i < g_ElementTypeCount; ++i) g_ElementTypes[i].create = RecordElement;
    std::memset(&browser_, 0, sizeof browser_);
    browser_.rect = {0, 0, 639, 479};
    page_ = static_cast<ZepPage*>(_ExMalloc(sizeof(ZepPage)));
    std::memset(page_, 0, sizeof(ZepPage));
    page_->browser = &browser_;
    page_->ApplyStyleDefaults();
    pages_[0] = page_;
    browser_.pages = pages_;
    browser_.pageCount = 1;
    browser_.pageCapacity = 1;
    // Requests are recorded as text, "+" in front when they open a new page; no server is
    // bound, so none is sent.
    Router().SetOutgoingHook([this](Browser*, messaging::CommandList& list, bool newPage) {
      std::string text(static_cast<std::size_t>(list.WriteText(nullptr, 0)) + 1, '\0');
      list.WriteText(text.data(), static_cast<int>(text.size()));
      requests_.push_back((newPage ? "+" : "") + std::string(text.c_str()));
    });
  }

  ~PageTest() override {
    Router().SetOutgoingHook(nullptr);
    page_->Clear();
    _ExFree(page_);
  }

  void SetSource(const std::string& text) {
    _ExFree(page_->source);
    page_->sourceCapacity = static_cast<int>(text.size()) + 1;
    page_->source = static_cast<char*>(_ExMalloc(page_->sourceCapacity));
    std::memcpy(page_->source, text.c_str(), text.size() + 1);
  }

  int Parse(const std::string& text) {
    SetSource(text);
    return page_->Parse();
  }

  // A sprite package "<name>.gp" of `frames` small frames, and its index.
  int WritePicture(const std::string& name, int frames = 12) {
    std::vector<engine_host::gp::Frame> list(frames, {1, 1, {0}});
    std::string path = name;
    for (char& c : path) c = c == '\\' ? '/' : c;
    platform::testing::WriteBytes(dir_ / (path + ".gp"), engine_host::gp::Encode(list));
    return GPS.PreLoadGPImage(name.c_str());
  }

  // The boxes' part of a frame, as the browser's frame loop runs it after the page's poll.
  void ShowBoxes() { ProcessBoxes(&browser_, page_); }
  void WriteCache(const std::string& name, const std::string& bytes) {
    platform::testing::WriteBytes(dir_ / "Internet" / "Cash" / name, bytes);
  }
  std::string ReadCache(const std::string& name) {
    return platform::testing::ReadBytes(dir_ / "Internet" / "Cash" / name);
  }

  platform::testing::TempDir dir_;
  sxpbrowser::testing::ScopedGameFolder cwd_;
  Browser browser_;
  ZepPage* page_;
  ZepPage* pages_[1];
  std::vector<std::string> requests_;
};

}  // namespace sxpbrowser::testing
