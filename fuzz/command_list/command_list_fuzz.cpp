// Feeds arbitrary bytes to both decoders of CommandList, and checks that whatever they decode
// survives a round trip through the binary form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "messaging/command_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // An exact-size heap copy, so any read past the end is caught.
  char* bytes = static_cast<char*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(bytes, data, size);

  messaging::CommandList from_binary;
  from_binary.ReadBinary(bytes, static_cast<int>(size));

  std::string text(reinterpret_cast<const char*>(data), size);
  messaging::CommandList from_text;
  from_text.ParseText(text.c_str());

  for (messaging::CommandList* list : {&from_binary, &from_text}) {
    int needed = list->WriteBinary(nullptr, 0);
    std::string encoded(static_cast<size_t>(needed), '\0');
    if (list->WriteBinary(encoded.data(), needed) != needed) std::abort();
    messaging::CommandList again;
    again.ReadBinary(encoded.data(), needed);
    std::string reencoded(static_cast<size_t>(needed), '\0');
    if (again.WriteBinary(reencoded.data(), needed) != needed || reencoded != encoded) std::abort();
    int text_size = list->WriteText(nullptr, 0);
    std::string written(static_cast<size_t>(text_size), '\0');
    list->WriteText(written.data(), text_size);
  }
  std::free(bytes);
  return 0;
}
