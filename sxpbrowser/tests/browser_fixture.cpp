/*
 * Serves the library's request servers from inside the test process. FakeLoader hands out the
 * address of an entry in its `modules` map as the module handle; Find reads the prefix from that
 * entry and picks a function instantiated for its two letters. The template letters are how a
 * plain function pointer still knows which FakeServer to record into. Those records sit in one
 * global map, which SetUp empties before it rebuilds the router and binds TW. TearDown detaches
 * the library first, then compares the live heap blocks with the count taken in SetUp.
 */
#include "sxpbrowser/tests/browser_fixture.h"

#include <cstring>

#include "host/heap.h"
#include "messaging/command_list.h"
#include "messaging/request_server.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser::testing {
namespace {

std::map<std::string, FakeServer> g_servers;
// Starts at 1 and is not reset by SetUp, so ids keep rising from test to test.
unsigned long g_next_id = 1;

template <char A, char B>
FakeServer& This() {
  return g_servers[std::string{A, B}];
}

template <char A, char B>
unsigned long Send(char* data, int length) {
  messaging::CommandList list;
  list.ReadBinary(data, length);
  // The call without a buffer only measures; the second writes, and the resize trims the text to
  // the length it returns.
  std::string text(static_cast<size_t>(list.WriteText(nullptr, 0)), '\0');
  text.resize(static_cast<size_t>(list.WriteText(text.data(), static_cast<int>(text.size()))));
  This<A, B>().requests.push_back(text);
  return g_next_id++;
}

template <char A, char B>
unsigned long Get(unsigned long, char**, int*) {
  // 0 means no answer yet, so a routed request stays pending.
  return 0;
}

template <char A, char B>
void Process() {
  ++This<A, B>().processCalls;
}

template <char A, char B>
void CloseRequest(unsigned long id) {
  This<A, B>().closed.push_back(id);
}

template <char A, char B>
void CloseAll() {}

template <char A, char B>
void* Entry(const std::string& name) {
  std::string head = std::string{A, B} + "_";
  if (name == head + "SendRequest") return reinterpret_cast<void*>(&Send<A, B>);
  if (name == head + "GetRequestResult") return reinterpret_cast<void*>(&Get<A, B>);
  if (name == head + "Process") return reinterpret_cast<void*>(&Process<A, B>);
  if (name == head + "CloseRequest") return reinterpret_cast<void*>(&CloseRequest<A, B>);
  if (name == head + "CloseAll") return reinterpret_cast<void*>(&CloseAll<A, B>);
  return nullptr;
}

void FakeUpload(const char*, const char*, const char*, const char*, const char*) {}

}  // namespace

FakeServer& Server(const std::string& prefix) {
  return g_servers[prefix];
}

FakeLoader::FakeLoader() {
  modules["TW_Server.DLL"] = "TW";
  modules["VandServer.DLL"] = "VS";
}

platform::Result<platform::dynlib::Module> FakeLoader::Load(std::string_view file_name) {
  loads.emplace_back(file_name);
  auto it = modules.find(std::string(file_name));
  if (it == modules.end()) return platform::Error{"not found"};
  // Map nodes do not move, so the handle stays valid when a test adds more modules.
  return static_cast<platform::dynlib::Module>(&*it);
}

void* FakeLoader::Find(platform::dynlib::Module module, std::string_view name) {
  finds.emplace_back(name);
  auto* entry = static_cast<std::pair<const std::string, std::string>*>(module);
  // Reduces a decorated name: "?Upload@@YAXPBD0000@Z" becomes "Upload".
  std::string plain = platform::dynlib::ExportedName(name);
  if (entry->second == "UP")
    return plain == "Upload" ? reinterpret_cast<void*>(&FakeUpload) : nullptr;
  return entry->second == "TW" ? Entry<'T', 'W'>(plain) : Entry<'V', 'S'>(plain);
}

void FakeLoader::Free(platform::dynlib::Module module) {
  frees.push_back(static_cast<std::pair<const std::string, std::string>*>(module)->first);
}

void BrowserTest::SetUp() {
  g_servers.clear();
  engine_host::ClearRecords();
  blocks_at_start_ = engine_host::LiveBlocks();
  ResetRouter(loader_);
  Router().BindServer("TW", "TW_Server.DLL");
  for (int i = 0; i < 8; ++i) g_Browsers[i].number = i;
}

void BrowserTest::LoadAndParse(ZepPage* page, const std::string& text) {
  page->sourceCapacity = static_cast<int>(text.size()) + 1;
  page->source = static_cast<char*>(_ExMalloc(page->sourceCapacity));
  std::memcpy(page->source, text.c_str(), text.size() + 1);
  page->Process();
  page->Process();
}

void BrowserTest::TearDown() {
  DetachLibrary();
  EXPECT_EQ(engine_host::LiveBlocks(), blocks_at_start_) << "host-heap blocks left";
}

}  // namespace sxpbrowser::testing
