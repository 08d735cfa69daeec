/*
 * Keeps the one host pointer the toolkit goes through; it starts at a built-in default object and
 * SetUiHost never leaves it null, so the other functions dereference it without a check.
 */
#include "installer/toolkit/ui_host.h"

#include "platform/paths.h"

namespace installer::toolkit {
namespace {

class DefaultHost : public UiHost {
 public:
  std::string MediaFolder() const override { return "MediaEng"; }
  bool KeyHeld() const override { return false; }
  bool LeftButtonDown() const override { return false; }
  void ShowIBeamCursor() override {}
};

DefaultHost g_default_host;
UiHost* g_host = &g_default_host;

}  // namespace

void SetUiHost(UiHost* host) {
  g_host = host != nullptr ? host : &g_default_host;
}

UiHost& CurrentUiHost() {
  return *g_host;
}

std::string MediaPath(std::string_view name) {
  return platform::paths::JoinWindows(g_host->MediaFolder(), name);
}

}  // namespace installer::toolkit
