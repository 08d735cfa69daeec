/*
 * Checks the string table's folder and shortcut names before the installation uses them. The
 * program group comes first, then the main executable, then the rows of kGroupShortcuts, and the
 * first refusal is returned as text naming its key.
 */
#include "installer/engine/game_shortcuts.h"

#include "installer/names/disc_names.h"
#include "installer/system/helpers.h"

namespace installer {

platform::Result<std::string> OwnProgramGroup() {
  return names::ProgramGroupToMake(NameText("PATH_GAME_DIR"));
}

std::optional<std::string> RefusedGameName() {
  const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
  if (auto group = OwnProgramGroup(); !group) return "PATH_GAME_DIR: " + group.error();
  if (const std::string main = NameText("PATH_MAIN_EXECUTABLE");
      !main.empty() && !names::IsRelativeName(main)) {
    return "PATH_MAIN_EXECUTABLE: " + quoted(main) + " is not a name inside the game's folder";
  }
  for (const GroupShortcut& shortcut : kGroupShortcuts) {
    const std::string target = shortcut.target_key ? NameText(shortcut.target_key) : "";
    // A null target_key reads as empty too, so the uninstaller's row gets its shortcut text
    // checked here just because it is marked always.
    if (target.empty() && !shortcut.always) continue;
    if (!shortcut.web && !target.empty() && !names::IsRelativeName(target)) {
      return std::string(shortcut.target_key) + ": " + quoted(target) +
             " is not a name inside the game's folder";
    }
    if (const std::string name = NameText(shortcut.name_key); !names::IsPlainName(name)) {
      return std::string(shortcut.name_key) + ": " + quoted(name) + " is not a shortcut name";
    }
  }
  return std::nullopt;
}

}  // namespace installer
