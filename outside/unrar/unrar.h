// The entry points of "unrar.dll", the outside RAR extraction library the installer loads by
// file name from its temporary folder, and the records they exchange.
//
// This stand-in reads archives with libarchive: RAR4 and RAR5, multi-volume sets, solid RAR5.
// Solid RAR4 archives are not readable by libarchive and fail to open or unpack
// (ERAR_BAD_ARCHIVE); encrypted entries and archives with encrypted headers are refused
// (ERAR_ENCRYPTED: no password is ever taken). Each open archive is read by a child process of
// its own, so a fault of the archive library on a crafted archive ends as damaged data
// (ERAR_BAD_DATA), never as harm to the host.
//
// Volumes: the set's further volumes are found beside the first by name, whatever their case
// ("x.part1.rar", "X.PART2.RAR" ...; "x.rar", "x.r00", "x.r01" ...). When the last volume found
// says the set goes on, the entry that continues past it fails with ERAR_EOPEN, and so does the
// header read that would go past it: a missing volume is never the end of the archive.
//
// Integrity: every unpacked file is checked against the size and the CRC-32 its header
// declares (reported in FileCRC); a file whose bytes differ, or whose header cannot be read
// to check it against, fails with ERAR_BAD_DATA and is not written.
//
// Names: on this platform file names are UTF-8, so entry names in RARHeaderData and the
// destination folder of RARProcessFile are UTF-8 where the originals used the OEM code page.
//
// Paths: archive names and destination folders are Windows-form paths ("C:\Games\x",
// "data1.rar" relative to the current folder), as the installer passes them.
//
// Safety: RARProcessFile writes only inside the destination folder. Entries with an absolute
// name, a drive or a ".." part, links whose target is absolute or has a ".." part (so no chain
// of links can lead out), and names that would pass through an existing link to somewhere
// outside are refused with ERAR_BAD_NAME and write nothing. A hard link, and a RAR5 entry that
// is a copy of another, becomes a copy of the file its target names inside the destination,
// which must be a regular file unpacked before it; any other target is refused with
// ERAR_BAD_NAME. Links of other kinds (Windows links, junctions) are refused with
// ERAR_BAD_ARCHIVE. Link names and targets are UTF-8 whatever characters they hold. A file is
// written to a temporary name and renamed into place only when every declared byte arrived and its
// CRC matched, so a missing volume or corrupt data never leaves a half-written file.
//
// One handle belongs to one thread at a time; separate handles may be used at once.
#pragma once

#include <cstdint>

extern "C" {

// Result codes of the entry points.
enum {
  ERAR_SUCCESS = 0,
  ERAR_END_ARCHIVE = 10,  // no further entry
  ERAR_BAD_DATA = 12,     // corrupt data, or fewer bytes than the entry declares
  ERAR_BAD_ARCHIVE = 13,  // not a RAR archive, or a kind this library cannot read
  ERAR_EOPEN = 15,        // the archive, or a volume of its set the entry goes on in, is missing
  ERAR_ECREATE = 16,      // an output file or folder cannot be created
  ERAR_EWRITE = 19,       // an output file cannot be written
  ERAR_ABORTED = 22,      // the progress callback asked to stop
  ERAR_BAD_NAME = 23,     // the entry's name or link would leave the destination folder
  ERAR_BAD_HANDLE = 24,   // no such archive handle, or no current entry
  ERAR_ENCRYPTED = 25,    // the entry's data or the archive's headers are encrypted
};

enum {
  RAR_OM_LIST = 0,     // open for listing
  RAR_OM_EXTRACT = 1,  // open for extraction
};

enum {
  RAR_SKIP = 0,
  RAR_TEST = 1,
  RAR_EXTRACT = 2,
};

struct RAROpenArchiveData {
  const char* ArcName;      // first volume of the archive
  unsigned int OpenMode;    // RAR_OM_LIST or RAR_OM_EXTRACT
  unsigned int OpenResult;  // set: ERAR_SUCCESS or the reason the open failed
  char* CmtBuf;             // comment buffer (archives carry no comment here: CmtSize 0)
  unsigned int CmtBufSize;
  unsigned int CmtSize;
  unsigned int CmtState;
};

struct RARHeaderData {
  char ArcName[260];
  char FileName[260];     // the entry's name as stored ("/" separators), cut to fit
  unsigned int Flags;     // 0x20: the entry is a folder
  std::uint64_t UnpSize;  // bytes the entry unpacks to
  unsigned int FileCRC;   // CRC-32 of the unpacked bytes (0 for folders, links, unknown)
  unsigned int FileAttr;  // the entry's mode bits
};

// Called with each block of unpacked bytes; returning 0 aborts the current entry.
using UNRARCALLBACK_PROC = int (*)(unsigned char* block, int size);
using CHANGEVOLPROC = int (*)(char* next_volume, int mode);

void* RAROpenArchive(RAROpenArchiveData* data);
int RARCloseArchive(void* handle);
// ERAR_SUCCESS: a header was read; ERAR_END_ARCHIVE: no further entry; anything else: the
// archive could not be read on (damaged, or solid RAR4), which callers must not take for its end.
int RARReadHeader(void* handle, RARHeaderData* header);
int RARProcessFile(void* handle, int operation, char* destination_folder, char* destination_name);
void RARSetProcessDataProc(void* handle, UNRARCALLBACK_PROC callback);
void RARSetChangeVolProc(void* handle, CHANGEVOLPROC callback);
void RARSetPassword(void* handle, char* password);

}  // extern "C"
