// Feeds arbitrary answers (binary command lists, as a request server hands them back) through
// the browser's answer pass and so through every LW command handler, on browser 0's first page
// ("01") in a temporary game folder. LW_abort and LW_decompress end the game by design: they
// are renamed so that they are only looked up.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "messaging/command_list.h"
#include "messaging/request_server.h"
#include "platform/dynlib.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/library.h"

namespace {

namespace fs = std::filesystem;

fs::path g_root;
std::string g_answer;         // the answer to the request that made the page
unsigned long g_next_id = 1;  // ids of the requests taken in this run

unsigned long Send(char*, int) {
  return g_next_id++;
}

unsigned long Get(unsigned long id, char** data, int* length) {
  if (id != 1 || g_answer.empty()) return 0;  // later requests stay pending
  *data = g_answer.data();
  *length = static_cast<int>(g_answer.size());
  return messaging::REQUEST_READY;
}

void Close(unsigned long) {}

int g_module_tag;

// "TW_Server.DLL" as an in-process server that answers the first request with the input.
class AnswerLoader final : public platform::dynlib::Loader {
 public:
  platform::Result<platform::dynlib::Module> Load(std::string_view file_name) override {
    if (file_name != "TW_Server.DLL") return platform::Error{"not found"};
    return static_cast<platform::dynlib::Module>(&g_module_tag);
  }
  void* Find(platform::dynlib::Module, std::string_view name) override {
    std::string plain = platform::dynlib::ExportedName(name);
    if (plain == "TW_SendRequest") return reinterpret_cast<void*>(&Send);
    if (plain == "TW_GetRequestResult") return reinterpret_cast<void*>(&Get);
    if (plain == "TW_CloseRequest") return reinterpret_cast<void*>(&Close);
    return nullptr;
  }
  void Free(platform::dynlib::Module) override {}
};

AnswerLoader g_loader;

// The input as an answer, with the commands that end the process renamed.
std::string Answer(const std::uint8_t* data, size_t size) {
  messaging::CommandList list;
  list.ReadBinary(reinterpret_cast<const char*>(data), static_cast<int>(size));
  for (int i = 0; i < list.count; ++i) {
    char* name = list.commands[i].name;
    if (std::strcmp(name, "LW_abort") == 0 || std::strcmp(name, "LW_decompress") == 0)
      name[0] = 'X';
  }
  int length = list.WriteBinary(nullptr, 0);
  if (length <= 0) return {};
  std::string bytes(static_cast<size_t>(length), '\0');
  list.WriteBinary(bytes.data(), length);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Handlers write the cache, downloads and packages: all under a private game folder.
  g_root = fs::temp_directory_path() / ("castellan-fuzz-lw-" + std::to_string(::getpid()));
  for (const char* folder : {"Internet/Cash/Cookies", "Internet/Cash/Upload", "Internet/dnl"})
    fs::create_directories(g_root / folder);
  fs::current_path(g_root);
  sxpbrowser::SetGameFolderForTesting(g_root);
  ::setenv("CASTELLAN_ROOT", (g_root / "root").c_str(), 1);
  std::atexit([] {
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    fs::remove_all(g_root, error);
  });
  sxpbrowser::BuildElementRegistry();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  g_answer = Answer(data, size);
  g_next_id = 1;
  sxpbrowser::CloseAllBrowsers();
  sxpbrowser::NextPageNumber = 1;
  sxpbrowser::ResetRouter(g_loader);
  sxpbrowser::Router().BindServer("TW", "TW_Server.DLL");
  sxpbrowser::RouteRequest(sxpbrowser::BrowserByNumber(0), "TW|LW_new|get", true);
  sxpbrowser::Router().ProcessAnswers();
  return 0;
}
