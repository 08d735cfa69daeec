// Writes seed inputs for the fuzz targets that read network input, from sample pages:
//   fuzz_zep_parser/   each page's source, as a page arrives in an answer
//   fuzz_command_list/ the request that fetches each page (binary and text forms) and the
//                      answer that carries it (binary form)
//   fuzz_tw_receive/   the answers as the online service frames them, one stream per page and
//                      one with every page, in the target's "stream as it stands" form
//   fuzz_online_service_receive/ the request streams a client sends for each page (open, file,
//                      get and dnfile; one request, and every request in one stream), in the
//                      target's form (a piece-size byte, then the stream)
// Usage: make_fuzz_seeds OUTPUT-FOLDER PAGE...
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "messaging/command_list.h"
#include "platform/files.h"
#include "tw_server/message.h"

namespace {

namespace fs = std::filesystem;

std::string Binary(const messaging::CommandList& list) {
  std::string bytes(static_cast<size_t>(list.WriteBinary(nullptr, 0)), '\0');
  list.WriteBinary(bytes.data(), static_cast<int>(bytes.size()));
  return bytes;
}

// A request as the browser sends it, from its text form.
std::string Request(const std::string& text) {
  messaging::CommandList list;
  list.ParseText(text.c_str());
  return Binary(list);
}

// The request that opens a page: the command, then the page's GID and the access key.
std::string OpenText(const std::string& page) {
  return "open&" + page + "&01&key";
}

// The answer that shows a page: LW_show with the page's bytes and the GID.
std::string ShowAnswer(const std::string& source) {
  messaging::CommandList list;
  list.AddCommand("LW_show");
  list.AddArgument(source.data(), static_cast<int>(source.size()));
  list.AddArgument("01", 2);
  return Binary(list);
}

std::string Framed(std::uint16_t id, const std::string& payload) {
  tw_server::MessageHeader header;
  header.id = id;
  header.language = 1;
  header.version = 1;
  auto message = tw_server::BuildMessage(header, payload);
  return message ? std::string(message->begin(), message->end()) : std::string();
}

bool Write(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  auto written = platform::files::WriteFileAtomic(path, bytes);
  if (!written) std::fprintf(stderr, "make_fuzz_seeds: %s\n", written.error().c_str());
  return written.ok();
}

// Each page's requests to the online service, framed as the client sends them: alone, in one
// piece and in pieces of 7 bytes, and all of them in one stream.
bool WriteServiceRequests(const fs::path& out, int count, char** pages) {
  bool ok = true;
  std::string every;
  std::uint16_t id = 1;
  for (int i = 0; i < count; ++i) {
    const std::string page = fs::path(pages[i]).filename().string();
    for (const std::string& text :
         {OpenText(page), "file&" + page + "&0&01&key", "get&" + page + "&" + page + "&01&key",
          "dnfile&" + page + "&copy.zep&01&key"}) {
      const std::string framed = Framed(id++, Request(text));
      every += framed;
      for (char piece : {'\0', '\x07'}) {
        ok &=
            Write(out / (text.substr(0, text.find('&')) + "_" + page + "_" + std::to_string(piece)),
                  std::string(1, piece) + framed);
      }
    }
  }
  return Write(out / "every", std::string(1, '\0') + every) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUTPUT-FOLDER PAGE...\n");
    return 2;
  }
  fs::path out = argv[1];
  bool ok = true;
  std::string every = "\x01";  // odd first byte: the rest is the stream as it stands
  for (int i = 2; i < argc; ++i) {
    fs::path page = argv[i];
    auto source = platform::files::ReadFile(page);
    if (!source) {
      std::fprintf(stderr, "make_fuzz_seeds: %s\n", source.error().c_str());
      return 1;
    }
    std::string name = page.stem().string() + "_" + std::to_string(i - 1);
    std::string answer = ShowAnswer(*source);
    // Ids 1 to 3 are the target's open requests.
    std::string framed = Framed(static_cast<std::uint16_t>((i - 2) % 3 + 1), answer);
    every += framed;
    ok &= Write(out / "fuzz_zep_parser" / (name + ".zep"), *source);
    ok &= Write(out / "fuzz_command_list" / (name + "_request.bin"),
                Request(OpenText(page.filename().string())));
    ok &= Write(out / "fuzz_command_list" / (name + "_request.txt"),
                "TW|open&" + page.filename().string());
    ok &= Write(out / "fuzz_command_list" / (name + "_answer.bin"), answer);
    ok &= Write(out / "fuzz_tw_receive" / (name + ".bin"), "\x01" + framed);
  }
  ok &= Write(out / "fuzz_tw_receive" / "every_page.bin", every);
  ok &= WriteServiceRequests(out / "fuzz_online_service_receive", argc - 2, argv + 2);
  return ok ? 0 : 1;
}
