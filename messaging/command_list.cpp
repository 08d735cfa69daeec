/*
 * Holds an ordered list of named commands with byte-string arguments and converts it to and from
 * an escaped text form and a length-prefixed binary form. Both readers clear the list and rebuild
 * it through AddCommandN and AddArgument, so the same limits apply as for commands added by hand.
 * AddArgument works on the last command, so a command has to be added before its arguments. The
 * arrays and argument copies live on the host heap and belong to the list. Both writers first add
 * up the size and touch the buffer only if it is large enough. The server name travels in the text
 * form only.
 */
#include "messaging/command_list.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "host/heap.h"

namespace messaging {
namespace {

// The parameter is unsigned so that bytes from 0x80 up stay above 0x20 and are written as they
// are; as signed chars they would be negative and get escaped.
bool NeedsEscape(unsigned char byte) {
  return byte < 0x20 || byte == '&' || byte == '\\' || byte == '{' || byte == '|' || byte == '}';
}

bool EndsToken(char c) {
  return c == '&' || c == '|' || c == '\0';
}

// The capacity to grow to for `needed` elements of `element_size` bytes: doubling, so that n
// appends cost O(n) copies in all, but never a byte count beyond what the heap's int takes.
int GrownCapacity(int capacity, int needed, size_t element_size) {
  // Worked out in 64 bits so that doubling cannot overflow an int. An empty array that needs 1
  // element gets 4, and a full one of 4 that needs 5 gets 8.
  long long grown = capacity ? 2LL * capacity : 4;
  if (grown < needed) grown = needed;
  if (static_cast<unsigned long long>(grown) * element_size > INT_MAX) grown = needed;
  return static_cast<int>(grown);
}

// Grows a host-heap array of `T` to hold at least `needed` elements.
template <class T>
void Reserve(T*& array, int& capacity, int needed) {
  if (needed <= capacity) return;
  capacity = GrownCapacity(capacity, needed, sizeof(T));
  // The array may move here, so take references to its elements only after this call.
  array = static_cast<T*>(_ExRealloc(array, static_cast<int>(sizeof(T)) * capacity));
}

void AppendTo(Command& command, const void* data, int length) {
  // INT_MAX is refused because the copy needs length + 1 bytes. Refused arguments are dropped
  // without a sign to the caller.
  if (length < 0 || length == INT_MAX || command.argc >= kMaxCount) return;
  if (command.argc == command.capacity) {
    // args and arglens share one capacity.
    int grown = GrownCapacity(command.capacity, command.argc + 1, sizeof(char*));
    command.args =
        static_cast<char**>(_ExRealloc(command.args, static_cast<int>(sizeof(char*)) * grown));
    command.arglens =
        static_cast<int*>(_ExRealloc(command.arglens, static_cast<int>(sizeof(int)) * grown));
    command.capacity = grown;
  }
  char* copy = static_cast<char*>(_ExMalloc(length + 1));
  if (length > 0) std::memcpy(copy, data, static_cast<size_t>(length));
  // The extra zero lets text arguments be read as C strings; it is not counted in arglens.
  copy[length] = '\0';
  command.args[command.argc] = copy;
  command.arglens[command.argc] = length;
  ++command.argc;
}

// Leaves the freed pointers in the struct, so the caller must overwrite the entry or drop it from
// the count at once.
void FreeCommand(Command& command) {
  for (int i = 0; i < command.argc; ++i) _ExFree(command.args[i]);
  _ExFree(command.args);
  _ExFree(command.arglens);
}

// Starts at the highest byte: 34 12 with width 2 gives 0x12, then 0x1234.
std::uint32_t ReadLittleEndian(const unsigned char* p, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// Moves the caller's `out` past the bytes written.
void WriteLittleEndian(char*& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) *out++ = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

// Knows upper-case digits only, the kind WriteText produces; other characters count as 0.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

CommandList::CommandList() : server{}, commands(nullptr), count(0), capacity_(0) {}

CommandList::~CommandList() {
  Clear();
  _ExFree(commands);
}

void CommandList::AddCommandN(const char* name, size_t length) {
  if (count >= kMaxCount) return;
  Reserve(commands, capacity_, count + 1);
  Command& command = commands[count++];
  // Gives the command null arrays with zero counts, which AppendTo grows from, and the zeros that
  // end the name, since memcpy below copies no terminator.
  std::memset(&command, 0, sizeof command);
  if (length > kMaxNameLength) length = kMaxNameLength;
  std::memcpy(command.name, name, length);
}

void CommandList::AddCommand(const char* name) {
  AddCommandN(name, strnlen(name, kMaxNameLength));
}

void CommandList::AddArgument(const void* data, int length) {
  if (count > 0) AppendTo(commands[count - 1], data, length);
}

void CommandList::AddArgumentTo(int index, const void* data, int length) {
  if (index >= 0 && index < count) AppendTo(commands[index], data, length);
}

void CommandList::AddIntArgument(int value) {
  char text[16];
  int length = std::snprintf(text, sizeof text, "%d", value);
  // The terminator is part of the argument: 42 is stored as three bytes and appears in the text
  // form as 42\00.
  AddArgument(text, length + 1);
}

void CommandList::RemoveCommand(int index) {
  if (index < 0 || index >= count) return;
  FreeCommand(commands[index]);
  // Moves the structs with their pointers, so the arrays pass to the new positions without
  // copying. Later commands move down by one index.
  std::memmove(&commands[index], &commands[index + 1],
               sizeof(Command) * static_cast<size_t>(count - index - 1));
  --count;
}

// Keeps the command array and its capacity for reuse; only the destructor frees that.
void CommandList::Clear() {
  for (int i = 0; i < count; ++i) FreeCommand(commands[i]);
  count = 0;
  server[0] = '\0';
}

// For "srv|a&1|b" the server is "srv", followed by command "a" with argument "1" and command "b".
// Even an empty text yields one command, with an empty name.
void CommandList::ParseText(const char* text) {
  Clear();
  size_t pos = 0;
  // The server name counts only when a "|" comes within the first 16 positions, before any "&".
  for (size_t i = 0; i <= kMaxServerLength; ++i) {
    if (text[i] == '|') {
      std::memcpy(server, text, i);
      server[i] = '\0';
      pos = i + 1;
      break;
    }
    if (text[i] == '&' || text[i] == '\0') break;
  }

  char* decoded = nullptr;
  int decoded_capacity = 0;
  for (;;) {
    // Names are taken as they stand; only arguments have their escapes decoded.
    size_t name_end = pos;
    while (!EndsToken(text[name_end])) ++name_end;
    AddCommandN(text + pos, name_end - pos);
    pos = name_end;
    while (text[pos] == '&') {
      size_t start = pos + 1;
      size_t end = start;
      while (!EndsToken(text[end])) ++end;
      // Decoded bytes are never more than the characters they come from.
      Reserve(decoded, decoded_capacity, static_cast<int>(end - start) + 1);
      // The decode buffer is shared by the arguments of the whole text, which works because
      // AddArgument stores a copy.
      int length = 0;
      for (size_t i = start; i < end; ++i) {
        if (text[i] != '\\') {
          decoded[length++] = text[i];
          continue;
        }
        // Escape digits come from inside this argument only; missing ones count 0.
        int high = i + 1 < end ? HexDigitValue(text[i + 1]) : 0;
        int low = i + 2 < end ? HexDigitValue(text[i + 2]) : 0;
        decoded[length++] = static_cast<char>(high * 16 + low);
        // Stops on the last digit, as the loop adds one more. "A\26B" decodes to "A&B"; a final
        // "\4" becomes 0x40 and ends the argument.
        i = i + 2 < end ? i + 2 : end - 1;
      }
      AddArgument(decoded, length);
      pos = end;
    }
    if (text[pos] != '|') break;
    ++pos;
  }
  _ExFree(decoded);
}

// On success returns the length without the terminator. With a null or short buffer it writes
// nothing and returns a size that is enough, terminator included.
int CommandList::WriteText(char* buffer, int size) const {
  size_t needed = std::strlen(server) + 1;
  for (int c = 0; c < count; ++c) {
    const Command& command = commands[c];
    needed += 1 + std::strlen(command.name);
    for (int a = 0; a < command.argc; ++a) {
      needed += 2;
      const auto* bytes = reinterpret_cast<const unsigned char*>(command.args[a]);
      for (int i = 0; i < command.arglens[a]; ++i) needed += NeedsEscape(bytes[i]) ? 3 : 1;
    }
  }
  if (needed > INT_MAX) return -1;
  // A negative size turns into a huge size_t and would pass the comparison, hence the separate
  // test.
  if (!buffer || static_cast<size_t>(size) < needed || size < 0) return static_cast<int>(needed);

  static const char kHex[] = "0123456789ABCDEF";
  char* out = buffer;
  // The "|" after the server is written even when the name is empty, so ParseText does not take
  // the first command for a server.
  out = stpcpy(out, server);
  for (int c = 0; c < count; ++c) {
    const Command& command = commands[c];
    *out++ = '|';
    out = stpcpy(out, command.name);
    for (int a = 0; a < command.argc; ++a) {
      *out++ = '&';
      const auto* bytes = reinterpret_cast<const unsigned char*>(command.args[a]);
      for (int i = 0; i < command.arglens[a]; ++i) {
        if (NeedsEscape(bytes[i])) {
          *out++ = '\\';
          *out++ = kHex[bytes[i] >> 4];
          *out++ = kHex[bytes[i] & 0xF];
        } else {
          *out++ = static_cast<char>(bytes[i]);
        }
      }
    }
  }
  *out = '\0';
  return static_cast<int>(out - buffer);
}

// One command "hi" with argument "abc" takes 2 + (3 + 2) + (4 + 3) = 14 bytes. The return value is
// the same whether or not the buffer was filled, so the caller has to compare it with size.
int CommandList::WriteBinary(char* buffer, int size) const {
  size_t needed = 2;
  for (int c = 0; c < count; ++c) {
    needed += 3 + std::strlen(commands[c].name);
    for (int a = 0; a < commands[c].argc; ++a)
      needed += 4 + static_cast<size_t>(commands[c].arglens[a]);
  }
  if (needed > INT_MAX) return -1;
  if (!buffer || size < 0 || static_cast<size_t>(size) < needed) return static_cast<int>(needed);

  char* out = buffer;
  WriteLittleEndian(out, static_cast<std::uint32_t>(count), 2);
  for (int c = 0; c < count; ++c) {
    const Command& command = commands[c];
    size_t name_length = std::strlen(command.name);
    // Name lengths get one byte and the counts two, so kMaxNameLength must stay within 255 and
    // kMaxCount within 65535.
    WriteLittleEndian(out, static_cast<std::uint32_t>(name_length), 1);
    std::memcpy(out, command.name, name_length);
    out += name_length;
    WriteLittleEndian(out, static_cast<std::uint32_t>(command.argc), 2);
    for (int a = 0; a < command.argc; ++a) {
      WriteLittleEndian(out, static_cast<std::uint32_t>(command.arglens[a]), 4);
      if (command.arglens[a] > 0)
        std::memcpy(out, command.args[a], static_cast<size_t>(command.arglens[a]));
      out += command.arglens[a];
    }
  }
  return static_cast<int>(out - buffer);
}

// Input that ends early is not rejected as a whole: what was read before the break stays in the
// list.
void CommandList::ReadBinary(const char* data, int length) {
  Clear();
  if (!data || length < 2) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  // All positions are size_t and every check compares a remaining count, so no declared length
  // (up to 0xFFFFFFFF) can wrap a bounds test.
  const size_t total = static_cast<size_t>(length);
  size_t pos = 0;
  auto remaining = [&] { return total - pos; };

  std::uint32_t command_count = ReadLittleEndian(bytes, 2);
  pos = 2;
  for (std::uint32_t c = 0; c < command_count; ++c) {
    if (remaining() < 1) return;
    size_t name_length = bytes[pos];
    if (remaining() < 1 + name_length + 2) return;
    const char* name = data + pos + 1;
    std::uint32_t argc = ReadLittleEndian(bytes + pos + 1 + name_length, 2);
    pos += 1 + name_length + 2;
    // The stored name ends at a zero byte or at the limit, but pos has already moved by the full
    // declared length, so the arguments are still found.
    AddCommandN(name, strnlen(name, name_length < kMaxNameLength ? name_length : kMaxNameLength));
    for (std::uint32_t a = 0; a < argc; ++a) {
      if (remaining() < 4) return;
      std::uint32_t arg_length = ReadLittleEndian(bytes + pos, 4);
      // The subtraction cannot wrap after the check above. Passing this test also keeps arg_length
      // below INT_MAX, because total came from an int, so the cast below is exact.
      if (remaining() - 4 < arg_length) return;
      AddArgument(data + pos + 4, static_cast<int>(arg_length));
      pos += 4 + static_cast<size_t>(arg_length);
    }
  }
}

}  // namespace messaging
