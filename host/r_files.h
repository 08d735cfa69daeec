// The hosts' R-file functions: whole-file style access by Windows-form path, relative to the
// host's current folder. A hosted library tests every open for kBadRFile.
#pragma once

// An open R-file; kBadRFile when a file cannot be opened.
using RFile = void*;
inline RFile const kBadRFile = reinterpret_cast<RFile>(-1);

// Opens `path` for reading; kBadRFile when it cannot (a folder does not open).
RFile RReset(const char* path);
// Creates or truncates `path` for writing; kBadRFile when it cannot.
RFile RRewrite(const char* path);
// The file's size in bytes; -1 when it cannot be told or does not fit in an int.
int RFileSize(RFile file);
// Reads up to `count` bytes into `buffer`; the number of bytes read.
int RBlockRead(RFile file, void* buffer, int count);
// Writes `count` bytes; the number written (callers of the original ignored it).
int RBlockWrite(RFile file, const void* buffer, int count);
// Moves to the absolute `offset`; false when it cannot.
bool RSeek(RFile file, int offset);
// Closes the file; kBadRFile and null are ignored.
void RClose(RFile file);
