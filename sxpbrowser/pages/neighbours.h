// Functions of the browser's other parts that the page code calls: click commands.
#pragma once

#include "sxpbrowser/commands/run_command.h"
