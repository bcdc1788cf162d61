// File names in the order list: the quoted form gives back every name,
// whatever bytes it holds, and ends where the reader ends it.
#include "model/format/listed_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The buffer gets its full size beforehand because QuoteName writes through a bare pointer; its
// return value is the length used, which cuts off the spare room.
std::string Quote(const std::string& name) {
  std::vector<char> quoted(QuotedNameCapacity(name.size()));
  return std::string(quoted.data(), QuoteName(name.data(), name.size(), quoted.data()));
}

// Reads the quoted form back as the order list's reader does, which
// meets no CR or LF inside a line. False when the form does not end in its
// quote or has a bad escape.
bool Unquote(const std::string& quoted, std::string* name) {
  if (quoted.empty() || quoted[0] != kNameQuote) return false;
  if (quoted.find_first_of("\r\n") != std::string::npos) return false;
  std::vector<char> bytes;
  std::size_t end = 0;
  if (UnquoteName(quoted.data(), quoted.size(), &bytes, &end) != UnquoteProblem::kNone) return false;
  name->assign(bytes.begin(), bytes.end());
  // The end is the index just past the closing quote, so equality also proves that nothing follows
  // the quoted form.
  return end == quoted.size();
}

// The names holding '%' show why that byte needs an escape of its own: "%41" quoted as it stands
// would read back as "A".
TEST(QuoteName, GivesBackEveryNameWhateverBytesItHolds) {
  std::vector<std::string> names = {
      "x.bin", "x b.bin", " ", "\"", "\"lead", "tail\"", "%", "%25", "%41", "50% \"off\"", "cr\r", "\n", "\r\n",
      "\0nul\0"s, std::string(1019, '%'),
  };
  std::string everyByte;
  // The counter is an int because a char could not reach 256, and the loop would not end. Each
  // byte is tried between two letters, then all of them together in one name.
  for (int byte = 0; byte < 256; ++byte) {
    everyByte.push_back(static_cast<char>(byte));
    names.push_back("a"s + static_cast<char>(byte) + "z");
  }
  names.push_back(everyByte);
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    const std::string quoted = Quote(name);
    EXPECT_LE(quoted.size(), QuotedNameCapacity(name.size()));
    std::string back;
    ASSERT_TRUE(Unquote(quoted, &back)) << testing::PrintToString(quoted);
    EXPECT_EQ(back, name);
  }
}

// A space would end an unquoted name, a CR or LF its line, and a leading quote would make it look
// quoted. A quote further in, a '%' or a tab does no harm there, so those names stay plain.
TEST(NameNeedsQuotes, QuotesWhatWouldEndTheNameOrItsLine) {
  const struct {
    std::string name;
    bool needs;
  } cases[] = {
      {"x.bin", false}, {"100%.bin", false}, {"tail\".bin", false}, {"tab\t.bin", false},
      {"\"lead.bin", true}, {"x b.bin", true}, {" ", true}, {"cr\r.bin", true}, {"lf\n.bin", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(NameNeedsQuotes(c.name.data(), c.name.size()), c.needs);
  }
}

// The refused cases include "% 2" and "%-1", which a strtol-style parser would take as numbers
// because it skips blanks and accepts a sign.
TEST(DecodeEscape, TakesTwoHexDigitsOfEitherCaseAndNothingElse) {
  const struct {
    const char* escape;
    bool decoded;
    char byte;
  } cases[] = {
      {"%22", true, '"'}, {"%0A", true, '\n'}, {"%0d", true, '\r'}, {"%fF", true, '\xFF'}, {"%00", true, '\0'},
      {"%G0", false, 0},  {"%0G", false, 0},   {"%2 ", false, 0},   {"% 2", false, 0},     {"%-1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escape);
    char byte = 0;
    EXPECT_EQ(DecodeEscape(c.escape, &byte), c.decoded);
    if (c.decoded) {
      EXPECT_EQ(byte, c.byte);
    }
  }
}

// The end depends on the outcome: just past the closing quote on success, 0 for a name that is not
// ended, and the index of the '%' for a bad escape. In "\"ab%2\"" the '%' is at 3, and the quote
// after the 2 counts as a wrong digit, not as the end. A text cut off right after its '%' is a bad
// escape too, though it also lacks its closing quote.
TEST(UnquoteName, EndsAtTheClosingQuoteOrPointsAtTheFault) {
  const struct {
    std::string quoted;
    UnquoteProblem problem;
    std::size_t end;
    std::string name;
  } cases[] = {
      {"\"x b.bin\"", UnquoteProblem::kNone, 9, "x b.bin"},
      {"\"\"", UnquoteProblem::kNone, 2, ""},
      {"\"a%22b\" rest", UnquoteProblem::kNone, 7, "a\"b"},
      {"\"%25%0d%0A\"", UnquoteProblem::kNone, 11, "%\r\n"},
      {"\"open", UnquoteProblem::kNotEnded, 0, ""},
      {"\"", UnquoteProblem::kNotEnded, 0, ""},
      {"\"ab%2\"", UnquoteProblem::kBadEscape, 3, ""},
      {"\"ab%", UnquoteProblem::kBadEscape, 3, ""},
      {"\"ab%zz\"", UnquoteProblem::kBadEscape, 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.quoted));
    std::vector<char> name;
    // No case expects 99, so the check below fails if any outcome, a fault included, leaves the
    // end unset.
    std::size_t end = 99;
    EXPECT_EQ(UnquoteName(c.quoted.data(), c.quoted.size(), &name, &end), c.problem);
    EXPECT_EQ(end, c.end);
    if (c.problem == UnquoteProblem::kNone) {
      EXPECT_EQ(std::string(name.begin(), name.end()), c.name);
    }
  }
}

}  // namespace
