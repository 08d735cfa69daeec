// The upload of a game record in chunks: an answer's LW_uprec names the record, then the
// host's SendRecBuffer calls send it piece by piece to the TW server ("upfile").
// Host thread only.
#pragma once

#include <cstdint>

namespace sxpbrowser {

extern char recordUploadName[128];  // empty: no upload under way
extern std::uint32_t recordUploadOffset;

void SendRecBuffer(unsigned char* data, int length, bool final);
void LwUprec(int argc, char** args, int* lens);

}  // namespace sxpbrowser
