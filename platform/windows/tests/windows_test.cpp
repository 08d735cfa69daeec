/*
 * Tests window registration and lookup through the record files they leave. Each test runs under
 * its own temporary root, so windows of other tests or programs cannot be found by accident.
 * Besides asking FindWindow, the tests count the files in the window folder, which shows whether a
 * record was removed or merely ignored. Windows of a second process come from OtherProcessWindow,
 * and stale records are written by hand.
 */
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing.h"
#include "platform/windows/tests/other_process_window.h"

namespace platform::windows {
namespace {

using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;
using platform::windows::testing::OtherProcessWindow;

class Windows : public ::testing::Test {
 protected:
  // Lists names without touching locks, so unlike FindWindow it leaves stale records in place. A
  // folder that cannot be listed counts as empty.
  std::vector<std::string> Records() {
    auto names = files::ListDirectory(WindowFolder());
    return names ? *names : std::vector<std::string>{};
  }

  // Must stay above root_env_, whose initialiser reads its path; members are also destroyed in
  // reverse, so the folder outlives the variable that names it.
  TempDir root_;
  ScopedEnv root_env_{"CASTELLAN_ROOT", root_.path().string()};
};

// No registration has created the window folder, so the lookup stops when it cannot open it and
// reports no window.
TEST_F(Windows, NoWindowsBeforeAnyWasOpened) {
  EXPECT_FALSE(FindWindow("Olm_KERNEL", "Tarnwell engine"));
}

TEST_F(Windows, ClassAndTitleMustBothMatchExactly) {
  auto window = WindowRegistration::Register("Olm_KERNEL", "Tarnwell engine");
  ASSERT_TRUE(window.ok()) << window.error();
  // An flock belongs to the open file and not to the process. The lookup opens the record anew and
  // so meets the lock even though this same process holds it.
  EXPECT_TRUE(FindWindow("Olm_KERNEL", "Tarnwell engine"));
  struct Case {
    const char* class_name;
    const char* title;
  };
  // The near misses cover a different class or title, a change of case, a trailing space, a mere
  // prefix and an empty title, so a loose comparison fails at least one of them.
  for (Case c : {Case{"Olm_KERNEL", "Other title"}, Case{"Other", "Tarnwell engine"},
                 Case{"olm_kernel", "Tarnwell engine"}, Case{"Olm_KERNEL", "tarnwell engine"},
                 Case{"Olm_KERNEL", "Tarnwell engine "}, Case{"Olm_KERNEL", "Tarnwell"},
                 Case{"Olm_KERNEL", ""}}) {
    EXPECT_FALSE(FindWindow(c.class_name, c.title)) << c.class_name << " / " << c.title;
  }
}

TEST_F(Windows, ClosingRemovesTheWindowAndItsRecord) {
  {
    // Declared in an inner scope so that the destructor, not a call to Close, ends the window.
    auto window = WindowRegistration::Register("Olm_KERNEL", "Tarnwell engine");
    ASSERT_TRUE(window.ok()) << window.error();
    EXPECT_EQ(Records().size(), 1u);
  }
  EXPECT_FALSE(FindWindow("Olm_KERNEL", "Tarnwell engine"));
  EXPECT_TRUE(Records().empty());
}

TEST_F(Windows, EachOfTwoEqualWindowsKeepsItFindable) {
  auto first = WindowRegistration::Register("C", "T");
  auto second = WindowRegistration::Register("C", "T");
  ASSERT_TRUE(first.ok() && second.ok());
  // Equal windows still have separate record files, named by pid and random tag, so this removes
  // only the first one's.
  first->Close();
  EXPECT_TRUE(FindWindow("C", "T"));
  // A moved-from registration owns nothing; the window lives on in its new owner.
  WindowRegistration moved = std::move(*second);
  // Does nothing, because the move left its descriptor at -1; were the path unlinked here, the
  // next lookup would fail.
  second->Close();
  EXPECT_TRUE(FindWindow("C", "T"));
  moved.Close();
  EXPECT_FALSE(FindWindow("C", "T"));
}

TEST_F(Windows, TitlesMayHoldAnyTextButNul) {
  // The lone byte E4 is not valid UTF-8; texts are stored and compared as raw bytes, so it needs
  // no special care.
  auto window = WindowRegistration::Register("C", "line one\nline two \xE4");
  ASSERT_TRUE(window.ok()) << window.error();
  EXPECT_TRUE(FindWindow("C", "line one\nline two \xE4"));
  auto empty_title = WindowRegistration::Register("C", "");
  ASSERT_TRUE(empty_title.ok());
  EXPECT_TRUE(FindWindow("C", ""));
  EXPECT_FALSE(WindowRegistration::Register("", "T").ok());
  // The explicit length keeps the NUL in the view. A plain literal would end at it, and the valid
  // class "C" would be registered instead.
  EXPECT_FALSE(WindowRegistration::Register(std::string_view("C\0D", 3), "T").ok());
  EXPECT_FALSE(WindowRegistration::Register("C", std::string_view("T\0", 2)).ok());
}

TEST_F(Windows, AnotherProcessesWindowIsFoundUntilItIsKilled) {
  auto other = OtherProcessWindow::Open("Olm_KERNEL", "Tarnwell engine");
  ASSERT_TRUE(other.ok()) << other.error();
  EXPECT_TRUE(FindWindow("Olm_KERNEL", "Tarnwell engine"));
  EXPECT_FALSE(FindWindow("Olm_KERNEL", "Other title"));
  // A killed process never closes its window; its record stays until a lookup finds it unowned.
  other->Kill();
  // Has to come before the lookup below, which removes the record.
  EXPECT_EQ(Records().size(), 1u);
  EXPECT_FALSE(FindWindow("Olm_KERNEL", "Tarnwell engine"));
  EXPECT_TRUE(Records().empty());
}

TEST_F(Windows, UnownedOrUnreadableRecordsDoNotCount) {
  // A record with the right content whose owner is gone, and a record cut short.
  WriteBytes(WindowFolder() / "1-0.window", std::string("C\0T\0"
                                                        "1",
                                                        5));
  WriteBytes(WindowFolder() / "2-0.window", std::string("C\0T", 3));
  WriteBytes(WindowFolder() / "notes.txt", "not a record");
  // Nobody holds a lock on the two .window files, so the lookup removes both before reading their
  // content. The text file lacks the suffix and is never opened.
  EXPECT_FALSE(FindWindow("C", "T"));
  EXPECT_EQ(Records(), std::vector<std::string>{"notes.txt"});
}

TEST_F(Windows, WindowsUnderAnotherRootAreNotSeen) {
  auto window = WindowRegistration::Register("C", "T");
  ASSERT_TRUE(window.ok());
  TempDir other_root;
  // Lookups work out the folder anew and now search the second root, while `window` keeps the path
  // it was registered with and still removes its own record when it closes.
  ScopedEnv other_env("CASTELLAN_ROOT", other_root.path().string());
  EXPECT_FALSE(FindWindow("C", "T"));
}

}  // namespace
}  // namespace platform::windows
