/*
 * Exits with the result of Run, which is 0 even when the user declines or files remain.
 */
#include "uninstall/Uninstall.h"

int main() {
  return uninstall::Run();
}
