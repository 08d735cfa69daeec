// A request server for the router's tests, built once per prefix (FAKE_PREFIX). It echoes each
// request as its answer once Process has run after it, and records every call so the test can
// read them through <P>_Calls.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/dynlib.h"

#define FAKE_CONCAT2(a, b) a##b
#define FAKE_CONCAT(a, b) FAKE_CONCAT2(a, b)
#define FAKE_ENTRY(name) FAKE_CONCAT(FAKE_PREFIX, name)

namespace {

struct Request {
  std::string bytes;
  bool ready = false;
};

std::map<unsigned long, Request>& Requests() {
  static std::map<unsigned long, Request> requests;
  return requests;
}
std::string& Calls() {
  static std::string calls;
  return calls;
}
unsigned long next_id = 100;

void Record(const char* format, unsigned long value) {
  char line[64];
  std::snprintf(line, sizeof line, format, value);
  Calls() += line;
}

}  // namespace

CASTELLAN_EXPORT unsigned long FAKE_ENTRY(_SendRequest)(char* data, int length) {
  unsigned long id = ++next_id;
  Requests()[id].bytes.assign(data, static_cast<size_t>(length));
  Record("send %lu;", id);
  return id;
}

CASTELLAN_EXPORT unsigned long FAKE_ENTRY(_GetRequestResult)(unsigned long id, char** data,
                                                             int* length) {
  auto it = Requests().find(id);
  if (it == Requests().end() || !it->second.ready) return 0;
  Record("ready %lu;", id);
  *data = it->second.bytes.data();
  *length = static_cast<int>(it->second.bytes.size());
  return 128;
}

CASTELLAN_EXPORT void FAKE_ENTRY(_Process)() {
  for (auto& [id, request] : Requests()) request.ready = true;
  Calls() += "process;";
}

CASTELLAN_EXPORT void FAKE_ENTRY(_CloseRequest)(unsigned long id) {
  Requests().erase(id);
  Record("close %lu;", id);
}

CASTELLAN_EXPORT void FAKE_ENTRY(_CloseAll)() {
  Requests().clear();
  Calls() += "closeall;";
}

// The calls so far, as "send 101;process;ready 101;close 101;".
CASTELLAN_EXPORT const char* FAKE_ENTRY(_Calls)() {
  return Calls().c_str();
}
