#include "outside/parlei/parlei.h"

namespace parlei {
namespace {

// Made at the first call and freed by the library's own finaliser, which runs after the
// libraries that import this one are finalised, so their exit-time calls still find it. A host
// that unloads the browser unloads this library too and so gets the memory back.
std::vector<std::string>* g_log = nullptr;

std::vector<std::string>& Log() {
  if (g_log == nullptr) g_log = new std::vector<std::string>;
  return *g_log;
}

__attribute__((destructor)) void FreeLog() {
  delete g_log;
  g_log = nullptr;
}

}  // namespace

std::vector<std::string> Calls() {
  return Log();
}
void ClearCalls() {
  Log().clear();
}

}  // namespace parlei

void SetGameID(char* id) {
  parlei::Log().push_back(std::string("SetGameID ") + (id ? id : ""));
}

void SetChatWState(int state, int value) {
  parlei::Log().push_back("SetChatWState " + std::to_string(state) + " " + std::to_string(value));
}
