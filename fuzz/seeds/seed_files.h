// Where make_fuzz_seeds puts what it makes: <output>/<target>/<name>, each file written whole
// (temporary file + rename). A failed write is reported and remembered, so the tool ends with
// an error rather than leaving a target without the seeds it expects.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_seeds {

class SeedFiles {
 public:
  explicit SeedFiles(std::filesystem::path output) : output_(std::move(output)) {}

  // The folder of `target`, made when missing.
  std::filesystem::path Folder(std::string_view target);
  void Put(std::string_view target, std::string_view name, std::string_view bytes);
  void Put(std::string_view target, std::string_view name, const std::vector<std::uint8_t>& bytes);
  // Records a failure to make a seed (said on standard error).
  void Fail(std::string_view what);
  bool ok() const { return ok_; }

 private:
  std::filesystem::path output_;
  bool ok_ = true;
};

// The binary form of a command list given in its text form ("TW|open&start.zep&01").
std::string CommandListBinary(std::string_view text);

// Each family of targets gets its seeds from one of these.
void WriteNetworkSeeds(SeedFiles& seeds, const std::vector<std::filesystem::path>& pages);
void WriteAnswerSeeds(SeedFiles& seeds, const std::filesystem::path& service_pages);
void WritePictureSeeds(SeedFiles& seeds);
void WriteSoundSeeds(SeedFiles& seeds);
void WritePackageSeeds(SeedFiles& seeds);
void WriteTextSeeds(SeedFiles& seeds, const std::filesystem::path& strings,
                    const std::vector<std::filesystem::path>& pages);

}  // namespace fuzz_seeds
