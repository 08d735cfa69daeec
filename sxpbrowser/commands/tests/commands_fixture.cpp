/*
 * Plays the server side of the LW command tests in-process: the loader hands the router three
 * functions that record requests, look up scripted answers by id and drop closed ones. They share
 * one state object, which the fixture resets before it builds a router on the loader. An answer
 * must be scripted before its request is routed, since it is filed under the id that request will
 * get.
 */
#include "sxpbrowser/commands/tests/commands_fixture.h"

#include <cstring>

#include "messaging/command_list.h"
#include "messaging/request_server.h"
#include "outside/host_heap/host_heap.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/library.h"

namespace sxpbrowser {

namespace testing {
namespace {

unsigned long Send(char* data, int length) {
  Server().requests.emplace_back(data, static_cast<std::size_t>(length));
  return Server().next_id++;
}

// Returns 0 while no answer is scripted for the id. The pointer handed out is the map entry's own
// buffer, valid until Close erases that entry.
unsigned long Get(unsigned long id, char** data, int* length) {
  ++Server().polls;
  auto it = Server().answers.find(id);
  if (it == Server().answers.end()) return 0;
  *data = it->second.data();
  *length = static_cast<int>(it->second.size());
  return messaging::REQUEST_READY;
}

void Close(unsigned long id) {
  Server().closed.push_back(id);
  Server().answers.erase(id);
}

// Only its address matters: it serves as the non-null module handle.
int g_module_tag;

}  // namespace

FakeServer& Server() {
  static FakeServer server;
  return server;
}

platform::Result<platform::dynlib::Module> OneServerLoader::Load(std::string_view file_name) {
  if (file_name != "TW_Server.DLL") return platform::Error{"not found"};
  return static_cast<platform::dynlib::Module>(&g_module_tag);
}

void* OneServerLoader::Find(platform::dynlib::Module, std::string_view name) {
  std::string plain = platform::dynlib::ExportedName(name);
  if (plain == "TW_SendRequest") return reinterpret_cast<void*>(&Send);
  if (plain == "TW_GetRequestResult") return reinterpret_cast<void*>(&Get);
  if (plain == "TW_CloseRequest") return reinterpret_cast<void*>(&Close);
  return nullptr;
}

// WriteBinary runs twice: with no buffer it gives the size, then it fills a string of that size.
std::string Binary(const char* text) {
  messaging::CommandList list;
  list.ParseText(text);
  std::string bytes(static_cast<std::size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

CommandsTest::CommandsTest() {
  std::filesystem::create_directories(dir_ / "Internet" / "Cash");
  Server() = FakeServer{};
  ResetRouter(loader_);
  Router().BindServer("TW", "TW_Server.DLL");
  CloseAllBrowsers();
  // Counted only after CloseAllBrowsers, so that blocks of earlier browsers don't distort the
  // destructor's comparison.
  blocks_at_start_ = host_heap::LiveBlocks();
}

CommandsTest::~CommandsTest() {
  CloseAllBrowsers();
  DestroyRouter();
  EXPECT_EQ(host_heap::LiveBlocks(), blocks_at_start_) << "host-heap blocks left behind";
}

ZepPage* CommandsTest::OpenPage(const char* source) {
  browser_ = BrowserByNumber(2);
  // Browser 2 and page number 5 give the page id "25".
  NextPageNumber = 5;
  RouteRequest(browser_, "TW|LW_new|open&a.zep", true);
  ZepPage* page = browser_->CurrentPage();
  if (page != nullptr && source != nullptr) {
    int size = static_cast<int>(std::strlen(source)) + 1;
    page->source = static_cast<char*>(_ExMalloc(size));
    std::memcpy(page->source, source, size);
    page->sourceCapacity = size;
  }
  return page;
}

void CommandsTest::Answer(const char* answerText, const char* request) {
  // With next_id at 2, say, the answer is stored under 2, and Send then returns 2 for the request.
  Server().answers[Server().next_id] = Binary(answerText);
  RouteRequest(browser_ != nullptr ? browser_ : BrowserByNumber(2), request, false);
  Router().ProcessAnswers();
}

}  // namespace testing
}  // namespace sxpbrowser
