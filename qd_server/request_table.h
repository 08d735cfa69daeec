// RequestTable: the QD request server's open requests, answered from local files.
//
// Commands of a request (each with the page's GID and the access key appended by the browser):
//   open&<path>&GID            -> LW_show&<bytes of the file at path>&GID
//   get&<res>&<name>...&GID    -> LW_cfile&<bytes of Internet\Res\res>&<name>...&GID
//   dnfile                        as get
// Paths are relative to the host's current folder. A path or resource name with a drive, a root
// or a ".." in any part, or one that reaches through a link to outside its folder (the current
// folder for open, Internet\Res for get and dnfile), is not opened; nor is anything but a
// regular file (a named pipe is refused, never waited on), nor a file larger than the answer has
// room for (told by its size, before anything is allocated). The checked path itself is opened.
// A file that is refused or does not open is left out of the answer, with a line on standard
// error. Any other command is skipped without an answer.
//
// Pacing: every processing pass runs at most one command of each request; SendRequest runs one
// pass over all requests, so a one-command request is done before it returns.
//
// Memory: a file is read straight into the answer being built, and once the answer is encoded
// the host-heap block handed out by GetRequestResult is its only copy; it stays the table's
// until the request is closed. Request ids start at (GetTickCount() & 0x7FFF) + 1, count up and
// are never 0.
//
// Single-threaded: all calls come from the host's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "messaging/command_list.h"
#include "messaging/request_server.h"

namespace qd_server {

struct RequestRecord {
  RequestRecord() = default;
  ~RequestRecord();
  RequestRecord(const RequestRecord&) = delete;
  RequestRecord& operator=(const RequestRecord&) = delete;

  std::uint32_t id = 0;
  messaging::CommandList request;  // the decoded request
  int next = 0;                    // index of the next command to run
  messaging::CommandList reply;    // the answer being built
  bool done = false;               // every command has run
  char* encoded = nullptr;         // the answer's binary form (host heap), made on first query
  int encodedSize = 0;
};

class RequestTable {
 public:
  RequestTable();

  // Takes a request in the binary form; its id (never 0).
  unsigned long SendRequest(const char* data, int length);
  // One processing pass.
  void Process();
  // REQUEST_READY with the answer when the request is done; 0 (outputs untouched) otherwise.
  unsigned long GetRequestResult(unsigned long id, char** data, int* length);
  // Frees the request with that id and its answer; its slot is reused.
  void CloseRequest(unsigned long id);
  void CloseAll();

  int slotCount() const { return static_cast<int>(slots_.size()); }

 private:
  std::uint32_t TakeId();

  std::vector<std::unique_ptr<RequestRecord>> slots_;  // null when free; never shrinks
  std::uint32_t next_id_;
};

}  // namespace qd_server
