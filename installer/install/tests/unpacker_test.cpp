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

const UnrarApi& Api() {
  static const auto api = LoadUnrarApi(platform::process::OwnFolder());
  return *api;
}

class UnpackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  session_.total = 4000;
  ASSERT_TRUE(UnpackArchive(session_, "D:\\data1.rar", "C:\\Games\\Demo"));
  EXPECT_FLOAT_EQ(session_.Fraction(), 0.25f);
  ASSERT_TRUE(UnpackArchive(session_, "D:\\data2.rar", "C:\\Games\\Demo\\"));
  EXPECT_FLOAT_EQ(fractions_.back(), 1.0f);
  EXPECT_EQ(recorded_, (std::vector<std::string>{"C:\\Games\\Demo\\", "Data\\a.pak",
                                                 "C:\\Games\\Demo\\", "b.txt"}));
  EXPECT_EQ(ReadBytes(Installed("Data/a.pak")), std::string(1000, 'a'));
  EXPECT_EQ(ReadBytes(Installed("b.txt")), std::string(3000, 'b'));
}

TEST_F(UnpackerTest, AZeroTotalShowsZero) {
  MakeArchive("data1.rar", {{"a", "x"}});
  ASSERT_TRUE(UnpackArchive(session_, "D:\\data1.rar", "C:\\Games\\Demo"));
  EXPECT_EQ(fractions_.back(), 0.0f);
}

TEST_F(UnpackerTest, CancelStopsWithoutABoxAndRecordsNothingHalfDone) {
  MakeArchive("data1.rar", {{"a", std::string(200000, 'a')}, {"b", "b"}});
  session_.set_fraction = [this](float) { cancel_ = true; };
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(UnpackArchive(session_, "D:\\data1.rar", "C:\\Games\\Demo"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(recorded_, std::vector<std::string>{"C:\\Games\\Demo\\"});
  EXPECT_FALSE(fs::exists(Installed("a")));
}

TEST_F(UnpackerTest, PauseHoldsTheCallbackUntilCleared) {
  MakeArchive("data1.rar", {{"a", "abc"}});
  paused_ = true;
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
  EXPECT_FALSE(UnpackArchive(session_, "D:\\missing.rar", "C:\\Games\\Demo"));
  EXPECT_NE(
      ::testing::internal::GetCapturedStderr().find("Cannot process package: D:\\missing.rar"),
      std::string::npos);
  EXPECT_TRUE(recorded_.empty());
}

TEST_F(UnpackerTest, EscapingNamesAreRefusedBeforeAnythingIsWrittenOrRecorded) {
  for (const char* name : {"..\\evil.txt", "Data\\..\\..\\evil.txt", "C:\\evil.txt"}) {
    SCOPED_TRACE(name);
    recorded_.clear();
    cancel_ = false;
    MakeArchive("slip.rar", {{"ok.txt", "ok"}, {name, "evil"}});
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(UnpackArchive(session_, "D:\\slip.rar", "C:\\Games\\Demo"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unpack error. Code: 23 (File:"),
              std::string::npos);
    EXPECT_TRUE(cancel_);
    EXPECT_EQ(recorded_, (std::vector<std::string>{"C:\\Games\\Demo\\", "ok.txt"}));
    EXPECT_FALSE(fs::exists(root_ / "drive_c" / "Games" / "evil.txt"));
    EXPECT_FALSE(fs::exists(root_ / "drive_c" / "evil.txt"));
  }
}

TEST_F(UnpackerTest, AFlippedDataByteIsAnUnpackErrorAndTheFileIsNotWritten) {
  MakeArchive("disc.rar", {{"ok.txt", "fine"}, {"Data\\engine.bin", "the engine's own bytes"}});
  std::string bytes = ReadBytes(root_ / "drive_d" / "disc.rar");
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

class UnpackerFixtureTest : public UnpackerTest {
 protected:
  void SetUp() override {
    UnpackerTest::SetUp();
    rar_ = fs::path(CASTELLAN_FIXTURES) / "rar";
    if (!fs::exists(rar_ / "rar4-path-traversal.rar")) {
      GTEST_SKIP() << "the RAR fixtures are not on this machine (" << rar_ << ")";
    }
  }

  bool Unpack(const char* fixture) {
    cancel_ = false;
    fs::copy_file(rar_ / fixture, root_ / "drive_d" / fixture);
    ::testing::internal::CaptureStderr();
    const bool ok = UnpackArchive(session_, std::string("D:\\") + fixture, "C:\\Games\\Demo");
    box_ = ::testing::internal::GetCapturedStderr();
    return ok;
  }

  fs::path rar_;
  std::string box_;
};

TEST_F(UnpackerFixtureTest, SlipArchivesAreRefusedAndWriteNothingOutside) {
  for (const char* fixture : {"rar4-path-traversal.rar", "rar5-symlink-escape.rar"}) {
    SCOPED_TRACE(fixture);
    recorded_.clear();
    EXPECT_FALSE(Unpack(fixture));
    EXPECT_NE(box_.find("Unpack error. Code: 23"), std::string::npos) << box_;
    for (const auto& entry : recorded_) EXPECT_EQ(entry.find(".."), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ / "drive_c" / "Games" / "pwned.txt"));
    EXPECT_FALSE(fs::exists(root_ / "drive_c" / "Games" / "x"));
  }
}

TEST_F(UnpackerFixtureTest, DamagedAndSolidRar4AreUnpackErrorsNotSuccess) {
  for (const char* fixture : {"rar4-corrupt.rar", "rar4-truncated.rar", "rar4-solid.rar"}) {
    SCOPED_TRACE(fixture);
    EXPECT_FALSE(Unpack(fixture));
    EXPECT_NE(box_.find("Unpack error. Code: "), std::string::npos) << box_;
  }
}

TEST_F(UnpackerFixtureTest, MultiVolumeRar5UnpacksWhole) {
  for (int part = 2; part <= 3; ++part) {
    const std::string name = "rar5-multivolume.part" + std::to_string(part) + ".rar";
    fs::copy_file(rar_ / name, root_ / "drive_d" / name);
  }
  EXPECT_TRUE(Unpack("rar5-multivolume.part1.rar")) << box_;
  EXPECT_GT(recorded_.size(), 2u);
}

}  // namespace
}  // namespace installer::install
