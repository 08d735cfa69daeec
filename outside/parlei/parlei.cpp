#include "outside/parlei/parlei.h"

namespace parlei {
namespace {

std::vector<std::string>& Log() {
  static auto* log = new std::vector<std::string>;  // immortal: callers may run at exit
  return *log;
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
