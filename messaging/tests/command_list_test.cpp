/*
 * Checks that a command list survives its text and binary forms, and pins down the limits on
 * names, counts, sizes and memory. Text, Binary and Arg pull data out of a list, and Describe
 * turns a whole list into one printable string, so most parsing tests compare that string with a
 * literal. Both writers are called twice, first with no buffer to learn the size and then to fill
 * one. The tests share no list; two of them also compare the host heap's live block count before
 * and after.
 */
#include "messaging/command_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "outside/host_heap/host_heap.h"

namespace messaging {
namespace {

// The first call gives an upper bound that includes the NUL, the second the length really written
// without it, so the string is cut down to that.
std::string Text(const CommandList& list) {
  int size = list.WriteText(nullptr, 0);
  std::string text(static_cast<size_t>(size), '\0');
  int length = list.WriteText(text.data(), size);
  text.resize(static_cast<size_t>(length));
  return text;
}

// Unlike the text form, the binary size is exact: the sizing call and the writing call must return
// the same number.
std::string Binary(const CommandList& list) {
  int size = list.WriteBinary(nullptr, 0);
  std::string bytes(static_cast<size_t>(size), '\0');
  EXPECT_EQ(list.WriteBinary(bytes.data(), size), size);
  return bytes;
}

// Built from the stored length rather than as a C string, because an argument may hold NUL bytes.
std::string Arg(const CommandList& list, int command, int argument) {
  return std::string(list.commands[command].args[argument],
                     static_cast<size_t>(list.commands[command].arglens[argument]));
}

// One readable picture of a list: server, then each command with its arguments.
std::string Describe(const CommandList& list) {
  std::string out = std::string("[") + list.server + "]";
  for (int c = 0; c < list.count; ++c) {
    out += " " + std::string(list.commands[c].name) + "(";
    for (int a = 0; a < list.commands[c].argc; ++a) {
      if (a) out += ",";
      for (char ch : Arg(list, c, a)) {
        // Where char is signed, a byte such as 0xFF would otherwise widen to a negative number,
        // print as FFFFFFFF and be cut off by the small buffer.
        auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte >= 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "<%02X>", byte);
          out += hex;
        } else {
          out += ch;
        }
      }
    }
    out += ")";
  }
  return out;
}

// In an escape, a character that is not a digit or an upper-case A to F counts as 0, so "\4a" is
// 0x40, "@", and "\zz" is a NUL. An escape cut short by "&", "|" or the end of the text decodes
// the same way and leaves the separator in force. Empty text still yields one nameless command.
TEST(CommandList, ParseTextCases) {
  struct Case {
    const char* text;
    const char* parsed;
  } cases[] = {
      {"TW|file&abc", "[TW] file(abc)"},
      {"TW|file&a\\26b", "[TW] file(a&b)"},
      {"x&\\zz", "[] x(<00>)"},
      {"x&\\4a", "[] x(@)"},  // a lower-case digit counts 0
      {"file&x", "[] file(x)"},
      {"cmd&", "[] cmd()"},
      {"cmd&&x", "[] cmd(,x)"},
      {"", "[] ()"},
      {"TW|", "[TW] ()"},
      {"TW|a|b&1&2|c", "[TW] a() b(1,2) c()"},
      {"a&x|b", "[] a(x) b()"},  // the "&" before the first "|" means there is no server
      {"0123456789ABCDE|n", "[0123456789ABCDE] n()"},
      // 16 characters before the "|": no server, the name keeps its first 15.
      {"0123456789ABCDEF|n", "[] 0123456789ABCDE() n()"},
      {"TW|averyveryverylongname&1", "[TW] averyveryverylo(1)"},
      // A "\" near the end of its argument decodes inside it and never reads further.
      {"x&ab\\", "[] x(ab<00>)"},
      {"x&ab\\4", "[] x(ab@)"},
      {"x&\\4&y", "[] x(@,y)"},
      {"x&\\|y", "[] x(<00>) y()"},
  };
  for (const Case& c : cases) {
    CommandList list;
    list.ParseText(c.text);
    EXPECT_EQ(Describe(list), c.parsed) << c.text;
  }
}

// The stored length is 3 while the buffer holds a fourth byte, so an argument without inner NULs
// can be read as a C string.
TEST(CommandList, ArgumentsCarryAnUncountedNul) {
  CommandList list;
  list.ParseText("TW|file&abc");
  ASSERT_EQ(list.commands[0].arglens[0], 3);
  EXPECT_EQ(list.commands[0].args[0][3], '\0');
}

TEST(CommandList, WriteTextEscapesArgumentsOnly) {
  CommandList list;
  std::strcpy(list.server, "TW");
  list.AddCommand("file");
  list.AddArgument("a&b", 3);
  EXPECT_EQ(Text(list), "TW|file&a\\26b");

  CommandList all;
  all.AddCommand("n{}");
  // The length is passed explicitly because the data starts with a NUL. Space, 0x7F and 0xFF come
  // out raw, and the braces in the name stay unescaped while those in the argument do not.
  all.AddArgument("\x00\n\\{|}\x1f\x20\x7f\xff", 10);
  EXPECT_EQ(Text(all), std::string("|n{}&\\00\\0A\\5C\\7B\\7C\\7D\\1F \x7f\xff"));
}

TEST(CommandList, WriteTextSizing) {
  CommandList list;
  std::strcpy(list.server, "TW");
  list.AddCommand("file");
  list.AddArgument("a&b", 3);
  list.AddArgument("", 0);
  // "TW" + "|file" + (2 + 1+3+1) + (2) + NUL: one byte per argument more than the text uses.
  int needed = list.WriteText(nullptr, 0);
  EXPECT_EQ(needed, 2 + 5 + 7 + 2 + 1);
  std::string buffer(static_cast<size_t>(needed), '#');
  EXPECT_EQ(list.WriteText(buffer.data(), needed - 1), needed);
  EXPECT_EQ(buffer, std::string(static_cast<size_t>(needed), '#'));  // nothing written
  // The return value now excludes the NUL and the spare byte of each of the two arguments: 17 - 3
  // = 14 characters.
  EXPECT_EQ(list.WriteText(buffer.data(), needed), needed - 3);
  EXPECT_EQ(std::string(buffer.c_str()), "TW|file&a\\26b&");
}

TEST(CommandList, BinaryFormBytes) {
  CommandList list;
  list.AddCommand("get");
  list.AddArgument("x", 1);
  // Two bytes of command count, low byte first, then the name's length in one byte and the name,
  // two bytes of argument count, and four bytes of length before the argument's data.
  const char expected[] = {1, 0, 3, 'g', 'e', 't', 1, 0, 1, 0, 0, 0, 'x'};
  EXPECT_EQ(Binary(list), std::string(expected, sizeof expected));
  std::string small(12, '#');
  // One byte short of the 13 needed: the full size is still returned and the buffer stays
  // untouched.
  EXPECT_EQ(list.WriteBinary(small.data(), 12), 13);
  EXPECT_EQ(small, std::string(12, '#'));
}

TEST(CommandList, ReadBinaryKeepsWhatFitsAndNeverReadsFurther) {
  CommandList source;
  source.AddCommand("a");
  source.AddArgument("12", 2);
  source.AddCommand("b");
  source.AddArgument("345", 3);
  source.AddArgument("6789", 4);
  std::string full = Binary(source);
  ASSERT_EQ(full.size(), 2u + (3 + 1 + 4 + 2) + (3 + 1 + 4 + 3 + 4 + 4));

  // The first command's header ends at byte 6 and its argument at 12; the second's header ends at
  // 16 and its arguments at 23 and 31. Lengths between the checked ranges are only run for their
  // reads.
  for (size_t length = 0; length <= full.size(); ++length) {
    // A heap copy of exactly `length` bytes, so ASan catches any read beyond it.
    std::vector<char> exact(full.begin(), full.begin() + static_cast<long>(length));
    CommandList list;
    list.ReadBinary(exact.data(), static_cast<int>(length));
    std::string got = Describe(list);
    if (length < 6) {
      EXPECT_EQ(got, "[]") << length;
    } else if (length >= 12 && length < 16) {
      EXPECT_EQ(got, "[] a(12)") << length;
    } else if (length >= 23 && length < 31) {
      // The second command's header fits, its second argument does not: the first stays.
      EXPECT_EQ(got, "[] a(12) b(345)") << length;
    }
  }
  CommandList whole;
  whole.ReadBinary(full.data(), static_cast<int>(full.size()));
  EXPECT_EQ(Describe(whole), "[] a(12) b(345,6789)");
}

TEST(CommandList, ReadBinaryHugeDeclaredLengthCannotWrap) {
  // The argument's data starts at offset 10 and declares 0xFFFFFFFF bytes. Added in 32 bits that
  // wraps to 9, which would pass a check against the 12 bytes given.
  const char bytes[] = {1, 0, 1, 'x', 1, 0, '\xff', '\xff', '\xff', '\xff', 'a', 'b'};
  CommandList list;
  list.ReadBinary(bytes, sizeof bytes);
  EXPECT_EQ(Describe(list), "[] x()");
}

TEST(CommandList, ReadBinaryCutsLongNamesAndSkipsTheirBytes) {
  std::string bytes("\x01\x00\x14", 3);
  // Appended separately because a hex escape takes in all hex digits after it, so "\x14" followed
  // by "ABCDEF" would be one escape. The name has 20 characters; 15 are kept, but all 20 must be
  // skipped to find the argument count.
  bytes += "ABCDEFGHIJKLMNOPQRST";
  bytes += std::string("\x01\x00\x01\x00\x00\x00z", 7);
  CommandList list;
  list.ReadBinary(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(Describe(list), "[] ABCDEFGHIJKLMNO(z)");
}

TEST(CommandList, IntArgumentsIncludeTheirNul) {
  CommandList list;
  list.AddCommand("n");
  list.AddIntArgument(-7);
  list.AddIntArgument(42);
  EXPECT_EQ(list.commands[0].arglens[0], 3);
  EXPECT_EQ(Arg(list, 0, 0), std::string("-7\0", 3));
  EXPECT_EQ(list.commands[0].arglens[1], 3);
}

TEST(CommandList, AddsOutOfRangeDoNothing) {
  CommandList list;
  list.AddArgument("x", 1);  // no command yet
  EXPECT_EQ(list.count, 0);
  list.AddCommand("a");
  list.AddArgumentTo(1, "x", 1);
  list.AddArgumentTo(-1, "x", 1);
  list.AddArgumentTo(0, "y", 1);
  // Index 1 equals the count here, the first value out of range.
  list.RemoveCommand(1);
  EXPECT_EQ(Describe(list), "[] a(y)");
  list.AddCommand("b");
  list.AddCommand("c");
  list.RemoveCommand(1);
  EXPECT_EQ(Describe(list), "[] a(y) c()");
}

TEST(CommandList, ArgumentSpaceIsFilledInPlaceAndTheLastArgumentRemoved) {
  // Taken outside the inner scope, so the list's destructor has run before the count is compared.
  long before = host_heap::LiveBlocks();
  {
    CommandList list;
    EXPECT_EQ(list.AddArgumentSpace(3), nullptr);  // no command yet
    list.AddCommand("a");
    char* space = list.AddArgumentSpace(3);
    ASSERT_NE(space, nullptr);
    std::memcpy(space, "xyz", 3);
    EXPECT_EQ(space[3], '\0');
    EXPECT_EQ(list.AddArgumentSpace(-1), nullptr);
    list.AddArgument("w", 1);
    list.RemoveLastArgument();
    EXPECT_EQ(Describe(list), "[] a(xyz)");
    list.RemoveLastArgument();
    list.RemoveLastArgument();  // none left: nothing happens
    EXPECT_EQ(Describe(list), "[] a()");
    list.AddArgumentSpace(0);
    // A zero-length space still counts as an argument. Octal escapes keep the name apart: "\x01a"
    // would be the single byte 0x1A.
    EXPECT_EQ(Binary(list), std::string("\1\0\1a\1\0\0\0\0\0", 10));
  }
  EXPECT_EQ(host_heap::LiveBlocks(), before);
}

// The binary form has two bytes for each count, so further adds are dropped rather than letting a
// count wrap, and a full list still reads back whole.
TEST(CommandList, CountsStopAtSixteenBits) {
  CommandList list;
  list.AddCommand("a");
  for (int i = 0; i < kMaxCount + 5; ++i) list.AddArgument("", 0);
  EXPECT_EQ(list.commands[0].argc, kMaxCount);
  for (int i = 0; i < kMaxCount + 5; ++i) list.AddCommand("c");
  EXPECT_EQ(list.count, kMaxCount);
  CommandList copy;
  std::string bytes = Binary(list);
  copy.ReadBinary(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(copy.count, kMaxCount);
  EXPECT_EQ(copy.commands[0].argc, kMaxCount);
}

TEST(CommandList, ClearEmptiesAndFreesEverything) {
  long before = host_heap::LiveBlocks();
  {
    CommandList list;
    list.ParseText("TW|a&1&2|b&3");
    list.Clear();
    EXPECT_EQ(list.count, 0);
    EXPECT_STREQ(list.server, "");
    // A cleared list must be usable again, and what it then holds must be freed too.
    list.ParseText("c&4");
  }
  EXPECT_EQ(host_heap::LiveBlocks(), before);
}

// Bad digits give 0 rather than an error, so callers cannot tell them from a real "0".
TEST(CommandList, HexDigitValue) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('9'), 9);
  EXPECT_EQ(HexDigitValue('A'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('a'), 0);
  EXPECT_EQ(HexDigitValue('G'), 0);
}

// Random lists survive list -> text -> list and list -> binary -> list unchanged.
TEST(CommandList, RoundTripsHoldForRandomData) {
  // The fixed seed gives the same lists on every run, so a failure can be repeated.
  std::mt19937 random(1234);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string name_chars = "abcXYZ019_-.{}";  // names are never escaped: no & | NUL
  for (int round = 0; round < 300; ++round) {
    CommandList list;
    std::string server;
    for (int i = pick(4); i > 0; --i) server += static_cast<char>('A' + pick(26));
    std::strcpy(list.server, server.c_str());
    // At least one command, since empty text parses to one nameless command and an empty list
    // would not come back equal.
    int commands = 1 + pick(5);
    for (int c = 0; c < commands; ++c) {
      std::string name;
      // Names stop at 15 characters, the most a list keeps, so none is cut. The 14 is the length
      // of name_chars and must change with it.
      for (int i = pick(16); i > 0; --i) name += name_chars[static_cast<size_t>(pick(14))];
      list.AddCommand(name.c_str());
      for (int a = pick(4); a > 0; --a) {
        std::string arg;
        for (int i = pick(40); i > 0; --i) arg += static_cast<char>(pick(256));
        list.AddArgument(arg.data(), static_cast<int>(arg.size()));
      }
    }
    CommandList from_text;
    // Passing a C string loses nothing, even though arguments may hold NULs, because the writer
    // escapes them.
    from_text.ParseText(Text(list).c_str());
    EXPECT_EQ(Describe(from_text), Describe(list)) << Text(list);
    CommandList from_binary;
    std::string bytes = Binary(list);
    from_binary.ReadBinary(bytes.data(), static_cast<int>(bytes.size()));
    std::strcpy(from_binary.server, list.server);  // the binary form carries no server
    EXPECT_EQ(Describe(from_binary), Describe(list));
    // Describe shows one argument "a,b" and two arguments "a" and "b" alike; comparing the binary
    // bytes tells them apart.
    EXPECT_EQ(Binary(from_text), bytes);
  }
}

}  // namespace
}  // namespace messaging
