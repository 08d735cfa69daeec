// Writes seed inputs for fuzz_online_service_receive: the request streams a client sends for
// the sample pages (open, file, get and dnfile, one request and several in one stream), in the
// target's input form (a piece-size byte, then the stream).
// Usage: make_online_service_seeds OUTPUT-FOLDER PAGE...
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "messaging/command_list.h"
#include "platform/files.h"
#include "tw_server/message.h"

namespace {

namespace fs = std::filesystem;

std::string Request(const std::string& text) {
  messaging::CommandList list;
  list.ParseText(text.c_str());
  std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

std::string Framed(std::uint16_t id, const std::string& payload) {
  tw_server::MessageHeader header;
  header.id = id;
  header.language = 1;
  header.version = 1;
  auto message = tw_server::BuildMessage(header, payload);
  return message ? std::string(message->begin(), message->end()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_online_service_seeds OUTPUT-FOLDER PAGE...\n");
    return 2;
  }
  fs::path out = argv[1];
  std::error_code ec;
  fs::create_directories(out, ec);
  std::string every;
  std::uint16_t id = 1;
  for (int i = 2; i < argc; ++i) {
    std::string page = fs::path(argv[i]).filename().string();
    for (const std::string& text :
         {"open&" + page + "&01&key", "file&" + page + "&0&01&key",
          "get&" + page + "&" + page + "&01&key", "dnfile&" + page + "&copy.zep&01&key"}) {
      std::string framed = Framed(id++, Request(text));
      every += framed;
      for (char piece : {'\0', '\x07'}) {
        auto written = platform::files::WriteFileAtomic(
            out / (text.substr(0, text.find('&')) + "_" + page + "_" + std::to_string(piece)),
            std::string(1, piece) + framed);
        if (!written) {
          std::fprintf(stderr, "make_online_service_seeds: %s\n", written.error().c_str());
          return 1;
        }
      }
    }
  }
  auto written = platform::files::WriteFileAtomic(out / "every", std::string(1, '\0') + every);
  if (!written) {
    std::fprintf(stderr, "make_online_service_seeds: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
