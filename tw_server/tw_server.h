// tw_server: the request server that carries the browser's requests to the online service.
//
// Loaded as "TW_Server.DLL"; its entry points are the five of every request server, under the
// prefix TW, plus TW_InitAll. The first TW_SendRequest initialises the client, so callers need
// not call TW_InitAll. All calls come from one thread (the host's frame loop), and none of them
// waits for the network (see client.h for how connections and sends proceed across calls).
//
// Memory: the block that TW_GetRequestResult hands out stays the library's and is valid until
// TW_CloseRequest or TW_CloseAll; the caller never frees it.
#pragma once

#include "platform/dynlib.h"

namespace tw_server {

// Statuses of TW_GetRequestResult.
inline constexpr unsigned long REQUEST_READY = 128;            // the answer is there
inline constexpr unsigned long REQUEST_UNKNOWN = 129;          // no open request has this id
inline constexpr unsigned long REQUEST_SENT = 130;             // sent, no answer yet
inline constexpr unsigned long REQUEST_NOT_INITIALISED = 131;  // the client is not initialised
inline constexpr unsigned long REQUEST_QUEUED = 132;           // not sent yet

}  // namespace tw_server

// 1 when the client is ready (connected or not), 0 when it cannot start (no usable vrimc.ini).
CASTELLAN_EXPORT int TW_InitAll();
// Queues `length` bytes (a command list in binary form) and returns the request id, 1 to 65531;
// 0 when the client cannot be initialised.
CASTELLAN_EXPORT unsigned long TW_SendRequest(char* data, int length);
// The status of request `id`; for REQUEST_READY also the answer's payload and length. Like
// TW_CloseRequest, it receives and sends on a connection that is there but never starts one.
CASTELLAN_EXPORT unsigned long TW_GetRequestResult(unsigned long id, char** data, int* length);
// Receives what has arrived, sends what is queued and expires requests; never waits for data.
CASTELLAN_EXPORT void TW_Process();
// Forgets request `id` and frees its answer.
CASTELLAN_EXPORT void TW_CloseRequest(unsigned long id);
// Forgets every request, drops the connection; the next TW_SendRequest starts anew.
CASTELLAN_EXPORT void TW_CloseAll();
