/*
 * Runs UnpackArchive with the real RAR library on archives that the tests write themselves, under
 * a temporary root whose drive_c and drive_d folders stand for the Windows drives. The base
 * fixture ties one session to plain members, so a test steers a run through the cancel and pause
 * flags and afterwards reads what was recorded, which fractions arrived and what lies on disk.
 * Error boxes are checked through their text on stderr, so the capture has to start before the
 * unpack. The derived fixture adds volume sets and the shared archives.
 */
#include "installer/install/unpacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/process.h"
#include "platform/testing.h"
#include "samples/rar_writer/rar_writer.h"

namespace installer::install {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;

// Loaded once for the whole test program. The optional is dereferenced unchecked, which relies on
// SetUp having asserted that the library loads.
const UnrarApi& Api() {
  static const auto api = LoadUnrarApi(platform::process::OwnFolder());
  return *api;
}

class UnpackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp before Api() is called, and the test body is then not run.
    ASSERT_TRUE(LoadUnrarApi(platform::process::OwnFolder()).has_value());
    fs::create_directories(root_ / "drive_c" / "Games");
    fs::create_directories(root_ / "drive_d");
    session_.api = Api();
    session_.cancel_requested = &cancel_;
    session_.paused = &paused_;
    session_.record = [this](std::string entry) { recorded_.push_back(std::move(entry)); };
    session_.set_fraction = [this](float fraction) { fractions_.push_back(fraction); };
  }

  // Writes D:\<name> with `files` (name, bytes).
  void MakeArchive(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& files) {
    auto writer = samples::RarWriter::Create(root_ / "drive_d" / name);
    ASSERT_TRUE(writer.ok());
    for (const auto& [entry, bytes] : files) ASSERT_TRUE(writer->AddBytes(entry, bytes).ok());
    ASSERT_TRUE(writer->Finish().ok());
  }

  fs::path Installed(const std::string& name) const {
    return root_ / "drive_c" / "Games" / "Demo" / name;
  }

  // The order of these members matters: root_ is read from dir_, and env_ from root_. session_
  // comes last, as it points to the two flags and its callbacks fill the two vectors.
  TempDir dir_;
  fs::path root_ = dir_.path();
  ScopedEnv env_{"CASTELLAN_ROOT", root_.string()};
  std::atomic<bool> cancel_{false};
  std::atomic<bool> paused_{false};
  std::vector<std::string> recorded_;
  std::vector<float> fractions_;
  UnpackSession session_;
};

TEST_F(UnpackerTest, TwoArchivesRecordTheirEntriesAndReachExactFractions) {
  MakeArchive("data1.rar", {{"Data\\a.pak", std::string(1000, 'a')}});
  MakeArchive("data2.rar", {{"b.txt", std::string(3000, 'b')}});
  // The archives hold 1000 + 3000 bytes. UnpackArchive does not reset the done count, so it runs
  // on from one archive to the next: 1000 / 4000 = 0.25, then 4000 / 4000 = 1.
  session_.total = 4000;
  ASSERT_TRUE(UnpackArchive(session_, "D:\\data1.rar", "C:\\Games\\Demo"));
  EXPECT_FLOAT_EQ(session_.Fraction(), 0.25f);
  // This destination already ends in a backslash, so none is added and the folder is recorded in
  // the same form as for the first archive.
  ASSERT_TRUE(UnpackArchive(session_, "D:\\data2.rar", "C:\\Games\\Demo\\"));
  EXPECT_FLOAT_EQ(fractions_.back(), 1.0f);
  EXPECT_EQ(recorded_, (std::vector<std::string>{"C:\\Games\\Demo\\", "Data\\a.pak",
                                                 "C:\\Games\\Demo\\", "b.txt"}));
  EXPECT_EQ(ReadBytes(Installed("Data/a.pak")), std::string(1000, 'a'));
  EXPECT_EQ(ReadBytes(Installed("b.txt")), std::string(3000, 'b'));
}

TEST_F(UnpackerTest, AZeroTotalShowsZero) {
  MakeArchive("data1.rar", {{"a", "x"}});
  // The total was left at 0 while one byte is counted, so Fraction must return 0 instead of
  // dividing.
  ASSERT_TRUE(UnpackArchive(session_, "D:\\data1.rar", "C:\\Games\\Demo"));
  EXPECT_EQ(fractions_.back(), 0.0f);
}

TEST_F(UnpackerTest, CancelStopsWithoutABoxAndRecordsNothingHalfDone) {
  MakeArchive("data1.rar", {{"a", std::string(200000, 'a')}, {"b", "b"}});
  // UnpackProgress tests the flag before it calls this, so the cancel takes effect at the next
  // block. Entry "a" must therefore be large enough to come in more than one block; in a single
  // block it would be unpacked and recorded.
  session_.set_fraction = [this](float) { cancel_ = true; };
  ::testing::internal::CaptureStderr();
  // A cancel is no failure: UnpackArchive looks at the flag before it reports the library's code,
  // hence true and no box.
  EXPECT_TRUE(UnpackArchive(session_, "D:\\data1.rar", "C:\\Games\\Demo"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(recorded_, std::vector<std::string>{"C:\\Games\\Demo\\"});
  EXPECT_FALSE(fs::exists(Installed("a")));
}

TEST_F(UnpackerTest, PauseHoldsTheCallbackUntilCleared) {
  MakeArchive("data1.rar", {{"a", "abc"}});
  paused_ = true;
  // The unpack blocks this thread inside the progress callback, so the flag has to be cleared from
  // another one.
  std::thread resume([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    paused_ = false;
  });
  ASSERT_TRUE(UnpackArchive(session_, "D:\\data1.rar", "C:\\Games\\Demo"));
  resume.join();
  EXPECT_EQ(session_.done.load(), 3u);
}

TEST_F(UnpackerTest, OpenErrorShowsItsTextAndFails) {
  ::testing::internal::CaptureStderr();
  // The open fails before the destination is recorded, so even the folder is missing from the
  // list.
  EXPECT_FALSE(UnpackArchive(session_, "D:\\missing.rar", "C:\\Games\\Demo"));
  EXPECT_NE(
      ::testing::internal::GetCapturedStderr().find("Cannot process package: D:\\missing.rar"),
      std::string::npos);
  EXPECT_TRUE(recorded_.empty());
}

TEST_F(UnpackerTest, EscapingNamesAreRefusedBeforeAnythingIsWrittenOrRecorded) {
  // The first two names both lead to C:\Games\evil.txt, the second by going down one level and up
  // two; the third leads to C:\evil.txt. These are the two places looked at below.
  for (const char* name : {"..\\evil.txt", "Data\\..\\..\\evil.txt", "C:\\evil.txt"}) {
    SCOPED_TRACE(name);
    recorded_.clear();
    // The round before failed and so set the flag. Left set, it would stop this round at "ok.txt",
    // with true and no box.
    cancel_ = false;
    // The good entry comes first, to show that what was unpacked before the refusal stays
    // recorded.
    MakeArchive("slip.rar", {{"ok.txt", "ok"}, {name, "evil"}});
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(UnpackArchive(session_, "D:\\slip.rar", "C:\\Games\\Demo"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unpack error. Code: 23 (File:"),
              std::string::npos);
    // A failed archive raises the flag itself, so whatever else watches it stops too.
    EXPECT_TRUE(cancel_);
    EXPECT_EQ(recorded_, (std::vector<std::string>{"C:\\Games\\Demo\\", "ok.txt"}));
    EXPECT_FALSE(fs::exists(root_ / "drive_c" / "Games" / "evil.txt"));
    EXPECT_FALSE(fs::exists(root_ / "drive_c" / "evil.txt"));
  }
}

TEST_F(UnpackerTest, AFlippedDataByteIsAnUnpackErrorAndTheFileIsNotWritten) {
  MakeArchive("disc.rar", {{"ok.txt", "fine"}, {"Data\\engine.bin", "the engine's own bytes"}});
  std::string bytes = ReadBytes(root_ / "drive_d" / "disc.rar");
  // Finding the text in the archive works because the writer stores the bytes uncompressed. The
  // flip turns "o" (0x6F) into "n" (0x6E) and leaves headers and sizes as they were, so the
  // checksum has to catch it.
  bytes[bytes.find("own bytes")] ^= 0x01;
  platform::testing::WriteBytes(root_ / "drive_d" / "disc.rar", bytes);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(UnpackArchive(session_, "D:\\disc.rar", "C:\\Games\\Demo"));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "Unpack error. Code: 12 (File:Data\\engine.bin). Installation will not proceed"),
            std::string::npos);
  EXPECT_TRUE(cancel_);
  EXPECT_EQ(ReadBytes(Installed("ok.txt")), "fine");
  EXPECT_FALSE(fs::exists(Installed("Data/engine.bin")));
}

// Archives an installer must refuse or read across volumes: made here, plus the shared
// real-world archives where this machine has them.
class UnpackerFixtureTest : public UnpackerTest {
 protected:
  // Unpacks D:\<name> into C:\Games\Demo, keeping the error box's text.
  bool Unpack(const std::string& name) {
    // Lets a test unpack several archives in a row, since each failure leaves the flag set.
    cancel_ = false;
    ::testing::internal::CaptureStderr();
    const bool ok = UnpackArchive(session_, "D:\\" + name, "C:\\Games\\Demo");
    box_ = ::testing::internal::GetCapturedStderr();
    return ok;
  }

  // Copies the shared archive `name` to drive D: where this machine has it.
  bool CopyShared(const std::string& name) {
    const fs::path shared = fs::path(CASTELLAN_FIXTURES) / "rar" / name;
    // An absent archive is no failure; the caller just leaves that case out.
    if (!fs::exists(shared)) return false;
    fs::copy_file(shared, root_ / "drive_d" / name, fs::copy_options::overwrite_existing);
    return true;
  }

  // A RAR4 set D:\DATA.PART1.RAR ... of volumes of about 1000 bytes.
  void MakeSet(const std::vector<std::pair<std::string, std::string>>& files) {
    samples::RarOptions options;
    options.volume_size = 1000;
    // The names must continue the one given to Create below: n = 0 gives DATA.PART1.RAR.
    options.volume_name = [this](int n) {
      return root_ / "drive_d" / ("DATA.PART" + std::to_string(n + 1) + ".RAR");
    };
    auto writer = samples::RarWriter::Create(root_ / "drive_d" / "DATA.PART1.RAR", options);
    ASSERT_TRUE(writer.ok());
    for (const auto& [entry, bytes] : files) ASSERT_TRUE(writer->AddBytes(entry, bytes).ok());
    ASSERT_TRUE(writer->Finish().ok());
  }

  std::string box_;
};

TEST_F(UnpackerFixtureTest, SlipArchivesAreRefusedAndWriteNothingOutside) {
  MakeArchive("slip4.rar", {{"inside.txt", "in"}, {"../x", "x"}});
  samples::RarOptions rar5;
  rar5.format = samples::RarFormat::kRar5;
  {
    auto writer = samples::RarWriter::Create(root_ / "drive_d" / "slip5.rar", rar5);
    ASSERT_TRUE(writer.ok());
    // Both names in this archive are contained ones and pass the name test in UnpackArchive, so
    // the refusal has to come from the library's process_file.
    ASSERT_TRUE(writer->AddLink("up", "..").ok());
    ASSERT_TRUE(writer->AddBytes("up/pwned.txt", "pwned").ok());
    ASSERT_TRUE(writer->Finish().ok());
  }
  {
    auto writer = samples::RarWriter::Create(root_ / "drive_d" / "hard5.rar", rar5);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->AddBytes("a.txt", "a").ok());
    // The entry's own name is harmless here; it is the link's target that leads out, from
    // C:\Games\Demo up to C:\x.
    ASSERT_TRUE(writer->AddHardLink("hard.txt", "../../x").ok());
    ASSERT_TRUE(writer->Finish().ok());
  }
  std::vector<std::string> archives = {"slip4.rar", "slip5.rar", "hard5.rar"};
  for (const char* shared : {"rar4-path-traversal.rar", "rar5-symlink-escape.rar"})
    if (CopyShared(shared)) archives.push_back(shared);
  for (const std::string& archive : archives) {
    SCOPED_TRACE(archive);
    recorded_.clear();
    EXPECT_FALSE(Unpack(archive));
    EXPECT_NE(box_.find("Unpack error. Code: 23"), std::string::npos) << box_;
    // Entries unpacked before the refusal may be listed, but no name that climbs.
    for (const auto& entry : recorded_) EXPECT_EQ(entry.find(".."), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ / "drive_c" / "Games" / "pwned.txt"));
    EXPECT_FALSE(fs::exists(root_ / "drive_c" / "Games" / "x"));
    EXPECT_FALSE(fs::exists(root_ / "drive_c" / "x"));
    EXPECT_FALSE(fs::exists(Installed("hard.txt")));
  }
}

TEST_F(UnpackerFixtureTest, EachFailureIsAnUnpackErrorWithItsOwnCode) {
  MakeArchive("whole.rar", {{"a.bin", std::string(20000, 'a')}});
  std::string bytes = ReadBytes(root_ / "drive_d" / "whole.rar");
  // The cut falls inside the stored data of "a.bin", whose header is still whole, so the error can
  // name the entry.
  bytes.resize(7000);
  platform::testing::WriteBytes(root_ / "drive_d" / "cut.rar", bytes);
  {
    auto writer = samples::RarWriter::Create(root_ / "drive_d" / "secret.rar");
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->AddEncrypted("secret.bin", std::string(64, 's')).ok());
    ASSERT_TRUE(writer->Finish().ok());
  }
  MakeSet({{"ok.txt", "ok"}, {"big.bin", std::string(3000, 'b')}});
  // At about 1000 bytes a volume, "big.bin" runs on past the second one, so the gap lies in the
  // middle of its data.
  fs::remove(root_ / "drive_d" / "DATA.PART3.RAR");
  std::vector<std::pair<std::string, std::string>> cases = {
      {"cut.rar", "Code: 12 (File:a.bin)"},
      {"secret.rar", "Code: 25 (File:secret.bin)"},
      {"DATA.PART1.RAR", "Code: 15 (File:big.bin)"},
  };
  // The error is searched for as a substring, so "Code: 1" accepts any code that begins with 1,
  // and no entry name is asked for.
  for (const char* shared : {"rar4-corrupt.rar", "rar4-truncated.rar", "rar4-solid.rar"})
    if (CopyShared(shared)) cases.emplace_back(shared, "Code: 1");
  for (const auto& [archive, error] : cases) {
    SCOPED_TRACE(archive);
    EXPECT_FALSE(Unpack(archive));
    EXPECT_NE(box_.find("Unpack error. " + error), std::string::npos) << box_;
  }
  EXPECT_FALSE(fs::exists(Installed("big.bin")));
  EXPECT_FALSE(fs::exists(Installed("secret.bin")));
}

TEST_F(UnpackerFixtureTest, VolumeSetsUnpackWhole) {
  const std::string big(3000, 'b');
  MakeSet({{"ok.txt", "ok"}, {"Data\\big.bin", big}});
  // Makes sure the set really spans volumes: 3000 bytes of data plus headers do not fit into three
  // of about 1000 bytes.
  ASSERT_TRUE(fs::exists(root_ / "drive_d" / "DATA.PART4.RAR"));
  // The name is in lower case while the files are in upper case, so the volumes must be found
  // without regard to case.
  EXPECT_TRUE(Unpack("data.part1.rar")) << box_;
  EXPECT_EQ(recorded_, (std::vector<std::string>{"C:\\Games\\Demo\\", "ok.txt", "Data\\big.bin"}));
  EXPECT_EQ(ReadBytes(Installed("Data/big.bin")), big);
  if (CopyShared("rar5-multivolume.part1.rar")) {
    // Once the first part is there, a missing later part is a failure and not a skipped case.
    for (const char* part : {"rar5-multivolume.part2.rar", "rar5-multivolume.part3.rar"})
      ASSERT_TRUE(CopyShared(part));
    recorded_.clear();
    EXPECT_TRUE(Unpack("rar5-multivolume.part1.rar")) << box_;
    // The folder itself is one record, so this asks for at least two entries.
    EXPECT_GT(recorded_.size(), 2u);
  }
}

}  // namespace
}  // namespace installer::install
