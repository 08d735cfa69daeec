// The QD request server's five entry points, as ravelin2 binds them under the prefix "QD".
#include "platform/dynlib.h"
#include "qd_server/request_table.h"

namespace {

// Made when the library loads and destroyed, with every request, when it unloads.
qd_server::RequestTable table;

}  // namespace

CASTELLAN_EXPORT unsigned long QD_SendRequest(char* data, int length) {
  return table.SendRequest(data, length);
}

CASTELLAN_EXPORT unsigned long QD_GetRequestResult(unsigned long id, char** data, int* length) {
  return table.GetRequestResult(id, data, length);
}

CASTELLAN_EXPORT void QD_Process() {
  table.Process();
}

CASTELLAN_EXPORT void QD_CloseRequest(unsigned long id) {
  table.CloseRequest(id);
}

CASTELLAN_EXPORT void QD_CloseAll() {
  table.CloseAll();
}
