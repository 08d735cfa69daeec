// register.exe driven by a scripted event file, clicking by pixels from the region screen to the
// printed registration.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "register/tests/wizard_config.h"

namespace register_wizard {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadBytes;
using platform::testing::ScopedEnv;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

TEST(RegisterProgram, ScriptedRoadPrintsTheRegistration) {
  TempDir root;
  ScopedEnv root_env("CASTELLAN_ROOT", root.path().string());
  ScopedEnv pick("CASTELLAN_PICK", "C:\\Prints\\registration.pdf");
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  fs::path folder = platform::paths::ToHostPath("C:\\Program Files\\Pelmora\\Register");
  fs::create_directories(folder);
  fs::copy_file(REGISTER_PROGRAM, folder / "register.exe");
  WriteBytes(folder / "config.xml", testing::WizardConfig("http://127.0.0.1:1/register.asp"));
  // Screen pixels of the 657 × 485 window: the country list and its fourth row (Ireland), Next,
  // the date lists (Down picks from the top), the first name, a platform box, Submit, "On
  // paper" and OK.
  std::string events = "1 click 390 190\n2 click 390 248\n4 click 530 452\n6 click 236 133\n";
  for (int frame = 7; frame < 27; ++frame) events += std::to_string(frame) + " key Down\n";
  events +=
      "27 click 316 133\n28 key Down\n29 click 396 133\n30 key Down\n32 click 530 452\n"
      "34 click 250 112\n35 text Ann\n37 click 530 452\n39 click 210 203\n41 click 530 452\n"
      "43 click 90 210\n45 click 570 449\n";
  WriteBytes(root / "events.txt", events);
  auto child = platform::process::Start(
      folder / "register.exe",
      {"--events", (root / "events.txt").string(), "--screenshots", (root / "shots").string()});
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(child->Wait(), 0);

  std::vector<std::string> screens;
  for (const auto& entry : fs::directory_iterator(root / "shots"))
    screens.push_back(entry.path().filename().string());
  std::sort(screens.begin(), screens.end());
  EXPECT_EQ(screens, (std::vector<std::string>{"00000-region.png", "00004-frmWelcome.png",
                                               "00032-frmPages0.png", "00037-frmPages1.png",
                                               "00041-frmMethod.png", "00045-frmThanksPrint.png"}));
  std::string pdf = ReadBytes(platform::paths::ToHostPath("C:\\Prints\\registration.pdf"));
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
}

// A config.xml nested 100,000 deep inside a text the wizard reads is a damaged settings file:
// the program shows the message of one and ends normally.
TEST(RegisterProgram, DeepSettingsShowTheDamagedSettingsMessage) {
  TempDir root;
  ScopedEnv root_env("CASTELLAN_ROOT", root.path().string());
  ScopedEnv display("CASTELLAN_DISPLAY", "headless");
  fs::path folder = root / "register";
  fs::create_directories(folder);
  fs::copy_file(REGISTER_PROGRAM, folder / "register.exe");
  std::string config = testing::WizardConfig("http://127.0.0.1:1/register.asp");
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<b>";
  for (int i = 0; i < 100000; ++i) deep += "</b>";
  config.replace(config.find("Please choose a region"), 0, deep);
  WriteBytes(folder / "config.xml", config);
  auto child = platform::process::Start(
      folder / "register.exe", {"--screenshots", (root / "shots").string(), "--frames", "3"});
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(child->Wait(), 0);
  ASSERT_TRUE(fs::exists(root / "shots"));
  bool message = false;
  for (const auto& entry : fs::directory_iterator(root / "shots"))
    message = message || entry.path().filename().string().find("message") != std::string::npos;
  EXPECT_TRUE(message) << "the damaged-settings message was shown";
}

}  // namespace
}  // namespace register_wizard
