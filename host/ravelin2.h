// Services of the ravelin2 host that qd_server imports: the host heap and the reading half of
// the R-file functions. Paths are relative to the host's current folder.
#pragma once

#include "host/heap.h"

// An open R-file; kBadRFile when a file cannot be opened.
using RFile = void*;
inline RFile const kBadRFile = reinterpret_cast<RFile>(-1);

// Opens `path` for reading; kBadRFile when it cannot.
RFile RReset(const char* path);
// The file's size in bytes; -1 when it cannot be told or does not fit in an int.
int RFileSize(RFile file);
// Reads up to `count` bytes into `buffer`; the number of bytes read.
int RBlockRead(RFile file, void* buffer, int count);
// Closes the file; kBadRFile is ignored.
void RClose(RFile file);
