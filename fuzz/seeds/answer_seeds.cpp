// Seeds of fuzz_lw_commands: the online service's own answers for the sample pages, and one
// answer for each LW command the service can send, all addressed to page "01".
#include <filesystem>
#include <string>

#include "fuzz/seeds/seed_files.h"
#include "outside/online_service/answer.h"

namespace fuzz_seeds {

// One counter runs through both loops, so the service's answers become seed-0 to seed-2 and the
// texts follow as seed-3 to seed-20.
void WriteAnswerSeeds(SeedFiles& seeds, const std::filesystem::path& service_pages) {
  constexpr char kTarget[] = "fuzz_lw_commands";
  int made = 0;
  for (const char* request : {"TW|open&start.zep&01&key", "TW|open&second.zep&01&key",
                              "TW|get&start.zep&a.zep&second.zep&b.zep&01&key"}) {
    // The request is passed on as a pointer and a length, so the bytes need a named string that
    // outlives the call.
    const std::string binary = CommandListBinary(request);
    auto answer = online_service::AnswerRequest(service_pages, {binary.data(), binary.size()});
    // One missing answer ends this function before any of the texts is written. The main program
    // still runs the other writers and asks seeds.ok() only at the end.
    if (!answer) return seeds.Fail(std::string("no answer to ") + request);
    seeds.Put(kTarget, "seed-" + std::to_string(made++), *answer);
  }
  // A string may hold several commands parted by "|"; they become one seed, so the target runs
  // them in order on the same page, as with LW_mapdata before LW_mupdate. Each command carries its
  // own "01", the page the target makes afresh for every input.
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
  for (const char* text : texts)
    seeds.Put(kTarget, "seed-" + std::to_string(made++), CommandListBinary(text));
}

}  // namespace fuzz_seeds
