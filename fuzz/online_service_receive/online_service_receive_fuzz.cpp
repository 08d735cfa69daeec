// Feeds arbitrary bytes from a client into the online service's receive path: they arrive in
// pieces (sizes from the input) into a connection's request stream, bounded as the service
// bounds it, and every whole request is answered from the sample pages. Each answer must be a
// well-formed message whose payload is a command list; the stream's buffer must stay within
// what the bound allows.
//
// Input: byte 0 picks the piece size (1 to 256 bytes, or everything at once when 0); the rest
// is the stream as a client would send it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "messaging/command_list.h"
#include "outside/online_service/answer.h"
#include "outside/online_service/service.h"
#include "tw_server/message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = data[0] ? data[0] : size;
  std::span<const char> rest(reinterpret_cast<const char*>(data + 1), size - 1);
  tw_server::MessageStream stream(online_service::kMaxRequestLength);
  while (!rest.empty()) {
    std::span<char> room = stream.Prepare();
    size_t take = std::min({room.size(), rest.size(), piece});
    std::copy_n(rest.begin(), take, room.begin());
    stream.Commit(take);
    rest = rest.subspan(take);
    // The buffer holds at most one request and what arrived behind it.
    if (stream.buffered() > 2 * size_t{online_service::kMaxRequestLength} + 65536) std::abort();
    for (;;) {
      tw_server::MessageHeader header;
      std::span<const char> message;
      auto state = stream.Front(&header, &message);
      if (state == tw_server::MessageStream::State::Malformed) return 0;  // the service drops it
      if (state == tw_server::MessageStream::State::NeedMore) break;
      auto answer = online_service::AnswerMessage(SAMPLE_PAGES, header, message);
      if (!answer) std::abort();  // no budget was given
      if (!answer->empty()) {
        tw_server::MessageHeader head = tw_server::ReadHeader(answer->data());
        if (head.id != header.id || head.totalLength != answer->size()) std::abort();
        std::string payload(head.payloadLength, '\0');
        if (!tw_server::ExpandPayload(head, std::span<const char>(*answer).subspan(12),
                                      payload.data()))
          std::abort();
        messaging::CommandList list;
        list.ReadBinary(payload.data(), static_cast<int>(payload.size()));
        if (list.WriteBinary(nullptr, 0) != static_cast<int>(payload.size())) std::abort();
      }
      stream.Pop();
    }
  }
  return 0;
}
