// A page with one empty box %b covering (0, 0)-(399, 399) on the recording page fixture, with
// the real create functions of the input, choice, button, panel and table elements, the skin
// border package and the default combo and scroll pictures in place, and helpers that drive the
// box's widgets with scripted clicks and typing.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/engine.h"
#include "outside/engine_host/engine_host.h"
#include "outside/engine_host/gp_format.h"
#include "sxpbrowser/elements/element_btn.h"
#include "sxpbrowser/elements/element_cbb.h"
#include "sxpbrowser/elements/element_chk.h"
#include "sxpbrowser/elements/element_edit.h"
#include "sxpbrowser/elements/element_pan.h"
#include "sxpbrowser/elements/element_ping.h"
#include "sxpbrowser/elements/element_poly.h"
#include "sxpbrowser/elements/element_stbl.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/pages/tests/page_fixture.h"

namespace sxpbrowser::testing {

class ElementTest : public PageTest {
 protected:
  ElementTest() {
    const struct {
      const char* tag;
      ElementCreateFn create;
    } kinds[] = {
        {"#edit", CreateEdit},        {"#cbb", CreateCombo},         {"#cbb2", CreateCombo2},
        {"#chk", CreateCheck},        {"#rad", CreateRadio},         {"#sort", CreateSort},
        {"#ping", CreatePing},        {"#btn", CreateButton},        {"#sbtn", CreateSpriteButton},
        {"#pan", CreatePanel},        {"#apan", CreateCaptionPanel}, {"#poly", CreatePolyline},
        {"#stbl", CreateStaticTable},
    };
    for (const auto& kind : kinds) {
      for (int i = 0; i < g_ElementTypeCount; ++i) {
        if (std::strcmp(g_ElementTypes[i].tag, kind.tag) == 0) {
          g_ElementTypes[i].create = kind.create;
        }
      }
    }
    border_ = WriteSized("Internet\\pix\\i_bor0", 40, 20, kBorderHeight);
    g_BorderSprites0 = border_;
    WritePicture("Interface\\LongBox0");
    WritePicture("Interface\\_Slider");
    engine_host::EndFrame();
  }

  ~ElementTest() override {
    engine_host::EndFrame();
    _ExFree(g_PendingClick.text);
    g_PendingClick = PendingClick{};
    g_BorderSprites0 = -1;
  }

  static constexpr int kBorderHeight = 16;

  // A package of `count` frames, each width × height.
  int WriteSized(const std::string& name, int count, int width, int height) {
    std::vector<engine_host::gp::Frame> frames(
        count, {width, height, std::vector<std::uint16_t>(width * height, 0x1234)});
    std::string path = name;
    for (char& c : path) c = c == '\\' ? '/' : c;
    platform::testing::WriteBytes(dir_ / (path + ".gp"), engine_host::gp::Encode(frames));
    return GPS.PreLoadGPImage(name.c_str());
  }

  // Parses the box and `lines`; the page is then loaded and parsed, so Frame only runs the
  // page's handlers.
  void Build(const std::string& lines) {
    ASSERT_EQ(Parse("#ebox[%b](x:0,y:0,x1:399,y1:399)" + lines), -1);
    page_->state = kPageLoaded | kPageParsed;
  }
  // Drops the page's layout and variables for the next case.
  void Reset() {
    page_->Clear();
    page_->browser = &browser_;
    requests_.clear();
  }
  DialogsSystem& Set() { return *page_->boxes[0]->dialogs; }
  int Count() { return Set().widgets.NValues; }
  template <class W>
  W* At(int index) {
    return index < Count() ? dynamic_cast<W*>(Set().widgets[index]) : nullptr;
  }
  // The rectangle the element named `name` reported.
  Rect Placed(const char* name) {
    const PlacedElement* placed = FindPlaced(page_->boxes[0], name);
    return placed ? Rect{placed->x0, placed->y0, placed->x1, placed->y1} : Rect{-1, -1, -1, -1};
  }

  void Frame() {
    page_->Process();
    ShowBoxes();
    engine_host::EndFrame();
  }
  void Click(int x, int y) {
    engine_host::InjectClick(x, y);
    ProcessWindowMessages();
    ShowBoxes();
    engine_host::EndFrame();
  }
  void Type(const std::string& text) {
    platform::display::Event event;
    event.kind = platform::display::EventKind::Text;
    event.text = text;
    engine_host::InjectEvent(event);
    ProcessWindowMessages();
    ShowBoxes();
    engine_host::EndFrame();
  }
  std::string Variable(const char* name) {
    const char* value = page_->FindVariable(name);
    return value ? value : "<none>";
  }
  std::string Pending() { return g_PendingClick.text ? g_PendingClick.text : ""; }

  int border_ = -1;
};

}  // namespace sxpbrowser::testing
