// tw_request "TW|open&start.zep&0&key"
// Demo tool: sends one request (command-list text form) through "TW_Server.DLL" from its own
// folder, the way the browser binds it, and prints the answer in text form. Exit code 1 when
// the library does not load or no answer comes within five seconds.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "messaging/command_list.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "tw_server/tw_server.h"

namespace {

constexpr std::uint32_t kAnswerWaitMs = 5000;

int Fail(const std::string& message) {
  std::fprintf(stderr, "tw_request: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: tw_request REQUEST-TEXT");
  platform::dynlib::Loader& loader = platform::dynlib::HostLoader();
  auto module = loader.Load("TW_Server.DLL");
  if (!module) return Fail(module.error());
  auto send = reinterpret_cast<decltype(&TW_SendRequest)>(
      loader.Find(*module, "?TW_SendRequest@@YAKPADH@Z"));
  auto result = reinterpret_cast<decltype(&TW_GetRequestResult)>(
      loader.Find(*module, "?TW_GetRequestResult@@YAKKPAPADPAH@Z"));
  auto close_all =
      reinterpret_cast<decltype(&TW_CloseAll)>(loader.Find(*module, "?TW_CloseAll@@YAXXZ"));
  if (!send || !result || !close_all) return Fail("TW_Server.DLL lacks an entry point");

  messaging::CommandList request;
  request.ParseText(argv[1]);
  std::string bytes(static_cast<size_t>(request.WriteBinary(nullptr, 0)), '\0');
  request.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  unsigned long id = send(bytes.data(), static_cast<int>(bytes.size()));
  if (id == 0) return Fail("the request was refused (is Internet\\vrimc.ini there?)");

  std::uint32_t start = platform::clock::GetTickCount();
  char* data = nullptr;
  int length = 0;
  while (result(id, &data, &length) != tw_server::REQUEST_READY) {
    if (platform::clock::GetTickCount() - start > kAnswerWaitMs) return Fail("no answer");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  messaging::CommandList answer;
  answer.ReadBinary(data, length);
  std::string text(static_cast<size_t>(answer.WriteText(nullptr, 0)), '\0');
  answer.WriteText(text.data(), static_cast<int>(text.size()));
  std::printf("%s\n", text.c_str());
  close_all();
  loader.Free(*module);
  return 0;
}
