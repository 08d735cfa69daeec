/*
 * Loads the upload library through the platform's own loader, calls its one function by pointer,
 * and compares the log it leaves with the expected bytes.
 */
#include <gtest/gtest.h>

#include "platform/dynlib.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace {

using UploadFunction = void (*)(const char*, const char*, const char*, const char*, const char*);

// Found by its decorated name from the program's folder, it records each call without the
// password.
TEST(UploadLibrary, RecordsWhatWouldBeSent) {
  platform::testing::TempDir dir;
  // Upload reads this variable on each call, so it must be set before the call below.
  platform::testing::ScopedEnv log("CASTELLAN_UPLOAD_LOG", (dir / "upload.log").string());
  platform::dynlib::SystemLoader loader(platform::process::OwnFolder());
  auto module = loader.Load("Upload.dll");
  ASSERT_TRUE(module) << module.error();
  // The cast is unchecked: UploadFunction must match the five string pointers encoded in the name.
  auto upload = reinterpret_cast<UploadFunction>(loader.Find(*module, "?Upload@@YAXPBD0000@Z"));
  ASSERT_NE(upload, nullptr);
  upload("ftp.example", "joe", "secret", "update", "Internet\\Cash\\rec.dat");
  EXPECT_EQ(platform::testing::ReadBytes(dir / "upload.log"),
            "ftp.example joe update Internet\\Cash\\rec.dat\n");
  loader.Free(*module);
}

}  // namespace
