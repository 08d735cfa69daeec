// The five entry points of a request server: what the router binds and calls, and what a
// request-server library (tw_server, qd_server) exports.
//
// The router looks each entry point up by its decorated name with the server's prefix put in
// place of "%s"; our libraries export the plain name ("QD_SendRequest") with C linkage, and the
// loader maps one to the other (platform/dynlib.h).
//
// Contract:
//   <P>_SendRequest(data, length)      takes a request in the binary form of CommandList and
//                                       copies what it keeps before it returns; the server's
//                                       request id, 0 when it refuses the request
//   <P>_GetRequestResult(id, &data, &length)
//                                       REQUEST_READY when the answer is ready, with data/length
//                                       describing it in the binary form; the bytes stay the
//                                       server's until <P>_CloseRequest(id); any other value
//                                       means "not ready"
//   <P>_Process()                      lets the server work; called once per frame
//   <P>_CloseAll()                     closes every request of the server
//   <P>_CloseRequest(id)               releases the request and its answer
//
// All calls come from the host's thread.
#pragma once

namespace messaging {

// The one result of <P>_GetRequestResult that means "answer ready".
inline constexpr unsigned long REQUEST_READY = 128;

using SendRequestEntry = unsigned long (*)(char* data, int length);
using GetRequestResultEntry = unsigned long (*)(unsigned long id, char** data, int* length);
using ProcessEntry = void (*)();
using CloseAllEntry = void (*)();
using CloseRequestEntry = void (*)(unsigned long id);

// Decorated-name formats; "%s" is the prefix.
inline constexpr const char* kSendRequestName = "?%s_SendRequest@@YAKPADH@Z";
inline constexpr const char* kGetRequestResultName = "?%s_GetRequestResult@@YAKKPAPADPAH@Z";
inline constexpr const char* kProcessName = "?%s_Process@@YAXXZ";
inline constexpr const char* kCloseAllName = "?%s_CloseAll@@YAXXZ";
inline constexpr const char* kCloseRequestName = "?%s_CloseRequest@@YAXK@Z";

}  // namespace messaging
