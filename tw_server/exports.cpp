// The entry points of "TW_Server.DLL", over one client for the process.
#include "platform/process.h"
#include "tw_server/client.h"
#include "tw_server/tw_server.h"

namespace {

tw_server::Client& TheClient() {
  // Files live beside the host program, whatever the current folder is.
  static tw_server::Client client(platform::process::OwnFolder());
  return client;
}

}  // namespace

CASTELLAN_EXPORT int TW_InitAll() {
  return TheClient().InitAll();
}

CASTELLAN_EXPORT unsigned long TW_SendRequest(char* data, int length) {
  return TheClient().SendRequest(data, length);
}

CASTELLAN_EXPORT unsigned long TW_GetRequestResult(unsigned long id, char** data, int* length) {
  return TheClient().GetRequestResult(id, data, length);
}

CASTELLAN_EXPORT void TW_Process() {
  TheClient().Process();
}

CASTELLAN_EXPORT void TW_CloseRequest(unsigned long id) {
  TheClient().CloseRequest(id);
}

CASTELLAN_EXPORT void TW_CloseAll() {
  TheClient().CloseAll();
}
