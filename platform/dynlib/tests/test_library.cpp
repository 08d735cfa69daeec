// A library for the loader's tests: one entry point under its plain name.
#include "platform/dynlib.h"

CASTELLAN_EXPORT int Test_Answer(int x) { return x + 42; }
