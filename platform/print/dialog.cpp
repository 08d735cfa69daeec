// The printer dialog, scripted through CASTELLAN_PICK.
#include <cstdlib>
#include <string>

#include "platform/paths.h"
#include "platform/print.h"
#include "platform/shell.h"

namespace platform::print {

Result<std::unique_ptr<Printer>> ChoosePrinter() {
  const char* pick = std::getenv("CASTELLAN_PICK");
  std::string target;
  // Cancelling is a success that holds a null pointer, so callers must test the pointer as well as
  // the Result.
  if (pick && std::string_view(pick) == "cancel") return std::unique_ptr<Printer>();
  // An empty variable counts as unset and leads to the default file on the Desktop.
  if (pick && *pick) {
    target = pick;
  } else {
    auto desktop = shell::SpecialFolderPath(shell::SpecialFolder::Desktop);
    if (!desktop) return Error{desktop.error()};
    target = paths::JoinWindows(*desktop, "Printout.pdf");
  }
  fs::path file = paths::ToHostPath(target);
  // A path that ends in a separator names a folder and has no file name to write to.
  if (file.filename().empty()) return Error{"no printer file in \"" + target + "\""};
  return OpenPdfPrinter(file);
}

}  // namespace platform::print
