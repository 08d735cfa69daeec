// make_lw_commands_seeds SAMPLES_ROOT CORPUS: the seed answers of fuzz_lw_commands. The online
// service's own answers for the sample pages, and one answer for each LW command the service
// can send, all addressed to page "01".
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "messaging/command_list.h"
#include "outside/online_service/answer.h"
#include "platform/files.h"

namespace {

// WriteBinary runs twice: with a null buffer it only gives the length, then it fills a string of
// exactly that size.
std::string Binary(const std::string& text) {
  messaging::CommandList list;
  list.ParseText(text.c_str());
  int size = list.WriteBinary(nullptr, 0);
  // A negative length cast to size_t would ask for a huge string, so zero or less gives an empty
  // result and skips the second call.
  std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) list.WriteBinary(bytes.data(), size);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_lw_commands_seeds SAMPLES_ROOT CORPUS\n");
    return 2;
  }
  const std::filesystem::path samples = argv[1], corpus = argv[2];
  std::vector<std::string> answers;
  for (const char* request : {"TW|open&start.zep&01&key", "TW|open&second.zep&01&key",
                              "TW|get&start.zep&a.zep&second.zep&b.zep&01&key"}) {
    const std::string binary = Binary(request);
    // A request that gets no answer still adds an empty entry, so the three requests keep places 0
    // to 2 and the texts below start at 3.
    answers.push_back(
        online_service::AnswerRequest(samples, {binary.data(), binary.size()}).value_or(""));
  }
  // Backslashes are doubled so that ParseText receives the escape as characters; a real zero byte
  // would end the C string early. LW_abort and LW_decompress can stand here because the target
  // changes their first letter to X before any handler sees them.
  const char* texts[] = {
      "TW|LW_show&<x>hello<x>&01",
      "TW|LW_cfile&bytes&c.txt&more&d.txt&01",
      "TW|LW_xcfile&e.txt&1000000&bytes&01",
      "TW|LW_file&Internet\\5CCash\\5Cc.txt&01",
      "TW|LW_pfile&Internet\\5CCash\\5Cc.txt&01",
      "TW|LW_compose&j.txt&c.txt&d.txt&c.txt&01",
      "TW|LW_key&K3y&01",
      "TW|LW_gvar&%v&1&%GV_VE_FTP_NAME&me:pw@host/d/&01",
      "TW|LW_time&01",
      "TW|LW_lockall&1&01|LW_lock&b&1&01|LW_lockbox&b&1&01",
      "TW|LW_vis&b&0&01|LW_visbox&b&0&01|LW_enb&b&0&01|LW_enbbox&b&0&01|LW_move&b&1&2&01",
      "TW|LW_mapdata&m&\\00\\00\\00\\00&01|LW_mupdate&m&01|LW_mpt&m&1&2&01|LW_mpclear&m&01",
      "TW|LW_tbl&t&2&a&b&c&d&01|LW_dtbl&t&01",
      "TW|LW_bonus&1&01|LW_message&hi&01|LW_proc&1&a&01|LW_mem&1&2&01",
      "TW|LW_showrec&rec&01|LW_upload&01|LW_uprec&rec&01",
      "TW|LW_compress&p.pak&Internet/Cash/c.txt&01|LW_decompress&p.pak&01|LW_abort&01",
      "TW|LW_dfp&f&\\00\\00\\00\\00\\03\\00\\00\\00abc&01",
      "TW|LW_dff&f&\\03\\00\\00\\00\\01\\00\\00\\00d&01",
  };
  for (const char* text : texts) answers.push_back(Binary(text));
  std::filesystem::create_directories(corpus);
  // The place in the list is the file name: 3 requests and 18 texts give seed-0 to seed-20, and a
  // text put in the middle renumbers those after it.
  for (size_t i = 0; i < answers.size(); ++i) {
    const auto path = corpus / ("seed-" + std::to_string(i));
    // The first failed write ends the run with 1; seeds written before it stay in the folder.
    if (!platform::files::WriteFileAtomic(path, answers[i]).ok()) {
      std::fprintf(stderr, "make_lw_commands_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
