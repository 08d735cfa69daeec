/*
 * Accepts any arguments, leaves them all untouched and returns true.
 */
#include "sxpbrowser/elements/element_placeholder.h"

namespace sxpbrowser {

bool CreateNothing(Browser*, PageBox*, int*, int*, int*, int*, int, char**, int, char**,
                   const char*) {
  return true;
}

}  // namespace sxpbrowser
