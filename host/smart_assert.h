// The host's assertion report: it reports the failed expression with its source position and
// returns, so the caller goes on.
#pragma once

void SmartAssert(const char* file, int line, const char* expression);
