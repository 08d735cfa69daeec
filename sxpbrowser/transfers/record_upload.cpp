/*
 * Sends a recording to server "TW" piece by piece, each piece marked with its place in the whole.
 * LwUprec names the upload and sets the offset to 0; SendRecBuffer then advances it until the
 * final piece clears both. An empty name means that no upload is running.
 */
#include "sxpbrowser/transfers/record_upload.h"

#include <cstring>
#include <string>

#include "messaging/debug_log.h"
#include "outside/parlei/parlei.h"
#include "sxpbrowser/little_endian.h"
#include "sxpbrowser/transfers/transfer_request.h"

namespace sxpbrowser {

char recordUploadName[128] = {};
std::uint32_t recordUploadOffset = 0;

void SendRecBuffer(unsigned char* data, int length, bool final) {
  // Null data is accepted with length 0, so a final piece may be empty.
  if (recordUploadName[0] == '\0' || length < 0 || (data == nullptr && length > 0)) return;
  messaging::WriteLog("upfile(%s,%d+%d->%d)\n", recordUploadName,
                      static_cast<int>(recordUploadOffset), length,
                      static_cast<int>(recordUploadOffset + length));
  messaging::CommandList list;
  std::strcpy(list.server, "TW");
  list.AddCommand("upfile");
  AddTextArgument(list, recordUploadName);
  AddTextArgument(list, final ? "1" : "0");
  std::string chunk;
  // Offset and length go before the data: 100 bytes after the first 300 carry 300 and 100, and the
  // next offset is 400.
  AppendU32(chunk, recordUploadOffset);
  AppendU32(chunk, static_cast<std::uint32_t>(length));
  chunk.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  list.AddArgument(chunk.data(), static_cast<int>(chunk.size()));
  recordUploadOffset += static_cast<std::uint32_t>(length);
  SendTransferRequest(list);
  if (final) {
    recordUploadName[0] = '\0';
    recordUploadOffset = 0;
  }
}

void LwUprec(int argc, char** args, int*) {
  if (argc < 1) return;
  recordUploadOffset = 0;
  // The first character is the mode and the rest is the name. An empty argument is used as it is,
  // since stepping past its closing zero would leave the text.
  const char* name = args[0][0] != '\0' ? args[0] + 1 : args[0];
  std::strncpy(recordUploadName, name, sizeof recordUploadName - 1);
  recordUploadName[sizeof recordUploadName - 1] = '\0';
  SetGameID(recordUploadName);
  // "Rabc" sets the game ID to "abc" and keeps the upload open. '0' clears both, while other modes
  // keep the ID but send nothing.
  switch (args[0][0]) {
    case '0': {
      char no_game[] = "";
      SetGameID(no_game);
      recordUploadName[0] = '\0';
      break;
    }
    case 'R':
      break;
    default:
      recordUploadName[0] = '\0';
  }
}

}  // namespace sxpbrowser
