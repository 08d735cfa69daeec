// Seeds of the targets that read network input, from the sample pages:
//   fuzz_zep_parser/   each page's source, as a page arrives in an answer
//   fuzz_command_list/ the request that fetches each page (binary and text forms) and the
//                      answer that carries it (binary form)
//   fuzz_tw_receive/   the answers as the online service frames them, one stream per page and
//                      one with every page, in the target's "stream as it stands" form
//   fuzz_online_service_receive/ the request streams a client sends for each page (open, file,
//                      get and dnfile; one request, and every request in one stream), in the
//                      target's form (a piece-size byte, then the stream)
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/seeds/seed_files.h"
#include "messaging/command_list.h"
#include "platform/files.h"
#include "tw_server/message.h"

namespace fuzz_seeds {
namespace {

namespace fs = std::filesystem;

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

// Each page's requests to the online service, framed as the client sends them: alone, in one
// piece and in pieces of 7 bytes, and all of them in one stream.
void WriteServiceRequests(SeedFiles& seeds, const std::vector<fs::path>& pages) {
  constexpr char kTarget[] = "fuzz_online_service_receive";
  std::string every;
  std::uint16_t id = 1;
  for (const fs::path& path : pages) {
    const std::string page = path.filename().string();
    for (const std::string& text :
         {OpenText(page), "file&" + page + "&0&01&key", "get&" + page + "&" + page + "&01&key",
          "dnfile&" + page + "&copy.zep&01&key"}) {
      const std::string framed = Framed(id++, CommandListBinary(text));
      every += framed;
      for (char piece : {'\0', '\x07'}) {
        seeds.Put(kTarget,
                  text.substr(0, text.find('&')) + "_" + page + "_" + std::to_string(piece),
                  std::string(1, piece) + framed);
      }
    }
  }
  seeds.Put(kTarget, "every", std::string(1, '\0') + every);
}

}  // namespace

void WriteNetworkSeeds(SeedFiles& seeds, const std::vector<fs::path>& pages) {
  std::string every = "\x01";  // odd first byte: the rest is the stream as it stands
  for (size_t i = 0; i < pages.size(); ++i) {
    const fs::path& page = pages[i];
    auto source = platform::files::ReadFile(page);
    if (!source) {
      seeds.Fail(source.error());
      continue;
    }
    const std::string name = page.stem().string() + "_" + std::to_string(i + 1);
    const std::string answer = ShowAnswer(*source);
    // Ids 1 to 3 are the target's open requests.
    const std::string framed = Framed(static_cast<std::uint16_t>(i % 3 + 1), answer);
    every += framed;
    seeds.Put("fuzz_zep_parser", name + ".zep", *source);
    seeds.Put("fuzz_command_list", name + "_request.bin",
              CommandListBinary(OpenText(page.filename().string())));
    seeds.Put("fuzz_command_list", name + "_request.txt", "TW|open&" + page.filename().string());
    seeds.Put("fuzz_command_list", name + "_answer.bin", answer);
    seeds.Put("fuzz_tw_receive", name + ".bin", "\x01" + framed);
  }
  seeds.Put("fuzz_tw_receive", "every_page.bin", every);
  WriteServiceRequests(seeds, pages);
}

}  // namespace fuzz_seeds
