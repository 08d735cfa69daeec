// CommandList: the message every request and every answer is made of.
//
// A list names the request server that is to take it (`server`, such as "TW") and holds an
// ordered list of commands, each a short name with byte-string arguments. It has two
// encodings:
//   text form    "TW|file&abc&x\26y"   what hosts, pages and the browser write requests in;
//                                      bytes below 0x20 and & \ { | } are escaped as "\XX"
//   binary form  u16 count, then per command u8 name length, name, u16 argument count, and per
//                argument u32 length and bytes (little-endian, no server name)
//                                      what crosses the boundary to a request server and back
//
// Memory: every block comes from the host heap (host/heap.h) and belongs to the list.
// Arguments are opaque bytes and may hold NULs; each is stored with one extra NUL after its
// last byte, not counted in its length, so text arguments work as C strings.
//
// Limits: names keep their first 15 characters; a list holds at most 65535 commands and a
// command at most 65535 arguments (the binary form's counts are 16-bit), so adds beyond that
// are ignored rather than wrapped.
//
// Not thread-safe: a list belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace messaging {

inline constexpr int kMaxNameLength = 15;
inline constexpr int kMaxServerLength = 15;
inline constexpr int kMaxCount = 0xFFFF;  // the binary form stores counts in 16 bits

struct Command {
  char name[32];  // at most 15 characters and a NUL; may be empty
  int argc;       // number of arguments
  char** args;    // each argument's bytes, followed by one extra NUL
  int* arglens;   // each argument's length, the extra NUL not counted
  int capacity;   // allocated slots in args and arglens
};

class CommandList {
 public:
  CommandList();
  ~CommandList();
  CommandList(const CommandList&) = delete;
  CommandList& operator=(const CommandList&) = delete;

  char server[16];    // the request server's prefix; empty when the text named none
  Command* commands;  // the commands in order
  int count;          // number of commands

  // Appends a command named by the first 15 characters of `name`, with no arguments.
  void AddCommand(const char* name);
  // Appends a copy of `length` bytes to the last command; nothing when there is none.
  void AddArgument(const void* data, int length);
  // Appends a copy of `length` bytes to command `index`; nothing when there is no such command.
  void AddArgumentTo(int index, const void* data, int length);
  // Appends the decimal text of `value` with its NUL included and counted (42 -> 3 bytes).
  void AddIntArgument(int value);
  // Frees command `index` and closes the gap; nothing when there is no such command.
  void RemoveCommand(int index);
  // Frees everything and empties `server`.
  void Clear();

  // Clears the list, then reads the text form. Every text yields at least one command.
  void ParseText(const char* text);
  // Writes the text form with its NUL and returns its length without the NUL. With a null
  // buffer or one smaller than the needed size it writes nothing and returns the needed size
  // (which counts one byte per argument more than the text uses). -1: the text would not fit
  // in an int.
  int WriteText(char* buffer, int size) const;
  // Writes the binary form and returns the bytes written; with a null or small buffer writes
  // nothing and returns the needed size. -1: the form would not fit in an int.
  int WriteBinary(char* buffer, int size) const;
  // Clears the list, then reads the binary form. Never reads past `length`; stops at the first
  // entry that does not fit, keeping what was decoded before it.
  void ReadBinary(const char* data, int length);

 private:
  void AddCommandN(const char* name, size_t length);
  int capacity_;  // allocated slots in commands
};

// 0-9 -> 0-9, A-F -> 10-15, anything else (lower case included) -> 0.
int HexDigitValue(char c);

}  // namespace messaging
