// Downloads, record uploads, FTP uploads and update packages on the library's real command
// path: requests reach the in-process server, answers come from it.
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/engine.h"
#include "host/heap.h"
#include "messaging/command_list.h"
#include "outside/parlei/parlei.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/testing.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/commands/tests/commands_fixture.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/transfers/downloads.h"
#include "sxpbrowser/transfers/ftp_upload.h"
#include "sxpbrowser/transfers/record_upload.h"
#include "sxpbrowser/transfers/tests/upload_recorder.h"
#include "sxpbrowser/transfers/update_package.h"
#include "sxpbrowser/transfers/upload_account.h"

namespace sxpbrowser::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::WriteBytes;

// One request as the server got it: its command and arguments.
struct Request {
  std::string name;
  // Each argument keeps its full byte length, so text arguments still carry their closing NUL.
  std::vector<std::string> args;
};

// Reads only the first command of a binary request and gives back an empty Request when the list
// holds none. Arguments are copied by arglens, not as C strings, because chunks hold NUL bytes;
// that is why the tests compare with counted strings such as ("0\0", 2).
Request Decoded(const std::string& binary) {
  messaging::CommandList list;
  list.ReadBinary(binary.data(), static_cast<int>(binary.size()));
  Request request;
  if (list.count == 0) return request;
  request.name = list.commands[0].name;
  for (int i = 0; i < list.commands[0].argc; ++i) {
    request.args.emplace_back(list.commands[0].args[i], list.commands[0].arglens[i]);
  }
  return request;
}

// Turns every byte into a backslash and two uppercase hex digits, so "hi" becomes \68\69. Escaping
// all of them keeps NUL, "&" and "|" in file data from being read as part of the answer's own
// syntax.
std::string Escaped(std::string_view bytes) {
  std::string text;
  char escape[4];
  // The loop variable has to be unsigned: a negative char would widen to eight hex digits and be
  // cut to fit the four-byte buffer.
  for (unsigned char b : bytes) {
    std::snprintf(escape, sizeof escape, "\\%02X", b);
    text += escape;
  }
  return text;
}

// Builds a download or record block: offset, then data size, both as four little-endian bytes,
// then the data. Chunk(6, "world") starts with 06 00 00 00 05 00 00 00.
std::string Chunk(std::uint32_t offset, std::string_view data) {
  std::string block;
  for (std::uint32_t v : {offset, static_cast<std::uint32_t>(data.size())}) {
    for (int i = 0; i < 4; ++i) block += static_cast<char>(v >> (8 * i));
  }
  return block + std::string(data);
}

// Gives each test the Internet folders the transfers write to and an open page, then drives
// commands through Answer and reads what the server received.
class TransfersTest : public CommandsTest {
 protected:
  TransfersTest() {
    fs::create_directories(dir_ / "Internet" / "dnl");
    fs::create_directories(dir_ / "Internet" / "Cash" / "Cookies");
    fs::create_directories(dir_ / "Internet" / "Cash" / "Upload");
    OpenPage();
  }
  // The download table is global, so entries a test leaves unfinished would otherwise be seen by
  // the next test.
  ~TransfersTest() override { ClearDownloads(); }

  fs::path Dnl(const char* name) const { return dir_ / "Internet" / "dnl" / name; }
  // Decodes the requests received from index "from" on. Take Server().requests.size() before the
  // step under test, so that earlier requests, such as those of opening the page, are not counted.
  std::vector<Request> Requests(std::size_t from) const {
    std::vector<Request> found;
    for (std::size_t i = from; i < Server().requests.size(); ++i) {
      found.push_back(Decoded(Server().requests[i]));
    }
    return found;
  }
  // The call takes writable char pointers, so the literals are copied into local strings first.
  // They last only until Start returns.
  void Start(const char* local) {
    std::string name = "maps/big.bin", server = "TW", local_name = local;
    StartDownloadInternetFile(name.data(), server.data(), local_name.data());
  }

  // Time is set by the test: the retry check moves it with Advance instead of waiting.
  platform::clock::FakeTicks ticks_{50000};
  ScopedEnv root_{"CASTELLAN_ROOT", (dir_ / "root").string()};
};

TEST_F(TransfersTest, DownloadAsksOnceAndResumesFromTheOpenFile) {
  const auto before = Server().requests.size();
  Start("big");
  // The second start of the same local name finds the download already in the table and sends
  // nothing.
  Start("big");
  auto requests = Requests(before);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].name, "dnfile");
  ASSERT_GE(requests[0].args.size(), 4u);
  EXPECT_EQ(requests[0].args[0], std::string("maps/big.bin\0", 13));
  EXPECT_EQ(requests[0].args[1], std::string("big\0", 4));
  // The third argument is the offset to continue from, 0 for a new file; the fourth is the largest
  // piece wanted, 8192 on the first request.
  EXPECT_EQ(requests[0].args[2], std::string("0\0", 2));
  EXPECT_EQ(requests[0].args[3], std::string("8192\0", 5));

  // The size of an existing .open file is the resume point: 5000 bytes on disk make the request
  // ask from offset 5000.
  WriteBytes(Dnl("part.open"), std::string(5000, 'x'));
  Start("part");
  EXPECT_EQ(Requests(before).back().args[2], std::string("5000\0", 5));
  // A .ready file means the download is complete, so there is neither a request nor a table entry.
  // The totals below stay at two, for "big" and "part".
  WriteBytes(Dnl("done.ready"), "x");
  Start("done");
  EXPECT_EQ(Requests(before).size(), 2u);
  EXPECT_EQ(downloadCount, 2);
}

TEST_F(TransfersTest, ChunksContinueTheFileAndTheLastOneMakesItReady) {
  Start("big");
  // LW_dfp carries a chunk with more to follow. Offset 0 matches the still empty file, so six
  // bytes are written and the next chunk must start at 6.
  Answer(("TW|LW_dfp&big&" + Escaped(Chunk(0, "hello ")) + "&25").c_str());
  Answer(("TW|LW_dfp&big&" + Escaped(Chunk(0, "again")) + "&25").c_str());  // wrong offset
  // The name decodes to "..\big", which would leave the dnl folder. It writes neither there nor to
  // the real big.open.
  Answer(("TW|LW_dfp&..\\5Cbig&" + Escaped(Chunk(0, "evil")) + "&25").c_str());
  EXPECT_EQ(ReadBytes(Dnl("big.open")), "hello ");
  EXPECT_FALSE(fs::exists(dir_ / "Internet" / "big.open"));
  ASSERT_EQ(downloadCount, 1);
  EXPECT_EQ(downloads[0].received, 6u);
  EXPECT_TRUE(downloads[0].flags & Receiving);

  // Asked again only after 16 seconds without a chunk, for the rest, in bigger pieces.
  const auto before = Server().requests.size();
  // 10 seconds of silence is below the 16 second limit; the 7 added next make 17 and trigger the
  // retry.
  ticks_.Advance(10000);
  ProcessDownloadInternetFiles();
  EXPECT_EQ(Server().requests.size(), before);
  ticks_.Advance(7000);
  ProcessDownloadInternetFiles();
  const auto again = Requests(before);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].args[2], std::string("6\0", 2));
  EXPECT_EQ(again[0].args[3], std::string("16384\0", 6));

  // An older ready file is put in place to show that finishing replaces it instead of failing or
  // appending to it.
  WriteBytes(Dnl("big.ready"), "old");
  // LW_dff carries the last chunk. Its offset 6 follows "hello ", so the data is added, big.open
  // becomes big.ready and the entry leaves the table.
  Answer(("TW|LW_dff&big&" + Escaped(Chunk(6, "world")) + "&25").c_str());
  EXPECT_EQ(ReadBytes(Dnl("big.ready")), "hello world");
  EXPECT_FALSE(fs::exists(Dnl("big.open")));
  EXPECT_EQ(downloadCount, 0);
  const auto after = Server().requests.size();
  Start("big");  // the file is there now
  EXPECT_EQ(Server().requests.size(), after);
}

// Chunks of a download nobody started, and chunks bigger than any the browser asks for, write
// nothing: an answer that re-arms itself cannot grow a file without end.
TEST_F(TransfersTest, OnlyChunksOfAStartedDownloadAreWritten) {
  // Both kinds of chunk are tried, since the last-chunk command could create a ready file by
  // itself.
  Answer(("TW|LW_dfp&stray&" + Escaped(Chunk(0, "unasked")) + "&25").c_str());
  Answer(("TW|LW_dff&stray&" + Escaped(Chunk(0, "unasked")) + "&25").c_str());
  EXPECT_FALSE(fs::exists(Dnl("stray.open")));
  EXPECT_FALSE(fs::exists(Dnl("stray.ready")));

  Start("big");
  // 16384 is the largest piece a request asks for, so one byte more is refused whole and not even
  // an empty file appears. Exactly 16384 is accepted, although the first request asked for only
  // 8192.
  Answer(("TW|LW_dfp&big&" + Escaped(Chunk(0, std::string(16385, 'x'))) + "&25").c_str());
  EXPECT_FALSE(fs::exists(Dnl("big.open")));
  Answer(("TW|LW_dfp&big&" + Escaped(Chunk(0, std::string(16384, 'x'))) + "&25").c_str());
  EXPECT_EQ(fs::file_size(Dnl("big.open")), 16384u);
}

// What the browser writes for pages under Internet\ stays within its quota: a write past it is
// refused whole and leaves the file it would have replaced; room that is freed is used again.
TEST_F(TransfersTest, PageWritesStayWithinTheDiskQuota) {
  ScopedEnv quota{"CASTELLAN_PAGE_DISK_MB", "1"};
  const std::string half(512 * 1024, 'h');
  Answer(("TW|LW_cfile&" + Escaped(half) + "&one&25").c_str());
  EXPECT_EQ(fs::file_size(Cache("one")), half.size());
  // One answer carries two data and name pairs. "two" needs 1 MiB on top of the 512 KiB already
  // used and is refused, yet the pair after it is still handled and shrinks "one" to three bytes.
  Answer(("TW|LW_cfile&" + Escaped(half + half) + "&two&" + Escaped("old") + "&one&25").c_str());
  EXPECT_FALSE(fs::exists(Cache("two")));
  EXPECT_EQ(ReadBytes(Cache("one")), "old");  // replacing a file counts only what it adds

  Start("big");
  // Offers 128 chunks of 16 KiB, 2 MiB in all, which is twice the quota.
  for (std::uint32_t offset = 0; offset < 2u << 20; offset += 16384) {
    Answer(("TW|LW_dfp&big&" + Escaped(Chunk(offset, std::string(16384, 'd'))) + "&25").c_str());
  }
  // The upper bound shows that chunks count against the quota too. The lower one shows that the
  // room freed by "one" came back: with 512 KiB still charged, the file could not reach 900 KiB.
  EXPECT_LE(fs::file_size(Dnl("big.open")), 1u << 20);
  EXPECT_GT(fs::file_size(Dnl("big.open")), 900u * 1024);
}

// Files and folders count by the blocks they take, so answers of many empty files or of many
// folders fill the quota as well: their number stays bounded by it, the oldest giving way to the
// newest with the folders they leave empty.
TEST_F(TransfersTest, EmptyFilesAndFoldersCountAgainstTheDiskQuota) {
  ScopedEnv quota{"CASTELLAN_PAGE_DISK_MB", "1"};
  constexpr int kBlocks = 256;      // 1 MiB of 4 KiB blocks
  constexpr int kFixedFolders = 3;  // Cash, Cash\Cookies and dnl take no room of the quota
  // Counts files and folders at every depth, because both use up blocks.
  auto entries = [&] {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "Internet")) {
      (void)entry;
      ++count;
    }
    return count;
  };
  // Each answer makes two folders and one empty file. That is 768 entries for 256 blocks, so the
  // oldest have to go, and f0 is removed as a folder once its contents are gone.
  for (int i = 0; i < kBlocks; ++i) {
    Answer(("TW|LW_xcfile&f" + std::to_string(i) + "/g/x&0&&25").c_str());
  }
  EXPECT_FALSE(fs::exists(Cache("f0")));
  EXPECT_TRUE(fs::exists(Cache(("f" + std::to_string(kBlocks - 1)).c_str()) / "g" / "x"));
  EXPECT_LE(entries(), kBlocks + kFixedFolders);

  // The same limit within a single command: 256 empty files arrive as pairs of data and name, so
  // room must also be made while one answer is being handled. The list is built directly and
  // passed to ProcessAnswerCommands.
  messaging::CommandList files;
  files.AddCommand("LW_cfile");
  for (int i = 0; i < kBlocks; ++i) {
    const std::string name = "empty" + std::to_string(i);
    files.AddArgument("", 0);
    // The length includes the closing NUL, as text arguments have it elsewhere.
    files.AddArgument(name.c_str(), static_cast<int>(name.size()) + 1);
  }
  files.AddArgument("25", 3);
  ProcessAnswerCommands(files);
  EXPECT_FALSE(fs::exists(Cache("empty0")));
  EXPECT_TRUE(fs::exists(Cache(("empty" + std::to_string(kBlocks - 1)).c_str())));
  EXPECT_LE(entries(), kBlocks + kFixedFolders);
}

// Delivered files land on the file their name matches whatever its case, whether we or another
// program made it, and however many new names came before in the same folder.
TEST_F(TransfersTest, DeliveredNamesMatchTheCacheWhoeverChangedIt) {
  // 200 new names in one command make the later lookups search a folder that was filled within a
  // single answer.
  messaging::CommandList files;
  files.AddCommand("LW_cfile");
  for (int i = 0; i < 200; ++i) {
    const std::string name = "File" + std::to_string(i) + ".txt";
    files.AddArgument("first", 5);
    files.AddArgument(name.c_str(), static_cast<int>(name.size()) + 1);
  }
  files.AddArgument("25", 3);
  ProcessAnswerCommands(files);
  // Another program's changes since.
  WriteBytes(Cache("Theirs.TXT"), "theirs");
  // With File3.txt gone there is no spelling left to match, so the delivery below creates the file
  // under the name it was sent with, file3.TXT.
  fs::remove(Cache("File3.txt"));
  Answer("TW|LW_cfile&again&FILE1.TXT&again&theirs.txt&again&file3.TXT&25");
  Answer("TW|LW_xcfile&SUB/new.txt&0&deep&25");
  // Folder names match whatever their case as well: the second path lands on SUB/new.txt and
  // replaces "deep" with "deeper".
  Answer("TW|LW_xcfile&sub/NEW.TXT&0&deeper&25");
  EXPECT_EQ(ReadBytes(Cache("File1.txt")), "again");
  EXPECT_EQ(ReadBytes(Cache("File2.txt")), "first");
  EXPECT_EQ(ReadBytes(Cache("Theirs.TXT")), "again");
  EXPECT_EQ(ReadBytes(Cache("file3.TXT")), "again");
  EXPECT_EQ(ReadBytes(Cache("SUB") / "new.txt"), "deeper");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "Internet" / "Cash"))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names.size(), 200u + 4);  // file3.TXT for File3.txt; Cookies, Upload, Theirs.TXT, SUB
  // A second spelling beside the first would mean that a delivery had missed the existing entry.
  EXPECT_EQ(names.count("FILE1.TXT") + names.count("theirs.txt") + names.count("sub"), 0u);
}

TEST_F(TransfersTest, RecordGoesUpInChunksAfterItIsNamed) {
  parlei::ClearCalls();
  std::string data(350, 'r');
  const auto before = Server().requests.size();
  // Until the server has named the record there is nothing to file the data under, so the buffer
  // is not sent.
  SendRecBuffer(reinterpret_cast<unsigned char*>(data.data()), 100, false);
  EXPECT_EQ(Server().requests.size(), before);

  // The first character of the argument is the mode and the rest is the name, so "Rgame7" names
  // the record "game7".
  Answer("TW|LW_uprec&Rgame7&25");
  EXPECT_STREQ(recordUploadName, "game7");
  const auto named = Server().requests.size();
  // Each call passes only the new bytes; the offset is the running total of the sizes before it:
  // 0, then 100, then 100 + 200 = 300.
  SendRecBuffer(reinterpret_cast<unsigned char*>(data.data()), 100, false);
  SendRecBuffer(reinterpret_cast<unsigned char*>(data.data()), 200, false);
  SendRecBuffer(reinterpret_cast<unsigned char*>(data.data()), 50, true);
  const auto chunks = Requests(named);
  ASSERT_EQ(chunks.size(), 3u);
  const std::uint32_t offsets[] = {0, 100, 300};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(chunks[i].name, "upfile");
    ASSERT_EQ(chunks[i].args.size(), 5u);  // name, final flag, chunk, then page id and key
    EXPECT_EQ(chunks[i].args[0], std::string("game7\0", 6));
    EXPECT_EQ(chunks[i].args[1], std::string(i == 2 ? "1\0" : "0\0", 2));
    // Compares only the first four bytes of the block, which hold the offset.
    EXPECT_EQ(chunks[i].args[2].substr(0, 4), Chunk(offsets[i], "").substr(0, 4));
  }
  // The final chunk clears name and offset, so a later record starts at 0 and waits for a new
  // name.
  EXPECT_STREQ(recordUploadName, "");
  EXPECT_EQ(recordUploadOffset, 0u);

  // Mode "0" names the game and takes it back; any other mode only names it.
  Answer("TW|LW_uprec&0game8&25");
  Answer("TW|LW_uprec&Xgame9&25");
  EXPECT_STREQ(recordUploadName, "");
  EXPECT_EQ(parlei::Calls(), (std::vector<std::string>{"SetGameID game7", "SetGameID game8",
                                                       "SetGameID ", "SetGameID game9"}));
}

TEST(UploadAccount, FieldsOfThePageAccountText) {
  struct Case {
    std::string text;
    UploadAccount expected;
    bool well_formed;
  } cases[] = {
      {"joe:secret@ftp.example/incoming/", {"ftp.example", "joe", "secret", "incoming"}, true},
      {"joe:secret@ftp.example\\a\\b", {"ftp.example", "joe", "secret", "a\\b"}, true},
      {std::string("joe:s@h\0:x@y", 13), {"h", "joe", "s", ""}, true},  // ends at its NUL
      {"joe:@ftp.example", {"ftp.example", "joe", "", ""}, true},
      {"joe:secret", {"", "joe", "secret", ""}, false},
      {"joe", {"", "joe", "", ""}, false},
      {"joe:se\x80t@host/x", {"", "joe", "se", ""}, false},
      // A second mark of any kind makes another reading possible.
      {"a:x@h/:***@", {"h", "a", "x", ":***@"}, false},
      {"a:x:y@h/f", {"h", "a", "x:y", "f"}, false},
      {"a:x@h/f@g", {"h", "a", "x", "f@g"}, false},
      {"a:x@h:21/f", {"h:21", "a", "x", "f"}, false},
      {":x@h/f", {"h", "", "x", "f"}, false},
      {"a:x@/f", {"", "a", "x", "f"}, false},
      {"a:x@h/f\tg", {"h", "a", "x", "f\tg"}, false},
  };
  for (const auto& c : cases) {
    // The fields are compared for refused texts too: "joe:secret" has no "@", so its host stays
    // empty, yet login and password are still split.
    const UploadAccount got = AccountFields(c.text);
    EXPECT_EQ(got.host, c.expected.host) << c.text;
    EXPECT_EQ(got.login, c.expected.login) << c.text;
    EXPECT_EQ(got.password, c.expected.password) << c.text;
    EXPECT_EQ(got.folder, c.expected.folder) << c.text;
    const std::optional<UploadAccount> strict = ParseUploadAccount(c.text);
    EXPECT_EQ(strict.has_value(), c.well_formed) << c.text;
    if (strict) {
      EXPECT_EQ(strict->password, c.expected.password) << c.text;
    }
  }
}

// ShownAccount hides the password behind "***" and StoredAccount puts the stored one back. It does
// so only if the mask is the entire password and the host equals the stored host, ignoring case;
// login and folder may change freely.
TEST(UploadAccount, TheMaskStandsForTheStoredPasswordOnlyAsTheWholePasswordOnItsHost) {
  const std::string stored = "me:Pw-77zq@ftp.castellan.example/d";
  EXPECT_EQ(ShownAccount(stored), "me:***@ftp.castellan.example/d");
  // This text has a second ":" and "@", so it is not clear where the password ends. The whole text
  // is masked, not just one part.
  EXPECT_EQ(ShownAccount("a:x@h/:pw@"), "***");  // no other reading of it is shown
  EXPECT_EQ(ShownAccount(""), "");
  const struct {
    const char* shown;
    const char* kept;
  } cases[] = {
      {"me:***@ftp.castellan.example/d", "me:Pw-77zq@ftp.castellan.example/d"},
      {"you:***@FTP.castellan.example/other/", "you:Pw-77zq@FTP.castellan.example/other/"},
      {"me:***@ftp.castellan.example", "me:Pw-77zq@ftp.castellan.example"},
      // Anything else is kept as the page wrote it: the mask moves nowhere.
      {"a:x@ftp.castellan.example/:***@", "a:x@ftp.castellan.example/:***@"},
      {"me:***@attacker.example/d", "me:***@attacker.example/d"},
      {"me:x***@ftp.castellan.example/d", "me:x***@ftp.castellan.example/d"},
      {"me:***:@ftp.castellan.example/d", "me:***:@ftp.castellan.example/d"},
      {"me:new@ftp.castellan.example/d", "me:new@ftp.castellan.example/d"},
  };
  for (const auto& c : cases) EXPECT_EQ(StoredAccount(c.shown, stored), c.kept) << c.shown;
  // A stored text that does not parse offers no host to compare and no password to restore, so the
  // page's text is kept.
  EXPECT_EQ(StoredAccount("me:***@h/d", "broken"), "me:***@h/d");
}

TEST_F(TransfersTest, UploadGoesOnlyToAllowedHostsFromTheCache) {
  WriteBytes(dir_ / "Internet" / "transfer.ini",
             "UploadHost ftp.castellan.example\nUploadLogin guest\nUploadPassword pw\n"
             "UploadFolder update\nUploadHosts ftp.mirror.example\n");
  const fs::path cookies = dir_ / "Internet" / "Cash" / "Cookies";
  // The account cookie holds protected text, so a plain string written there would not stand for
  // an account.
  const auto set_account = [&](const std::string& text) {
    WriteBytes(cookies / "%GV_VE_FTP_NAME", *platform::crypto::Protect(text));
  };
  // The recorder's list is static and outlives a test, so it is emptied first.
  Uploads().clear();
  g_Upload = nullptr;
  WriteBytes(dir_ / "Internet" / "Cash" / "rec.dat", "record");
  // The 26 bytes are a 21 character path, a NUL and four more characters. The recorded calls show
  // that the path ends at the NUL.
  WriteBytes(cookies / "%GV_VE_UPLOAD", std::string("Internet\\Cash\\rec.dat\0junk", 26));
  Answer("TW|LW_upload&25");  // no upload library: nothing
  g_Upload = RecordUpload;
  // No account cookie exists yet, so host, login, password and folder come from transfer.ini.
  Answer("TW|LW_upload&25");
  // This host is not the default one but is listed under UploadHosts, so the page's own login and
  // folder are used.
  set_account("me:pw2@ftp.mirror.example/mine/");
  Answer("TW|LW_upload&25");
  set_account("me:pw2@attacker.example/x");
  Answer("TW|LW_upload&25");
  WriteBytes(cookies / "%GV_VE_UPLOAD", "..\\..\\etc\\passwd");
  Answer("TW|LW_upload&25");
  // g_Upload is global; leaving it set would let other tests reach the recorder.
  g_Upload = nullptr;
  // Of the five answers exactly two lead to an upload.
  EXPECT_EQ(Uploads(), (std::vector<std::string>{
                           "ftp.castellan.example guest pw update Internet\\Cash\\rec.dat",
                           "ftp.mirror.example me pw2 mine Internet\\Cash\\rec.dat"}));
}

// Update packages: packed by LW_compress, unpacked by LW_decompress only with the publisher's
// signature; the game ends either way.
class PackageTest : public TransfersTest {
 protected:
  // Makes a fresh key pair for each test. The public half goes into transfer.ini as hex, where the
  // browser looks for the publisher's key, and the secret half stays here for Sign.
  PackageTest() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(public_key_, secret_key_);
    std::string hex;
    char digits[3];
    for (unsigned char b : public_key_) {
      std::snprintf(digits, sizeof digits, "%02x", b);
      hex += digits;
    }
    WriteBytes(dir_ / "Internet" / "transfer.ini", "UpdateKey " + hex + "\n");
    // Leading NUL bytes show that file contents are carried by length and not as text.
    WriteBytes(dir_ / "Internet" / "Cash" / "data" / "a.txt", std::string("\0\0lead", 6));
    WriteBytes(dir_ / "players.txt", "Ann\nBo\n");
    WriteBytes(dir_ / "Save" / "game1.sav", std::string("sav\0e", 5));
    // The updater is a shell script that writes started.txt into its own folder, which tells the
    // test both that it ran and where it ran from.
    WriteBytes(dir_ / "Internet" / "Cash" / "data" / "Vozizer.exe",
               "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n");
  }
  fs::path Package(const char* name) const { return dir_ / "Internet" / "Cash" / "Upload" / name; }
  // Signs the package file's exact bytes and stores the signature beside it as "<name>.sig". Call
  // it after LW_compress has written the package; later changes to the file make the signature
  // invalid.
  void Sign(const char* name) {
    const std::string bytes = ReadBytes(Package(name));
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size(), secret_key_);
    WriteBytes(Package((std::string(name) + ".sig").c_str()),
               std::string(reinterpret_cast<char*>(signature), sizeof signature));
  }
  // The updater runs as a process of its own and may finish after the game has ended, so its mark
  // is awaited for up to 200 * 10 ms = 2 seconds.
  bool Started() const {
    for (int i = 0; i < 200 && !fs::exists(dir_ / "Upload" / "started.txt"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(dir_ / "Upload" / "started.txt");
  }

  unsigned char public_key_[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key_[crypto_sign_SECRETKEYBYTES];
};

TEST_F(PackageTest, SignedPackageIsUnpackedAndStartsTheUpdater) {
  // "\5C" is the text form's escape of a backslash.
  Answer(
      "TW|LW_compress&up.pak&Internet/Cash/data/a.txt&Internet\\5CCash\\5Cdata\\5CVozizer.exe&"
      "../outside.txt&Internet/Cash/data/none&players.txt&Save/game1.sav&25");
  // The list also names a file that does not exist, and the package is still made from the rest.
  ASSERT_TRUE(fs::exists(Package("up.pak")));
  EXPECT_FALSE(fs::exists(Package("temp")));
  Sign("up.pak");
  // LW_decompress ends the process, so it runs in a child of the test. Only what the child leaves
  // on disk can be checked afterwards.
  EXPECT_EXIT(Answer("TW|LW_decompress&up.pak&25"), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadBytes(dir_ / "Upload" / "a.txt"), std::string("\0\0lead", 6));
  // Beside each unpacked file a .path file keeps the full path it was packed under, with its NUL:
  // 24 characters + 1 = 25 bytes.
  EXPECT_EQ(ReadBytes(dir_ / "Upload" / "a.txt.path"),
            std::string("Internet/Cash/data/a.txt\0", 25));
  // The game's own files are the page's to pack as well.
  EXPECT_EQ(ReadBytes(dir_ / "Upload" / "players.txt"), "Ann\nBo\n");
  EXPECT_EQ(ReadBytes(dir_ / "Upload" / "game1.sav"), std::string("sav\0e", 5));
  EXPECT_EQ(ReadBytes(dir_ / "Upload" / "game1.sav.path"), std::string("Save/game1.sav\0", 15));
  EXPECT_FALSE(fs::exists(dir_ / "Upload" / "Vozizer.exe.path"));
  // A package is used up once it has been unpacked.
  EXPECT_FALSE(fs::exists(Package("up.pak")));
  EXPECT_TRUE(Started());
}

TEST_F(PackageTest, UnsignedOrMissingPackagesEndTheGameAndChangeNothing) {
  Answer("TW|LW_compress&up.pak&Internet/Cash/data/a.txt&Internet/Cash/data/Vozizer.exe&25");
  Sign("up.pak");
  std::string changed = ReadBytes(Package("up.pak"));
  // Flips one bit of the last byte after signing, so the size is unchanged and only the signature
  // check can tell the difference.
  changed.back() ^= 1;
  WriteBytes(Package("up.pak"), changed);
  EXPECT_EXIT(Answer("TW|LW_decompress&up.pak&25"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(Answer("TW|LW_decompress&none.pak&25"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(Answer("TW|LW_decompress&..\\5Cup.pak&25"), ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(dir_ / "Upload"));
  EXPECT_TRUE(fs::exists(Package("up.pak")));
  EXPECT_FALSE(fs::exists(dir_ / "Upload" / "started.txt"));  // nothing was started
}

// The unpacking step itself, as LW_decompress runs it once the signature holds: every entry
// lands in "Upload\" by its last name part, whatever path it names; bytes that do not unpack
// write nothing.
TEST_F(PackageTest, UnpackingWritesEachEntryInsideTheUpdateFolderOnly) {
  std::string entries;
  for (const char* name :
       {"..\\..\\up.txt", "C:\\Windows\\win.txt", "/etc/etc.txt", "a/../dot.txt"}) {
    // An entry is a 128 byte header, "<path> <size>" padded with NULs, followed by that many bytes
    // of data; here the size 2 matches "ok".
    std::string header = std::string(name) + " 2";
    header.resize(128, '\0');
    entries += header + "ok";
  }
  unsigned char* packed = nullptr;
  int packed_size = 0;
  ASSERT_TRUE(CompressData(&packed, &packed_size,
                           reinterpret_cast<const unsigned char*>(entries.data()),
                           static_cast<int>(entries.size())));
  const std::string package(reinterpret_cast<char*>(packed), static_cast<std::size_t>(packed_size));
  // CompressData allocates the buffer and the caller frees it, so the bytes are copied into a
  // string first.
  _ExFree(packed);

  // Lists the names directly in the test folder; comparing before and after shows whether an entry
  // landed beside "Upload" instead of in it.
  auto top = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      names.insert(entry.path().filename());
    return names;
  };
  EXPECT_FALSE(UnpackUpdatePackage("not a package"));
  EXPECT_FALSE(fs::exists(dir_ / "Upload"));
  std::set<std::string> expected = top();
  expected.insert("Upload");
  ASSERT_TRUE(UnpackUpdatePackage(package));
  for (const char* name : {"up.txt", "win.txt", "etc.txt", "dot.txt"}) {
    EXPECT_EQ(ReadBytes(dir_ / "Upload" / name), "ok") << name;
  }
  // The path is kept as data exactly as the package named it, while the file itself is placed by
  // its last part alone.
  EXPECT_EQ(ReadBytes(dir_ / "Upload" / "up.txt.path"), std::string("..\\..\\up.txt\0", 13));
  EXPECT_EQ(top(), expected);
}

}  // namespace
}  // namespace sxpbrowser::testing
