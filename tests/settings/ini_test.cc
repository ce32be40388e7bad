// The INI text of the settings and language files: reading values, writing one key without
// touching any other byte, values that round-trip whatever they hold, Windows-1251 files, and the
// UTF-8 checks, character counts and code page under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/ini_document.h"
#include "settings/ini_value.h"
#include "settings/text_encoding.h"

namespace tarnbeck::settings {
namespace {

// Table-driven GoogleTest cases pin down the settings layer: UTF-8 validation, Windows-1251
// conversion, character counting and cutting, percent-encoding of stored values, and `IniDocument`
// reading, writing and serializing. Most cases follow the same order: `IniDocument::Parse` a text,
// optionally `Set` one key, then compare `Serialize` byte for byte with an expected text or parse
// it again to read the value back. `CountLineEnds` and `ToWindows1251` are shared helpers for the
// later tests: one checks that a written value adds no line, the other builds legacy language
// files. The last test feeds thousands of random byte strings through the same parse, set and
// reparse path.
std::size_t CountLineEnds(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR counts only when no LF follows it, so CR LF counts once, through its LF. A CR that ends
    // the text counts. For example, "a\r\nb\rc\n" gives 3.
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++count;
    }
  }
  return count;
}

// The text in Windows-1251, for the characters a language file uses; fails the test on others.
std::string ToWindows1251(std::u16string_view text) {
  std::string bytes;
  for (const char16_t c : text) {
    // ASCII maps to the same single byte.
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c >= u'А' && c <= u'я') {
      bytes += static_cast<char>(0xC0 + (c - u'А'));
    } else if (c == u'Ё') {
      bytes += '\xA8';
    } else if (c == u'ё') {
      bytes += '\xB8';
    } else if (c == u'№') {
      bytes += '\xB9';
    } else {
      // ADD_FAILURE lets the test go on, but the character contributes no byte, so the returned
      // text is shorter than the input.
      ADD_FAILURE() << "no Windows-1251 byte in this table for U+" << std::hex
                    << static_cast<unsigned>(c);
    }
  }
  return bytes;
}

// --- UTF-8 and Windows-1251 ------------------------------------------------------------------

TEST(TextEncodingTest, IsValidUtf8) {
  struct Row {
    std::string_view bytes;
    bool valid;
  };
  // The rows sit on the edges of valid UTF-8: the last character, both sides of the surrogate
  // block, overlong forms of each length, a lead byte past U+10FFFF, and sequences cut at the end
  // or by the next byte. An embedded NUL is valid.
  const Row rows[] = {
      {"", true},
      {"plain ASCII [Files]\r\n", true},
      {"Русский №1 €", true},
      {"\xEF\xBB\xBF", true},      // byte-order mark
      {"\xF0\x9F\x98\x80", true},  // U+1F600, four bytes
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF, the last character
      {"\xED\x9F\xBF", true},      // U+D7FF, just below the surrogates
      {"\xEE\x80\x80", true},      // U+E000, just above them
      {std::string_view("a\0b", 3), true},
      {"\xC0\x80", false},          // overlong NUL
      {"\xC1\xBF", false},          // overlong two-byte form
      {"\xE0\x9F\xBF", false},      // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", false},  // overlong four-byte form
      {"\xED\xA0\x80", false},      // U+D800, a surrogate
      {"\xED\xBF\xBF", false},      // U+DFFF, a surrogate
      {"\xF4\x90\x80\x80", false},  // U+110000
      {"\xF5\x80\x80\x80", false},  // no such lead byte
      {"\xFF", false},
      {"\x80", false},                  // a continuation byte alone
      {"\xD0", false},                  // truncated at the end
      {"\xD0 ", false},                 // cut by another character
      {"\xE2\x82", false},              // truncated three-byte form
      {"\xF0\x9F\x98", false},          // truncated four-byte form
      {"\xE2\x82\xAC\xE2\x82", false},  // a whole character, then a cut one
      {"\xCF\xF3\xF1\xEA", false},      // "Пуск" in Windows-1251
  };
  for (const Row& row : rows) {
    // PrintToString escapes the raw bytes, so a failing row is identifiable even when it holds
    // invalid UTF-8.
    SCOPED_TRACE(::testing::PrintToString(std::string(row.bytes)));
    EXPECT_EQ(IsValidUtf8(row.bytes), row.valid);
  }
}

TEST(TextEncodingTest, Windows1251ToUtf8) {
  struct Row {
    std::string_view bytes;
    std::string_view utf8;
  };
  // Together the rows cover every byte from 0x80 to 0xBF, plus runs of ASCII and Cyrillic. Byte
  // 0x98, which has no character, is expected as U+FFFD. The NUL row gives explicit lengths
  // because a plain literal would stop at the NUL.
  const Row rows[] = {
      {"", ""},
      {"Files=1\r\n", "Files=1\r\n"},
      {"\xCF\xF3\xF1\xEA", "Пуск"},
      {"\xC0\xDF\xE0\xFF", "АЯая"},
      {"\xA8\xB8", "Ёё"},
      {"\xB9", "№"},
      {"\x98", "\xEF\xBF\xBD"},  // unassigned: U+FFFD
      {"\x80\x81\x82\x83\x84\x85\x86\x87", "ЂЃ‚ѓ„…†‡"},
      {"\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F", "€‰Љ‹ЊЌЋЏ"},
      {"\x90\x91\x92\x93\x94\x95\x96\x97", "ђ‘’“”•–—"},
      {"\x99\x9A\x9B\x9C\x9D\x9E\x9F", "™љ›њќћџ"},
      {"\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7", "\u00A0ЎўЈ¤Ґ¦§"},
      {"\xA9\xAA\xAB\xAC\xAD\xAE\xAF", "©Є«¬\u00AD®Ї"},
      {"\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7", "°±Ііґµ¶·"},
      {"\xBA\xBB\xBC\xBD\xBE\xBF", "є»јЅѕї"},
      {std::string_view("\0\x7F", 2), std::string_view("\0\x7F", 2)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.utf8));
    EXPECT_EQ(Windows1251ToUtf8(row.bytes), row.utf8);
  }
}

TEST(TextEncodingTest, EveryWindows1251ByteBecomesOneDistinctCharacter) {
  std::vector<std::string> seen;
  // All 256 single bytes must give valid UTF-8 and distinct texts. Since 0x98 gives U+FFFD, no
  // other byte may produce U+FFFD.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string utf8 = Windows1251ToUtf8(std::string(1, static_cast<char>(byte)));
    EXPECT_TRUE(IsValidUtf8(utf8)) << byte;
    // A linear count over at most 256 entries keeps the uniqueness check simple.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), utf8), 0) << byte;
    seen.push_back(utf8);
  }
}

TEST(TextEncodingTest, CharactersAreCountedAndCutWhole) {
  struct Row {
    std::string_view text;
    std::size_t characters;
    std::size_t cut_after;
    std::string_view cut;
  };
  // cut_after counts characters, not bytes. A limit past the end returns the whole text, and CR
  // and LF count as one character each: "я\r\nя" is 4 characters, and cutting after 3 keeps
  // "я\r\n".
  const Row rows[] = {
      {"", 0, 0, ""},
      {"abc", 3, 0, ""},
      {"abc", 3, 2, "ab"},
      {"abc", 3, 3, "abc"},
      {"abc", 3, 10, "abc"},
      // Characters of two, three and four bytes, and control characters.
      {"жёлтый", 6, 2, "жё"},
      {"a€b", 3, 2, "a€"},
      {"😀x😀", 3, 1, "😀"},
      {"😀x😀", 3, 2, "😀x"},
      {"я\r\nя", 4, 3, "я\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " / " + std::to_string(row.cut_after));
    EXPECT_EQ(Utf8CharacterCount(row.text), row.characters);
    EXPECT_EQ(CutToCharacters(std::string(row.text), row.cut_after), row.cut);
  }
}

// --- Stored values ---------------------------------------------------------------------------

TEST(IniValueTest, EncodeValue) {
  struct Row {
    std::string_view value;
    std::string_view stored;
  };
  // `EncodeValue` percent-encodes `%` itself, control characters including CR, LF, tab, DEL and
  // NUL, spaces only at the ends, a quote only when it starts or ends the value, and each byte
  // outside valid UTF-8. It keeps `=`, `;`, `[`, `]`, `#`, backslashes, inner quotes and valid
  // multibyte characters. For example, "100%" is stored as "100%25".
  const Row rows[] = {
      {"", ""},
      {"/home/user/Фото/a b.jpg", "/home/user/Фото/a b.jpg"},
      {"C:\\Data\\", "C:\\Data\\"},
      {"a=b;c[d]#e", "a=b;c[d]#e"},
      {"100%", "100%25"},
      {"%41", "%2541"},
      {"/src/\ra\rb", "/src/%0Da%0Db"},
      {"a\r\nb\nc", "a%0D%0Ab%0Ac"},
      {"a\tb", "a%09b"},
      {"\x7F", "%7F"},
      {std::string_view("a\0b", 3), "a%00b"},
      {"  two blanks ", "%20%20two blanks%20"},
      {"   ", "%20%20%20"},
      {"\" quoted \"", "%22 quoted %22"},
      {"\"", "%22"},
      {"a\"b", "a\"b"},
      {"caf\xE9", "caf%E9"},     // a stray byte: the file must stay UTF-8
      {"\xD0\xD0\x9F", "%D0П"},  // a cut character before a whole one
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::string(row.value)));
    EXPECT_EQ(EncodeValue(row.value), row.stored);
    // Each stored form must decode back to the exact original, so the encoding is reversible for
    // every row.
    EXPECT_EQ(DecodeValue(row.stored), row.value);
  }
}

TEST(IniValueTest, DecodeValueLeavesAPercentWithoutTwoHexDigits) {
  struct Row {
    std::string_view stored;
    std::string_view value;
  };
  // Only a `%` followed by two hex digits, in either case, is decoded; any other `%` stays
  // literal. In "%%41" the first `%` has no hex pair and stays, then "%41" becomes A, giving "%A".
  // Decoded bytes may join into a multibyte character, as "%D0%9F" gives П.
  const Row rows[] = {
      {"%", "%"},       {"%4", "%4"},    {"50%", "50%"},         {"%zz", "%zz"},
      {"%4g1", "%4g1"}, {"%4a", "J"},    {"%4A%", "J%"},         {"%%41", "%A"},
      {"%2541", "%41"}, {"%D0%9F", "П"}, {"a%0D%0Ab", "a\r\nb"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.stored));
    EXPECT_EQ(DecodeValue(row.stored), row.value);
  }
}

// --- Reading ---------------------------------------------------------------------------------

TEST(IniDocumentTest, Get) {
  struct Row {
    std::string_view text;
    std::string_view section;
    std::string_view key;
    std::optional<std::string> expected;
  };
  // The reader trims spaces and tabs around key and value, splits at the first `=`, and strips one
  // pair of surrounding quotes. It skips comment lines and lines without `=`. The first of
  // duplicate keys wins, and only the first section of a repeated name counts. Section and key
  // names match case-insensitively, including Cyrillic but not Ґ or ß. Keys before any section
  // belong to no section, and `[]` names the empty section. A line starting `[` without `]` does
  // not start or end a section, while a closed one may carry a trailing comment.
  const Row rows[] = {
      {"", "Files", "Source", std::nullopt},
      {"[Files]\nSource=a\n", "Options", "Source", std::nullopt},
      {"[Files]\nSource=a\n", "Files", "Destination", std::nullopt},
      {"[Files]\nSource=a\n", "Files", "Source", "a"},
      {"[Files]\nSource=\n", "Files", "Source", ""},
      {"[Files]\n  Source  =  a b  \n", "Files", "Source", "a b"},
      {"[Files]\n\tSource\t=\ta\t\n", "Files", "Source", "a"},
      {"[Files]\nSource=a=b\n", "Files", "Source", "a=b"},
      {"[Files]\nSource=\"  a  \"\n", "Files", "Source", "  a  "},
      {"[Files]\nSource= \"a\" \n", "Files", "Source", "a"},
      {"[Files]\nSource=\"\"\n", "Files", "Source", ""},
      {"[Files]\nSource=\"\n", "Files", "Source", "\""},
      {"[Files]\nSource=\"a\n", "Files", "Source", "\"a"},
      {"[Files]\nSource=a\"b\"\n", "Files", "Source", "a\"b\""},
      {"[Files]\nSource=a%0Db%25\n", "Files", "Source", "a\rb%"},
      {"[Files]\n;Source=a\n", "Files", "Source", std::nullopt},
      {"[Files]\n  # Source=a\n", "Files", "Source", std::nullopt},
      {"[Files]\n;Source=a\nSource=b\n", "Files", "Source", "b"},
      {"[Files]\nSource\nSource=b\n", "Files", "Source", "b"},
      {"[Files]\nSource=a\nSource=b\n", "Files", "Source", "a"},
      {"[Files]\nSource=a\n[Files]\nSource=b\nDest=c\n", "Files", "Source", "a"},
      {"[Files]\nSource=a\n[Files]\nSource=b\nDest=c\n", "Files", "Dest", std::nullopt},
      {"[Files]\nSource=a\n[Options]\nSound=s\n", "Files", "Sound", std::nullopt},
      {"[OPTIONS]\nVERIFY=0\n", "Options", "verify", "0"},
      {"[русский]\nf_source=Откуда:\n", "Русский", "F_Source", "Откуда:"},
      {"[РУССКИЙ]\nF_Source=Откуда:\n", "русский", "f_source", "Откуда:"},
      {"[ЁЛКА]\nЖ=1\n", "ёлка", "ж", "1"},
      {"[ЂЉЊЏ]\nk=1\n", "ђљњџ", "K", "1"},
      {"[Ґ]\nk=1\n", "ґ", "k", std::nullopt},  // outside the folded letters: exact
      {"[Straße]\nk=1\n", "STRASSE", "k", std::nullopt},
      {"Source=a\n[Files]\nDest=b\n", "Files", "Source", std::nullopt},
      {"Source=a\n[Files]\nDest=b\n", "", "Source", std::nullopt},
      {"[]\nSource=a\n", "", "Source", "a"},
      {"  [ Files ]  ; the job\nSource=a\n", "Files", "Source", "a"},
      {"[Files\nSource=a\n", "Files", "Source", std::nullopt},
      {"[Files]\n[Other\nSource=a\n", "Files", "Source", "a"},
      {"[Files]\rSource=a\rDest=b\r\n", "Files", "Dest", "b"},
      {"[Files]\r\nSource=a\r\n", "Files", "Source", "a"},
      {"[Files]\nSource=a", "Files", "Source", "a"},
      {"\xEF\xBB\xBF[Files]\r\nSource=a\r\n", "Files", "Source", "a"},
      {"[Files]\nSource=\xCF\xF3\xF1\xEA\n", "Files", "Source", "Пуск"},  // read as Windows-1251
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(std::string(row.text)) << " ["
                                      << row.section << "] " << row.key);
    // Each row parses its own temporary document.
    EXPECT_EQ(IniDocument::Parse(row.text).Get(row.section, row.key), row.expected);
  }
}

TEST(IniDocumentTest, GetTextFallsBackOnlyWhenTheKeyIsMissing) {
  // An empty value is present and is returned as "", not replaced by the fallback. A
  // default-constructed document has no keys.
  const IniDocument document = IniDocument::Parse("[Files]\nSource=a\nDestination=\n");
  EXPECT_EQ(document.GetText("Files", "Source", "fallback"), "a");
  EXPECT_EQ(document.GetText("Files", "Destination", "fallback"), "");
  EXPECT_EQ(document.GetText("Files", "Missing", "fallback"), "fallback");
  EXPECT_EQ(document.GetText("Missing", "Source", "fallback"), "fallback");
  EXPECT_EQ(IniDocument().GetText("Files", "Source", "fallback"), "fallback");
}

TEST(IniDocumentTest, GetInt) {
  struct Row {
    std::string_view line;  // in section [Options]
    int expected;
  };
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // The rows show how `GetInt` reads: it decodes and unquotes the value, skips leading spaces,
  // takes an optional sign and then digits, and stops at the first other character. It clamps to
  // the int range and gives 0 when no digit follows the sign. For example, "%207x" decodes to "
  // 7x" and reads 7, while "- 1" reads 0.
  const Row rows[] = {
      {"Verify=1", 1},
      {"Verify=0", 0},
      {"Verify=2", 2},
      {"Verify=abc", 0},
      {"Verify=", 0},
      {"Verify=-3", -3},
      {"Verify=+5", 5},
      {"Verify=-", 0},
      {"Verify=\" 7x\"", 7},
      {"Verify=%207x", 7},
      {"Verify=1.9", 1},
      {"Verify=0012", 12},
      {"Verify=x1", 0},
      {"Verify=- 1", 0},
      {"Verify=2147483647", kMax},
      {"Verify=2147483648", kMax},
      {"Verify=99999999999999999999999", kMax},
      {"Verify=-2147483648", kMin},
      {"Verify=-2147483649", kMin},
      {"Verify=-99999999999999999999999", kMin},
      {"Other=1", 42},  // missing: the fallback
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.line));
    // Each row is the only key of an [Options] section, so a missing key reaches the fallback 42.
    const IniDocument document = IniDocument::Parse("[Options]\n" + std::string(row.line) + "\n");
    EXPECT_EQ(document.GetInt("Options", "Verify", 42), row.expected);
  }
  // A key with the same name in a different section does not count.
  EXPECT_EQ(IniDocument::Parse("[Files]\nVerify=1\n").GetInt("Options", "Verify", -7), -7);
}

// --- Writing ---------------------------------------------------------------------------------

TEST(IniDocumentTest, SetChangesOnlyTheValueOfAnExistingKey) {
  // The text holds traps around the target: a same-named key in another section, a commented copy,
  // a later duplicate, a differently cased and padded key name, a BOM, and a last line without a
  // line end.
  const std::string before =
      "\xEF\xBB\xBF; Tarnbeck\r\n"
      "[Other]\r\n"
      "Source=not this one\r\n"
      "\r\n"
      "[files]\r\n"
      "# Source=nor this one\r\n"
      "  SOURCE  =  \"old value\"  \r\n"
      "Source=nor the second one\r\n"
      "Destination=/dest\r\n"
      "[Options]\r\n"
      "Verify=1";
  const std::string after =
      "\xEF\xBB\xBF; Tarnbeck\r\n"
      "[Other]\r\n"
      "Source=not this one\r\n"
      "\r\n"
      "[files]\r\n"
      "# Source=nor this one\r\n"
      "  SOURCE  =/new/Путь\r\n"
      "Source=nor the second one\r\n"
      "Destination=/dest\r\n"
      "[Options]\r\n"
      "Verify=0";
  IniDocument document = IniDocument::Parse(before);
  // Parsing alone must not alter a single byte.
  EXPECT_EQ(document.Serialize(), before);
  // `Set` finds the first live match case-insensitively and replaces only what follows the `=`:
  // the old quotes and trailing blanks go, while the key's own spelling and padding stay.
  document.Set("Files", "Source", "/new/Путь");
  document.Set("OPTIONS", "verify", "0");
  EXPECT_EQ(document.Serialize(), after);
  // `Get` reads through the same matching rules, so the new value is visible without a reparse.
  EXPECT_EQ(document.Get("Files", "Source"), "/new/Путь");
}

TEST(IniDocumentTest, SetAddsAMissingKeyAfterTheLastKeyOfItsSection) {
  struct Row {
    const char* name;
    std::string before;
    std::string after;  // after Set("Files", "Destination", "/d")
  };
  // The new key goes right after the last key line of the first matching section, ahead of any
  // trailing comments or blank lines. It takes the file's first line end, or LF when the file has
  // none. A last key without a line end gets one so the new key starts its own line.
  const Row rows[] = {
      {"after the last key, before comments and blank lines",
       "[Files]\nSource=a\n; note\n\n[Options]\nVerify=1\n",
       "[Files]\nSource=a\nDestination=/d\n; note\n\n[Options]\nVerify=1\n"},
      {"past a comment between keys", "[Files]\nSource=a\n; note\nOther=b\n[Options]\n",
       "[Files]\nSource=a\n; note\nOther=b\nDestination=/d\n[Options]\n"},
      {"a section without keys", "[Files]\n; nothing yet\n[Options]\n",
       "[Files]\nDestination=/d\n; nothing yet\n[Options]\n"},
      {"the file's line ends", "[Options]\r\nVerify=1\r\n[Files]\r\nSource=a\r\n",
       "[Options]\r\nVerify=1\r\n[Files]\r\nSource=a\r\nDestination=/d\r\n"},
      {"CR line ends", "[Files]\rSource=a\r", "[Files]\rSource=a\rDestination=/d\r"},
      {"the first line end of the file counts", "[Files]\r\nSource=a\n",
       "[Files]\r\nSource=a\nDestination=/d\r\n"},
      {"a last key without line end", "[Files]\r\nSource=a",
       "[Files]\r\nSource=a\r\nDestination=/d\r\n"},
      {"a section line without line end", "[Files]", "[Files]\nDestination=/d\n"},
      {"the first of two sections", "[Files]\nSource=a\n[Files]\nOther=b\n",
       "[Files]\nSource=a\nDestination=/d\n[Files]\nOther=b\n"},
      {"a key of that name before the section does not count", "Destination=x\n[Files]\n",
       "Destination=x\n[Files]\nDestination=/d\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    IniDocument document = IniDocument::Parse(row.before);
    document.Set("Files", "Destination", "/d");
    EXPECT_EQ(document.Serialize(), row.after);
  }
}

TEST(IniDocumentTest, SetAddsAMissingSectionAtTheEnd) {
  struct Row {
    const char* name;
    std::string before;
    std::string after;  // after Set("Options", "Verify", "1")
  };
  // A missing section is appended at the end of the text, with its key, using the first line end
  // in the file or LF. A leading BOM stays in front. A BOM on a later line is ordinary text and
  // gets a line end first. A cut `[Options` line is not a section.
  const Row rows[] = {
      {"a new document", "", "[Options]\nVerify=1\n"},
      {"LF", "[Files]\nSource=a\n", "[Files]\nSource=a\n[Options]\nVerify=1\n"},
      {"CR LF", "[Files]\r\nSource=a\r\n", "[Files]\r\nSource=a\r\n[Options]\r\nVerify=1\r\n"},
      {"CR", "[Files]\rSource=a\r", "[Files]\rSource=a\r[Options]\rVerify=1\r"},
      {"no final line end", "[Files]\r\nSource=a",
       "[Files]\r\nSource=a\r\n[Options]\r\nVerify=1\r\n"},
      {"one line without line end", "; settings", "; settings\n[Options]\nVerify=1\n"},
      {"only a byte-order mark", "\xEF\xBB\xBF", "\xEF\xBB\xBF[Options]\nVerify=1\n"},
      {"a byte-order mark on a later line", "[Files]\n\xEF\xBB\xBF",
       "[Files]\n\xEF\xBB\xBF\n[Options]\nVerify=1\n"},
      {"a section line that is cut", "[Options\n", "[Options\n[Options]\nVerify=1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    IniDocument document = IniDocument::Parse(row.before);
    document.Set("Options", "Verify", "1");
    EXPECT_EQ(document.Serialize(), row.after);
    // Reparsing checks that the appended lines are readable, not just textually as expected.
    EXPECT_EQ(IniDocument::Parse(document.Serialize()).Get("Options", "Verify"), "1");
  }
}

TEST(IniDocumentTest, NamesThatCouldNotBeReadBackAreNotWritten) {
  struct Row {
    std::string section;
    std::string key;
  };
  // Names that the reader would split, misread or never match are refused: a section containing
  // `]` or a line break, a key containing `=` or CR, either with bytes outside UTF-8, an empty or
  // blank key, or a key starting with `[`, `;` or `#`.
  const Row rows[] = {
      {"Files]x", "Source"},
      {"Fi\nles", "Source"},
      {"Fil\xE9s", "Source"},
      {"Files", "So=urce"},
      {"Files", "Sou\rrce"},
      {"Files",
       "Sour\xE7"
       "e"},
      {"Files", ""},
      {"Files", "  "},
      {"Files", "[Source"},
      {"Files", ";Source"},
      {"Files", "#Source"},
  };
  const std::string before = "[Files]\nSource=a\n";
  for (const auto& [section, key] : rows) {
    SCOPED_TRACE(::testing::PrintToString(section + " / " + key));
    IniDocument document = IniDocument::Parse(before);
    document.Set(section, key, "b");
    // A refused `Set` leaves the document byte-identical.
    EXPECT_EQ(document.Serialize(), before);
  }
}

TEST(IniDocumentTest, AnyValueRoundTripsAndAddsNoLine) {
  std::string long_list = "/home/user/source/";
  // CR-separated entries are added until the value reaches at least 3000 bytes, which exercises
  // long multi-line values.
  for (int i = 0; long_list.size() < 3000; ++i) long_list += "\rfile " + std::to_string(i) + ".bin";
  const std::vector<std::string> values = {
      "",
      "plain",
      "a\rb",
      "a\nb",
      "a\r\nb",
      "\r\n\r\n",
      "a=b",
      "=",
      ";not a comment",
      "#not a comment",
      "[Files]",
      "[",
      "%",
      "%41",
      "%%",
      "  leading and trailing  ",
      " ",
      "\t tabs \t",
      "\"quoted\"",
      "\"",
      "\"\"",
      "\" half",
      "half \"",
      "Русский",
      "Ёлка № 5",
      "caf\xE9 \xFF\xFE",
      std::string("nul\0inside", 10),
      "\x7F\x01\x1F",
      "\xEF\xBB\xBF",
      long_list,
  };
  const std::string before =
      "\xEF\xBB\xBF[Files]\r\nSource=old\r\n[Options]\r\nLanguage=Русский\r\nVerify=1\r\n";
  for (const std::string& value : values) {
    SCOPED_TRACE(::testing::PrintToString(value.substr(0, 60)));
    for (const char* key : {"Source", "Destination"}) {  // a key that exists, a new key
      IniDocument document = IniDocument::Parse(before);
      document.Set("Files", key, value);
      const std::string text = document.Serialize();
      // Encoding must turn every CR and LF inside the value into escapes. Rewriting the existing
      // key keeps the count, and the new key adds exactly one line end.
      EXPECT_EQ(CountLineEnds(text),
                CountLineEnds(before) + (key == std::string("Source") ? 0 : 1));
      const IniDocument read = IniDocument::Parse(text);
      // Stray bytes in a value are escaped, so the written file stays valid UTF-8 and is not
      // re-read as Windows-1251.
      EXPECT_FALSE(read.read_as_windows_1251());
      EXPECT_EQ(read.Get("Files", key), value);
      // Neighbouring keys in another section must survive the write unchanged.
      EXPECT_EQ(read.Get("Options", "Language"), "Русский");
      EXPECT_EQ(read.GetInt("Options", "Verify", 0), 1);
    }
  }
}

TEST(IniDocumentTest, AValueCannotAddASectionOrAKey) {
  // Each value would create a section or a key if its line breaks were written raw.
  for (const std::string value : {"x\n[Evil]\ny=z", "x\r[Evil]\ry=z", "x\r\n[Evil]\r\ny=z",
                                  "x\ny=z", "\n[Evil]", "[Evil]\ny=z\n"}) {
    SCOPED_TRACE(::testing::PrintToString(value));
    IniDocument document = IniDocument::Parse("[Files]\nSource=a\n");
    document.Set("Files", "Destination", value);
    const IniDocument read = IniDocument::Parse(document.Serialize());
    // Neither the injected section nor a key in the target section may appear; the value must read
    // back whole.
    EXPECT_EQ(read.Get("Evil", "y"), std::nullopt);
    EXPECT_EQ(read.Get("Files", "y"), std::nullopt);
    EXPECT_EQ(read.Get("Files", "Destination"), value);
    EXPECT_EQ(read.Get("Files", "Source"), "a");
  }
}

// --- Windows-1251 files ----------------------------------------------------------------------

TEST(IniDocumentTest, AWindows1251FileIsReadAndWrittenBackAsUtf8) {
  // The helper converts the literal text to legacy bytes, mixing Cyrillic names, a quoted value
  // with inner spaces and CR LF line ends.
  const std::string bytes = ToWindows1251(
      u"; Ёлка №1\r\n"
      u"[Русский]\r\n"
      u"F_Source=Откуда:\r\n"
      u"GB_Sound=\" Звуковое оповещение \"\r\n"
      u"CB_ExitOnEnd=Выход по окончанию\r\n"
      u"\r\n"
      u"[English]\r\n"
      u"BtExit=Exit\r\n");
  // ASSERT stops the test here, since everything below relies on the text not being valid UTF-8.
  ASSERT_FALSE(IsValidUtf8(bytes));
  IniDocument document = IniDocument::Parse(bytes);
  EXPECT_TRUE(document.read_as_windows_1251());
  EXPECT_EQ(document.Get("русский", "F_Source"), "Откуда:");
  EXPECT_EQ(document.Get("РУССКИЙ", "gb_sound"), " Звуковое оповещение ");
  EXPECT_EQ(document.Get("Русский", "CB_ExitOnEnd"), "Выход по окончанию");
  EXPECT_EQ(document.Get("English", "BtExit"), "Exit");
  // Keys stay within their section even when the other section has them.
  EXPECT_EQ(document.Get("Русский", "BtExit"), std::nullopt);

  // The new key lands after `CB_ExitOnEnd`, the last key of the section, ahead of the blank line.
  document.Set("Русский", "BtExit", "Выход");
  const std::string utf8 =
      "; Ёлка №1\r\n"
      "[Русский]\r\n"
      "F_Source=Откуда:\r\n"
      "GB_Sound=\" Звуковое оповещение \"\r\n"
      "CB_ExitOnEnd=Выход по окончанию\r\n"
      "BtExit=Выход\r\n"
      "\r\n"
      "[English]\r\n"
      "BtExit=Exit\r\n";
  // After any write the whole file comes out as UTF-8, including untouched lines.
  EXPECT_EQ(document.Serialize(), utf8);
  // The flag still reports how the text was read, after `Set` and `Serialize`.
  EXPECT_TRUE(document.read_as_windows_1251());
  EXPECT_FALSE(IniDocument::Parse(utf8).read_as_windows_1251());
}

TEST(IniDocumentTest, AUtf8FileIsKeptByteForByte) {
  // All of these are valid UTF-8, including the empty text, a lone BOM and mixed line ends, so
  // none may be converted or normalised.
  for (const std::string text :
       {"", "\n", "\r\r\n\n", "\xEF\xBB\xBF", "[Русский]\r\nF_Source=Откуда:", " ; just a note ",
        "[a]\nb=c\rd=e\r\n[f]"}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const IniDocument document = IniDocument::Parse(text);
    EXPECT_FALSE(document.read_as_windows_1251());
    EXPECT_EQ(document.Serialize(), text);
  }
}

// Arbitrary bytes, rich in the characters that mean something to the reader: reading never
// fails or loses a byte, and a value set afterwards reads back.
TEST(IniDocumentTest, AnyBytesParseAndKeepTheirText) {
  using namespace std::string_view_literals;
  // The sv literal keeps the final NUL in the alphabet. The other bytes include a BOM's parts, a
  // lone continuation byte, 0xFF and a cut lead byte, so random strings are often invalid UTF-8.
  constexpr std::string_view kAlphabet = "[]=;#\"% \t\r\nAaЯя\xEF\xBB\xBF\x80\xFF\xD0\x98\0"sv;
  // The seed changes per run and is traced, so a failing run can be repeated with the same seed.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> length(0, 80);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(length(random), ' ');
    for (char& c : bytes) c = kAlphabet[pick(random)];
    IniDocument document = IniDocument::Parse(bytes);
    // The expected output follows the same rule as `Parse`: valid UTF-8 is kept as is, and
    // anything else is converted as a whole from Windows-1251.
    const std::string expected = IsValidUtf8(bytes) ? bytes : Windows1251ToUtf8(bytes);
    // ASSERT ends the loop at the first failing string instead of reporting thousands.
    ASSERT_EQ(document.Serialize(), expected) << ::testing::PrintToString(bytes);
    (void)document.GetInt("A", "a", 0);
    // Section "A" may already exist in the random text, in either case, or be appended. Either way
    // the raw bytes, NULs and stray bytes included, must read back exactly.
    document.Set("A", "a", bytes);
    const IniDocument read = IniDocument::Parse(document.Serialize());
    ASSERT_EQ(read.Get("A", "a"), bytes) << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace tarnbeck::settings
