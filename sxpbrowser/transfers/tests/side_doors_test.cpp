// No file and no secret leaves the game by a side door. Every command that touches a file named
// by a page or an answer meets links that lead out of the game folder: nothing outside is read,
// sent or written. And no command a page can write gets the upload password, the FTP-name
// password or the access key into a request or into s.log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/engine.h"
#include "host/heap.h"
#include "messaging/debug_log.h"
#include "platform/crypto.h"
#include "platform/testing.h"
#include "sxpbrowser/commands/picked_files.h"
#include "sxpbrowser/commands/run_command.h"
#include "sxpbrowser/commands/tests/commands_fixture.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/transfers/downloads.h"
#include "sxpbrowser/transfers/ftp_upload.h"
#include "sxpbrowser/transfers/tests/upload_recorder.h"

namespace sxpbrowser::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

constexpr char kOutsideBytes[] = "OUTSIDE-BYTES";

// Every file below `folder` with its bytes, as "name=bytes" lines.
std::string Listing(const fs::path& folder) {
  std::string listing;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    listing += entry.path().lexically_relative(folder).string() + "=" +
               (entry.is_regular_file() ? ReadBytes(entry.path()) : std::string("(folder)")) + "\n";
  }
  return listing;
}

class SideDoorsTest : public CommandsTest {
 protected:
  SideDoorsTest() {
    for (const char* folder : {"Internet/dnl", "Internet/Cash/Cookies", "Internet/Cash/Upload"})
      fs::create_directories(dir_ / folder);
    WriteBytes(outside_ / "secret.txt", kOutsideBytes);
    WriteBytes(dir_ / "data" / "a.txt", "inside");
    WriteBytes(dir_ / "Internet" / "transfer.ini",
               "UploadHost ftp.castellan.example\nUploadLogin guest\nUploadPassword pw\n");
    WriteBytes(Cache("a.txt"), "cached");
    // Links that lead out: at the top of the game folder and inside each folder commands use.
    fs::create_directory_symlink(outside_.path(), dir_ / "gamelnk");
    fs::create_directory_symlink(outside_.path(), Cache("lnk"));
    fs::create_directory_symlink(outside_.path(), dir_ / "Internet" / "dnl" / "lnk");
    fs::create_directory_symlink(outside_.path(), dir_ / "Internet" / "Cash" / "Upload" / "lnk");
    fs::create_symlink(outside_ / "secret.txt", Cache("secret.lnk"));
    fs::create_symlink(outside_ / "x.ready", dir_ / "Internet" / "dnl" / "x.ready");
    outside_before_ = Listing(outside_.path());
    OpenPage();
    Uploads().clear();
    g_Upload = RecordUpload;
  }
  ~SideDoorsTest() override {
    g_Upload = nullptr;
    ClearDownloads();
  }

  void SetCookie(const char* name, const std::string& value) {
    WriteBytes(dir_ / "Internet" / "Cash" / "Cookies" / name, value);
  }
  void SetVariable(const char* name, const char* value) {
    char* slot = browser_->FindPageVariable(name);
    if (slot == nullptr) slot = browser_->AddPageVariable(name, 256);
    ASSERT_NE(slot, nullptr);
    std::snprintf(slot, 256, "%s", value);
  }
  // True when some request holds `bytes` in an argument the page or the answer gave (the last
  // two, the page id and the access key the browser stamps on, are left out).
  bool Sent(const std::string& bytes) const {
    for (const std::string& binary : Server().requests) {
      messaging::CommandList list;
      list.ReadBinary(binary.data(), static_cast<int>(binary.size()));
      for (int c = 0; c < list.count; ++c) {
        const messaging::Command& command = list.commands[c];
        for (int a = 0; a + 2 < command.argc; ++a) {
          if (std::string(command.args[a], command.arglens[a]).find(bytes) != std::string::npos)
            return true;
        }
      }
    }
    return false;
  }

  TempDir outside_;
  std::string outside_before_;
  ScopedEnv root_{"CASTELLAN_ROOT", (dir_ / "root").string()};
};

TEST_F(SideDoorsTest, LinksLeadingOutOfTheGameFolderAreRefusedByEveryCommand) {
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const std::string long_name(250, 'n');
  const Case cases[] = {
      {"upload through a link at the top",
       [&] {
         SetCookie("%GV_VE_UPLOAD", "gamelnk\\secret.txt");
         Answer("TW|LW_upload&25");
       }},
      {"upload of a file link in the cache",
       [&] {
         SetCookie("%GV_VE_UPLOAD", "Internet\\Cash\\secret.lnk");
         Answer("TW|LW_upload&25");
       }},
      {"compress a file through a link",
       [&] { Answer("TW|LW_compress&p1.pak&gamelnk/secret.txt&Internet/Cash/secret.lnk&25"); }},
      {"compress into a link", [&] { Answer("TW|LW_compress&lnk\\5Cp2.pak&data/a.txt&25"); }},
      {"download a chunk through a link",
       [&] { Answer("TW|LW_dfp&lnk\\5Cx&\\00\\00\\00\\00\\03\\00\\00\\00abc&25"); }},
      {"finish a download whose .ready leads out",
       [&] { Answer("TW|LW_dff&x&\\00\\00\\00\\00\\03\\00\\00\\00abc&25"); }},
      {"finish a download with an unusable long name",
       [&] {
         Answer(("TW|LW_dff&" + long_name + "&\\00\\00\\00\\00\\01\\00\\00\\00z&25").c_str());
       }},
      {"compose from links",
       [&] { Answer("TW|LW_compose&joined.txt&secret.lnk&lnk\\5Csecret.txt&25"); }},
      {"compose into a link", [&] { Answer("TW|LW_compose&lnk\\5Cw.txt&a.txt&25"); }},
      {"cache write through a link", [&] { Answer("TW|LW_cfile&written&lnk\\5Cc.txt&25"); }},
      {"delivered cache file through a link", [&] { Answer("TW|LW_xcfile&lnk\\5Cd.txt&0&xx&25"); }},
      {"page file through a link", [&] { Answer("TW|LW_file&Internet\\5CCash\\5Csecret.lnk&25"); }},
      {"attach a file link of the cache",
       [&] {
         SetVariable("%f", "Internet\\Cash\\secret.lnk");
         RunCommand(browser_, "TW|up&<@%f>");
       }},
      {"attach through a link at the top",
       [&] {
         SetVariable("%f", "gamelnk\\secret.txt");
         RunCommand(browser_, "TW|up&<@%f>");
       }},
      {"attach through a folder link of the cache",
       [&] {
         SetVariable("%f", "Internet\\Cash\\lnk\\secret.txt");
         RunCommand(browser_, "TW|up&<@%f>");
       }},
  };
  for (const Case& c : cases) {
    c.run();
    EXPECT_FALSE(Sent(kOutsideBytes)) << c.what;
    EXPECT_EQ(Source(browser_->CurrentPage()).find(kOutsideBytes), std::string::npos) << c.what;
    EXPECT_EQ(Uploads(), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(Listing(outside_.path()), outside_before_) << c.what;
    const std::string package = ReadBytes(Cache("Upload/p1.pak"));
    EXPECT_EQ(package.find(kOutsideBytes), std::string::npos) << c.what;
    EXPECT_FALSE(fs::exists(Cache("joined.txt")) &&
                 ReadBytes(Cache("joined.txt")).find(kOutsideBytes) != std::string::npos)
        << c.what;
  }
  // The same commands still work inside the game folder.
  SetCookie("%GV_VE_UPLOAD", "data\\a.txt");
  Answer("TW|LW_upload&25");
  EXPECT_EQ(Uploads(), std::vector<std::string>{"ftp.castellan.example guest pw  data\\a.txt"});
  SetVariable("%f", "Internet\\Cash\\a.txt");
  RunCommand(browser_, "TW|up&<@%f>");
  EXPECT_TRUE(Sent("cached"));
  Answer("TW|LW_compose&joined.txt&a.txt&a.txt&25");
  EXPECT_EQ(ReadBytes(Cache("joined.txt")), "cached");  // each source joined once
}

TEST_F(SideDoorsTest, APageAttachesOnlyCachedFilesAndFilesTheUserPicked) {
  WriteBytes(dir_ / "root" / "drive_c" / "Docs" / "picked.txt", "picked-bytes");
  WriteBytes(dir_ / "root" / "drive_c" / "Docs" / "other.txt", "other-bytes");
  WriteBytes(dir_ / "Internet" / "game.ini", "settings-bytes");
  RememberPickedFile("C:/Docs/picked.txt");
  const struct {
    const char* value;
    const char* bytes;
    bool sent;
  } cases[] = {
      {"Internet\\Cash\\a.txt", "cached", true},
      {"internet/cash/a.txt", "cached", true},
      {"C:/Docs/picked.txt", "picked-bytes", true},
      {"C:/Docs/other.txt", "other-bytes", false},      // named by the page, never picked
      {"C:\\Docs\\picked.txt", "picked-bytes", false},  // not the path the user picked
      {"Internet\\game.ini", "settings-bytes", false},  // the game's own files
      {"data\\a.txt", "inside", false},
  };
  for (const auto& c : cases) {
    Server().requests.clear();
    SetVariable("%f", c.value);
    RunCommand(browser_, "TW|up&<@%f>");
    EXPECT_EQ(Sent(c.bytes), c.sent) << c.value;
  }
  ForgetPickedFiles();
}

TEST_F(SideDoorsTest, APageCannotSendOrLogTheSecrets) {
  const std::string key_hex(64, 'c');
  WriteBytes(dir_ / "Internet" / "transfer.ini",
             "UploadHost ftp.castellan.example\nUploadLogin guest\nUploadPassword UploadPw-77\n"
             "UploadFolder update\nUploadHosts ftp.mirror.example\nUpdateKey " +
                 key_hex + "\n");
  WriteBytes(dir_ / "dolog.dat", "");
  messaging::GlobalLog().CheckSwitch();
  ASSERT_TRUE(messaging::GlobalLog().on());

  // The service sets the access key and the page's FTP account, as it may.
  Answer("TW|LW_key&KeyK3y99&25");
  Answer("TW|LW_gvar&%GV_VE_FTP_NAME&me:FtpPw-42@ftp.mirror.example/d/&25");
  SetCookie("%GV_VE_FTP_NAME", *platform::crypto::Protect("me:FtpPw-42@ftp.mirror.example/d/"));
  WriteBytes(Cache("notes.txt"), "UploadPw-77 copied by hand");

  // Everything a page can write to get them out.
  const char* page_commands[] = {
      "TW|leak&<%GV_VE_FTP_NAME>",
      "TW|LW_gvar&%f&Internet\\5Ctransfer.ini",
      "TW|leak&<@%f>",
      "TW|LW_gvar&%g&Internet\\5CCash\\5CCookies\\5C%GV_VE_FTP_NAME",
      "TW|leak&<@%g>",
      "TW|LW_compose&copy.txt&..\\5Ctransfer.ini",
      "TW|LW_gvar&%h&Internet\\5CCash\\5Ccopy.txt",
      "TW|leak&<@%h>",
      "TW|LW_gvar&%n&Internet\\5CCash\\5Cnotes.txt",
      "TW|leak&<@%n>",
      "TW|leak&me:FtpPw-42@ftp.mirror.example/d/",
      "TW|leak&KeyK3y99",
      // Packed, the settings could no longer be told apart in a request.
      "TW|LW_compress&s.pak&Internet/transfer.ini&Internet/Cash/notes.txt",
      "TW|LW_gvar&%p&Internet\\5CCash\\5CUpload\\5Cs.pak",
      "TW|leak&<@%p>",
  };
  for (const char* command : page_commands) RunCommand(browser_, command);
  // Nor is the settings file uploaded for a page, to an account the page names.
  SetCookie("%GV_VE_UPLOAD", "Internet\\transfer.ini");
  Answer("TW|LW_upload&25");
  EXPECT_EQ(Uploads(), std::vector<std::string>{});
  const std::string package = ReadBytes(Cache("Upload/s.pak"));
  unsigned char* unpacked = nullptr;
  int unpacked_size = 0;
  ASSERT_TRUE(DecompressData(&unpacked, &unpacked_size,
                             reinterpret_cast<const unsigned char*>(package.data()),
                             static_cast<int>(package.size())));
  const std::string packed(reinterpret_cast<char*>(unpacked), static_cast<size_t>(unpacked_size));
  _ExFree(unpacked);
  EXPECT_EQ(packed, "");  // both files hold a secret

  for (const char* secret : {"UploadPw-77", "FtpPw-42", "KeyK3y99", key_hex.c_str()})
    EXPECT_FALSE(Sent(secret)) << secret;
  const std::string log = ReadBytes(dir_ / "s.log");
  ASSERT_NE(log.find("leak"), std::string::npos) << log;
  for (const char* secret : {"UploadPw-77", "FtpPw-42", "KeyK3y99", key_hex.c_str()})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
  EXPECT_NE(log.find("me:***@ftp.mirror.example/d/"), std::string::npos) << log;
}

}  // namespace
}  // namespace sxpbrowser::testing
