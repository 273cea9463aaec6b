// The VDA-FS layers without the program: cards into statements, statements
// into store records, and the writer's cards back through both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "cad_io/vda_convert.h"
#include "cad_io/vda_write.h"
#include "support/file_bytes.h"

namespace {

using namespace cad_io;

VdaStatements statements(const std::string& text, std::string* error = nullptr, int64_t* line = nullptr,
                         std::vector<VdaMessage>* notes = nullptr) {
  LineReader in = LineReader::from_text(text);
  std::string e;
  int64_t l = 0;
  auto st = read_vda_statements(in, e, l, notes);
  if (error) *error = e;
  if (line) *line = l;
  return st;
}

VdaResult convert(const std::string& text, int64_t start = 1) {
  const auto st = statements(text);
  VdaOptions o;
  o.start_record = start;
  return convert_vda(st, index_vda(st, {}), o);
}

// A record of the result by store number.
double rec(const VdaResult& r, int64_t record, int64_t start = 1) { return r.records.at(size_t(record - start)); }

// The u ranges of the blocks of the element or group at `base`.
std::vector<std::pair<double, double>> ranges(const VdaResult& r, int64_t list) {
  std::vector<std::pair<double, double>> out;
  for (int k = 1; k <= int(rec(r, list)); ++k) {
    const int64_t b = int64_t(rec(r, list + k));
    out.emplace_back(rec(r, b + 2), rec(r, b + 4));
  }
  return out;
}

TEST(VdaTokens, CardsOfAnyLayoutGiveTheSameStatements) {
  const std::string card72 = "C1 = CURVE / 1, 0., 1.,\n 2, 0., 1., 0., 0., 0., 0.\n";
  std::string card80;
  for (const char* c : {"C1 = CURVE / 1, 0., 1.,", " 2, 0., 1., 0., 0., 0., 0."}) {
    std::string s = c;
    s.resize(72, ' ');
    card80 += s + "00001230\r\n";
  }
  for (const std::string& text :
       {card72, card80, std::string("c1 = curve / 1, 0., 1.,\r\r\n 2, 0., 1.,\r 0., 0.,\n\n 0., 0.")}) {
    const auto st = statements(text);
    ASSERT_EQ(st.size(), 1u) << text;
    EXPECT_EQ(st[0].name, "C1");
    EXPECT_EQ(st[0].keyword, "CURVE");
    std::vector<std::string_view> f;
    split_fields(st[0].params, f);
    ASSERT_EQ(f.size(), 10u) << st[0].params;
    EXPECT_EQ(f[3], "2");
  }
}

// Cards written back to back without line ends are records of 80 columns
// (or 72, without the sequence field): the statements, and the lines they
// are reported on, are those of the same cards one to a line.
TEST(VdaTokens, FixedRecordsWithoutLineEndsReadAsTheCardsOneToALine) {
  const std::string dir = std::string(CAD_IO_FIXTURES) + "/vda/";
  const auto lined = statements(file_bytes(dir + "bracket.vda"));
  ASSERT_GT(lined.size(), 3u);
  std::string eighty = file_bytes(dir + "bracket_records80.vda");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"80 columns", eighty},
      // 2160 bytes: whole records of 72 and of 80 columns alike.
      {"72 columns", file_bytes(dir + "bracket_records72.vda")},
      {"80 columns, one line end at the end", eighty + "\r\n"},
      {"80 columns, an end-of-file mark", eighty + "\x1a"},
      {"80 columns, LF ends", [&] {
         std::string t;
         for (size_t at = 0; at < eighty.size(); at += 80) t += eighty.substr(at, 80) + "\n";
         return t;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto st = statements(c.text, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(st.size(), lined.size());
    for (size_t i = 0; i < st.size(); ++i) {
      EXPECT_EQ(st[i].name, lined[i].name);
      EXPECT_EQ(st[i].params, lined[i].params);
      EXPECT_EQ(st[i].line, lined[i].line);
    }
  }
  // A line of 81 to 159 columns that is no run of records still stops reading.
  std::string error;
  int64_t line = 0;
  statements("P1 = POINT / 1, 2, 3\n" + std::string(100, 'X') + "\n", &error, &line);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(line, 2);
}

// A header's count of free-text lines is trusted only up to the first card
// that opens a statement: a count too high cost the statements after it.
TEST(VdaTokens, HeaderTextEndsAtItsCountOrAtTheFirstStatement) {
  const std::string curve = "C1 = CURVE / 1, 0., 1.,\n 2, 0., 20., 10., 0., 0., 0.\n";
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;
    int note;  // 0: none
    int64_t first_line;
  } cases[] = {
      {"count as held", "H = HEADER / 2\nUNITS : MM\nSENDER = A. N. OTHER / DEPT 5\nP1 = POINT / 1, 2, 3\n", {"P1"}, 0, 4},
      {"statements at once", "T = HEADER / 5\n" + curve + "C2 = CURVE / 1, 0., 1., 1, 0., 0., 0.\nP1 = POINT / 1, 2, 3\n",
       {"C1", "C2", "P1"}, kVdaHeaderShort, 2},
      {"one line fewer", "T = HEADER / 3\ntext\n\n" + curve + "P1 = POINT / 1, 2, 3\n", {"C1", "P1"}, kVdaHeaderShort, 4},
      {"a set opened", "T = HEADER / 3\ntext\nS1 = BEGINSET\nP1 = POINT / 1, 2, 3\n", {"S1", "P1"}, kVdaHeaderShort, 3},
      {"fewer announced than held", "T = HEADER / 1\ntext\nmore text\nP1 = POINT / 1, 2, 3\n", {"P1"}, 0, 4},
      {"count beyond the file", "T = HEADER / 30\ntext\nmore text\n", {}, kVdaHeaderPastEnd, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<VdaMessage> notes;
    const auto st = statements(c.text, nullptr, nullptr, &notes);
    ASSERT_EQ(st.size(), c.names.size());
    for (size_t i = 0; i < st.size(); ++i) {
      EXPECT_EQ(st[i].name, c.names[i]);
      EXPECT_TRUE(st[i].complete);
    }
    if (!st.empty()) {
      EXPECT_EQ(st[0].line, c.first_line);
    }
    if (c.names.size() > 1 && c.names[0] == "C1") {
      EXPECT_EQ(st[0].params, "1, 0., 1.,2, 0., 20., 10., 0., 0., 0.");
    }
    ASSERT_EQ(notes.size(), c.note ? 1u : 0u);
    if (c.note) {
      EXPECT_EQ(notes[0].text, c.note);
      EXPECT_EQ(notes[0].statement, c.text.substr(0, 1));
      EXPECT_EQ(notes[0].line, 1);
    }
  }
  // A card too long to be one still stops reading, in the header's text too.
  std::string error;
  int64_t line = 0;
  const auto st = statements(
      "H = HEADER / 2\ntext\nmore text\nP1 = POINT / 1, 2, 3\n" + std::string(81, 'X') + "\nP2 = POINT / 4, 5, 6\n",
      &error, &line);
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].name, "P1");
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(line, 5);
  statements("H = HEADER / 2\n" + std::string(100, 'X') + "\nP1 = POINT / 1, 2, 3\n", &error, &line);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(line, 2);
}

TEST(VdaTokens, NumbersAndStatementsCutShort) {
  double v = 1;
  EXPECT_TRUE(parse_number("", v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(parse_number(" +1.5D2 ", v));
  EXPECT_EQ(v, 150);
  EXPECT_TRUE(parse_number("-.5", v));
  EXPECT_EQ(v, -0.5);
  EXPECT_FALSE(parse_number("1.2.3", v));
  EXPECT_FALSE(parse_number("SURF7", v));
  const auto st = statements("C1 = CURVE / 1, 0., 1.,\nP1 = POINT / 1, 2, 3\nC2 = CURVE / 1,");
  ASSERT_EQ(st.size(), 3u);
  EXPECT_FALSE(st[0].complete);
  EXPECT_TRUE(st[1].complete);
  EXPECT_FALSE(st[2].complete);
}

// A field loses blanks and tabs at both ends and NULs at its end only;
// every other byte stays, wherever it stands.
TEST(VdaTokens, FieldsAreTrimmedOfBlanksAndTrailingNuls) {
  using namespace std::string_view_literals;
  const std::pair<std::string_view, std::string_view> cases[] = {
      {""sv, ""sv},           {" \t \0"sv, ""sv},       {"  a b\t"sv, "a b"sv},   {"\0a\0"sv, "\0a"sv},
      {"a\0 \0\t"sv, "a"sv}, {"\ra\n"sv, "\ra\n"sv}, {"\xA0x\xFF"sv, "\xA0x\xFF"sv},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(trim(text), want) << text.size();
}

// Statements lie end to end in one text: each keeps exactly its own name,
// keyword and parameters, whatever its neighbours hold or lack.
// Small blocks of the heap left holding bytes other than zeros, as a
// long-running program's are: memory taken next is then not zeroed by
// chance.
void leave_heap_dirty() {
  std::vector<std::unique_ptr<char[]>> blocks;
  for (size_t n = 1; n <= 2048; n += 7) {
    blocks.emplace_back(new char[n]);
    std::memset(blocks.back().get(), '7', n);
  }
}

TEST(VdaTokens, EachStatementKeepsItsOwnTexts) {
  const std::string long_name(60, 'N');
  leave_heap_dirty();
  const auto st = statements(long_name + "=POINT/1,2,3\n"
                             "= POINT / 4,5,6\n"
                             "G1 = GROUP\n"
                             "C1 = CURVE / 1, 0.,\n"
                             "   1.,\n"
                             "C3 = CURVE / 5,\n"
                             "  6\n"
                             "P2 = point / 7,8,9 \n"
                             "E =  /\n"
                             "t1 = text / a`z{@[~\x80\xE1\xFA_qrstuvwxyz0189\n" +
                             // A head card ending in its "/" goes on with a card that is no
                             // statement; a ";" after the last parameter ends a statement.
                             std::string(64, 'M') + "=POINT/\n"
                             "2.123456789,5,6;\n"
                             "P3 = POINT / 1,\n"
                             " 2,3;\n"
                             "P4 = POINT /\n"
                             "P5 = POINT / ;\n"
                             "C2 = CURVE / 1,\n"
                             "  2.,");
  struct Want {
    std::string name, keyword, params;
    int64_t line;
    bool complete;
  };
  const Want want[] = {{long_name, "POINT", "1,2,3", 1, true}, {"", "POINT", "4,5,6", 2, true},
                       {"G1", "GROUP", "", 3, true},           {"C1", "CURVE", "1, 0.,1.,", 4, false},
                       {"C3", "CURVE", "5,6", 6, true},        {"P2", "POINT", "7,8,9", 8, true},
                       {"E", "", "", 9, true},
                       // Only a to z are letters to upper-case.
                       {"T1", "TEXT", "A`Z{@[~\x80\xE1\xFA_QRSTUVWXYZ0189", 10, true},
                       {std::string(64, 'M'), "POINT", "2.123456789,5,6", 11, true},
                       {"P3", "POINT", "1,2,3", 13, true},
                       {"P4", "POINT", "", 15, true},
                       {"P5", "POINT", "", 16, true},
                       {"C2", "CURVE", "1,2.,", 17, false}};
  ASSERT_EQ(st.size(), std::size(want));
  size_t i = 0;
  for (const VdaStatement s : st) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.name, want[i].name);
    EXPECT_EQ(s.keyword, want[i].keyword);
    EXPECT_EQ(s.params, want[i].params);
    EXPECT_EQ(s.line, want[i].line);
    EXPECT_EQ(s.complete, want[i].complete);
    // Numbers read where the list keeps them stop at the statement's end,
    // as those of a copy do, whatever text the next statement begins with.
    VdaNumbers in_place;
    std::vector<double> copied;
    EXPECT_EQ(parse_plain_numbers(s, in_place), parse_plain_numbers(std::string(s.params), copied));
    EXPECT_EQ(std::vector<double>(in_place.begin(), in_place.end()), copied);
    ++i;
  }
}

// Letters are upper-cased however long the text and wherever a byte falls in
// it: every byte value, at every place from the first column to the last of
// names, keywords and parameters of many lengths.
TEST(VdaTokens, OnlyLettersAreUpperCasedAtEveryPlace) {
  const auto upper = [](std::string t) {
    for (char& c : t)
      if (c >= 'a' && c <= 'z') c = char(c - 32);
    return t;
  };
  // Every byte a card may hold between its first and last character.
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    if (b != '\n' && b != '\r') bytes += char(b);
  std::string text;
  std::vector<std::string> names, keywords, params;
  size_t at = 0;
  for (size_t length = 1; length <= 40; ++length)
    for (size_t shift = 0; shift < 17; ++shift) {
      std::string p = "q";
      for (size_t i = 0; i < length; ++i) p += bytes[(at++) % bytes.size()];
      p += "z";
      const std::string name = "n" + std::string(shift % 9, 'b') + "y", keyword = "k" + std::string(shift, 'w');
      text += name + "=" + keyword + "/" + p + "\n";
      names.push_back(upper(name)), keywords.push_back(upper(keyword)), params.push_back(upper(p));
    }
  const auto st = statements(text);
  ASSERT_EQ(st.size(), params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    ASSERT_EQ(st[i].name, names[i]) << i;
    ASSERT_EQ(st[i].keyword, keywords[i]) << i;
    ASSERT_EQ(st[i].params, params[i]) << i;
  }
}

// Every decimal form a file may hold converts to the very double the C
// library's correctly rounded strtod gives: digit counts on both sides of 15,
// leading zeros, signs, E and D exponents near the limits of exact powers.
TEST(VdaTokens, NumbersConvertToTheCorrectlyRoundedDouble) {
  std::mt19937_64 gen(11);
  auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += char('0' + gen() % 10);
    return d;
  };
  // The same numbers as parameter lists, which the converter reads in one
  // pass: blanks around the fields, a trailing ",".
  std::string list;
  std::vector<double> wanted, got_list;
  int one_pass = 0;
  for (int n = 0; n < 200000; ++n) {
    std::string text = (gen() % 3 == 0 ? "-" : gen() % 5 == 0 ? "+" : "") + std::string(gen() % 4 == 0 ? "00" : "");
    text += digits(int(gen() % 12));
    if (gen() % 4 != 0) text += "." + digits(int(gen() % 14));
    if (text.find_first_of("0123456789") == std::string::npos) text += "7";
    if (gen() % 3 == 0) {
      text += gen() % 2 ? "E" : "D";
      text += gen() % 2 ? "-" : gen() % 2 ? "+" : "";
      text += std::to_string(gen() % 30);
    }
    std::string c = text;
    std::replace(c.begin(), c.end(), 'D', 'E');
    const double want = std::strtod(c.c_str(), nullptr);
    double got = 0;
    ASSERT_TRUE(parse_number(text, got)) << text;
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text << " " << got << " " << want;
    list += std::string(gen() % 2, ' ') + text + std::string(gen() % 2, ' ');
    wanted.push_back(want);
    if (gen() % 8 == 0) {
      if (gen() % 2) list += ",";
      // Lists holding a number of more than 15 digits go field by field.
      if (parse_plain_numbers(list, got_list)) {
        ++one_pass;
        ASSERT_EQ(got_list.size(), wanted.size()) << list;
        ASSERT_EQ(std::memcmp(got_list.data(), wanted.data(), wanted.size() * sizeof(double)), 0) << list;
      }
      list.clear(), wanted.clear();
    } else {
      list += ",";
    }
  }
  EXPECT_GT(one_pass, 2000);
  // Lists the one pass leaves to the field-by-field reading.
  for (const char* odd : {"", " ", "1,,2", "1, ,2", "1;2", "1,2,,", "1.5E", "1E1234", "12345678901234567", "A1"})
    EXPECT_FALSE(parse_plain_numbers(odd, got_list)) << odd;
  // A NUL inside the list is a character like any other, not its end.
  for (const std::string& odd : {std::string("1,2\0", 4), std::string("1,\0 2", 5), std::string("1.5\0E3", 6)})
    EXPECT_FALSE(parse_plain_numbers(odd, got_list)) << odd.size();
}

// The one-pass reading of a parameter list is a shortcut: wherever it takes
// a list, it gives the very doubles the field-by-field reading gives, and it
// leaves to that reading every list it cannot take whole. Lists with awkward
// numbers, in place in a statement (continued across cards) and as a copy.
TEST(VdaTokens, OnePassNumbersAreTheFieldByFieldOnes) {
  struct Case {
    const char* params;
    bool one_pass;  // whether the one pass takes it
  } cases[] = {
      {"1,-2,+3,-0,+0.,-.5,.5,5.,-5.", true},
      {"007,-0007.250,000.000,0.0000000000000001", true},
      {"123456789012345,-12345678.9012345,.123456789012345", true},  // 15 digits
      {"00000000000000001.5,0.00000000000000012,-0.0000000000000000", true},  // leading zeros past 15
      {"1234567890123456,1.234567890123456,9007199254740993", false},  // 16 digits and more
      {"1E3,1E-3,1D3,-2.5D-4,.5E+2,5.E1,1e22,1E-22,1.5e2", true},
      {"1E23,1E-23,1E400,1.5E,1E+,E5", false},
      {"1,2,", true},
      {" 1 , 2 ,\t3\t, 4 , ", true},
      {"1,,2", false},
      {"1, ,2", false},
      {",1", false},
      {"1 2", false},
      {"1.2.3", false},
      {"-", false},
      {".", false},
      {"+.E1", false},
      {"1-", false},
      {"0x10", false},
      {"1,2;3", false},
      {"00000000000000000000000000000000000000000000000000000000000000001", false},  // longer than a field
  };
  std::vector<double> got;
  // One room for every list, as a read keeps it from statement to statement.
  VdaNumbers got_in_place;
  std::vector<std::string_view> fields;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const bool plain = parse_plain_numbers(c.params, got);
    EXPECT_EQ(plain, c.one_pass);
    // In place in a statement, its last card's numbers after those of the first.
    const std::string text = std::string("C1 = CURVE / 9,\n ") + c.params + "\n";
    const auto st = statements(text);
    ASSERT_EQ(st.size(), 1u);
    const std::string params = std::string(st[0].params);
    EXPECT_EQ(parse_plain_numbers(st[0], got_in_place), parse_plain_numbers(params, got));
    EXPECT_EQ(std::vector<double>(got_in_place.begin(), got_in_place.end()), got);
    if (!parse_plain_numbers(params, got)) continue;
    split_fields(params, fields);
    ASSERT_EQ(fields.size(), got.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      double v = 0;
      ASSERT_TRUE(parse_number(fields[i], v)) << fields[i];
      EXPECT_EQ(std::memcmp(&v, &got[i], sizeof v), 0) << fields[i] << " " << v << " " << got[i];
    }
  }
  // Long statements, whose room is taken by their commas: every number of
  // a list of short ones and of one of long ones, ended by a number or a
  // ",", read in place from their continuation cards.
  std::string ones, longs;
  for (int i = 0; i < 5000; ++i) ones += "1,";
  for (int i = 0; i < 700; ++i) longs += "-123456.789012, " + std::to_string(i) + ".5,";
  for (const std::string& list : {ones, ones + "7", longs, longs + "7"}) {
    std::string text = "C1 = CURVE / ";
    for (size_t at = 0; at < list.size();) {
      const size_t cut = std::min(list.size(), list.rfind(',', at + 50) + 1);
      text += list.substr(at, (cut > at ? cut : list.size()) - at) + "\n ";
      at = cut > at ? cut : list.size();
    }
    const auto st = statements(text);
    ASSERT_EQ(st.size(), 1u);
    ASSERT_TRUE(parse_plain_numbers(st[0], got_in_place));
    got.assign(got_in_place.begin(), got_in_place.end());
    const std::string params(st[0].params);
    split_fields(params, fields);
    ASSERT_EQ(got.size(), list.back() == ',' ? std::count(list.begin(), list.end(), ',')
                                             : std::count(list.begin(), list.end(), ',') + 1);
    ASSERT_EQ(got.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      double v = 0;
      ASSERT_TRUE(parse_number(fields[i], v));
      ASSERT_EQ(std::memcmp(&v, &got[i], sizeof v), 0) << i;
    }
  }
}

TEST(VdaConvert, CurveParametersBecomeBlockRanges) {
  const auto r = convert(
      "C1 = CURVE / 2, 0., 1., 2., 2, 0., 1., 0., 0., 0., 0.,\n 2, 1., 1., 0., 0., 0., 0.\n"
      "C2 = CURVE / 1, 10., 20., 2, 0., 1., 0., 0., 0., 0.\n");
  ASSERT_EQ(r.row_bases.size(), 2u);
  EXPECT_EQ(ranges(r, r.row_bases[0] + 15), (std::vector<std::pair<double, double>>{{0, 0.5}, {0.5, 1}}));
  EXPECT_EQ(ranges(r, r.row_bases[1] + 15), (std::vector<std::pair<double, double>>{{0, 1}}));
  // Header and the second block's coefficients as the file gives them.
  const int64_t b = r.row_bases[0];
  EXPECT_EQ(rec(r, b + 1), 10);
  EXPECT_EQ(rec(r, b + 2), -1);
  const int64_t second = int64_t(rec(r, b + 17));
  EXPECT_EQ(rec(r, second), 2);
  EXPECT_EQ(rec(r, second + 1), 1);
  EXPECT_EQ(rec(r, second + 8), 1.0);  // x: 1 + 1 s
  EXPECT_EQ(rec(r, second + 9), 1.0);
  EXPECT_EQ(r.curves, 2);
}

TEST(VdaConvert, BadStatementsAreSkippedWholeAndNamed) {
  struct Case {
    const char* text;
  } cases[] = {
      {"C1 = CURVE / 1, 5., 5., 2, 0., 1., 0., 0., 0., 0."},           // equal parameters
      {"C1 = CURVE / 2, 0., 1., 2., 2, 0., 1., 0., 0., 0., 0."},       // second segment missing
      {"C1 = CURVE / 99999999, 0., 1."},                               // count beyond the statement
      {"C1 = CURVE / 1, 0., 1., 31, 0., 1."},                          // order above 30
      {"C1 = SURF / 99999, 99999, 0., 1., 0., 1."},                    // patch counts beyond the statement
      {"C1 = CURVE / 1, 0., 1., 2, 0., A, 0., 0., 0., 0."},            // not a number
      {"C1 = CIRCLE / 0, 0, 0, 10, 1, 0, 0, 0, 1, 0, 30, 30"},         // zero arc
      {"C1 = CIRCLE / 0, 0, 0, 10, 1, 0, 0, 2, 0, 0, 0, 90"},          // parallel directions
      {"C1 = CURVE / 1, 0., 1., 2, 0., 1e308, 0., 0., 0., 0.\nC2 = CIRCLE / 0,0,0, 1e308, 1,0,0, 0,1,0, 0, 90"},
      {"C1 = CURVE / 1, 0., 1.,"},                                     // the file ends inside it
  };
  for (const Case& c : cases) {
    const auto r = convert(std::string(c.text) + "\nP1 = POINT / 1, 2, 3\n");
    SCOPED_TRACE(c.text);
    EXPECT_EQ(r.points.size(), 1u);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages.back().text, kVdaBadStatement);
    EXPECT_EQ(r.messages.back().statement, std::string(c.text).find("C2") != std::string::npos ? "C2" : "C1");
    EXPECT_TRUE(r.row_bases.empty() || std::string(c.text).find("C2") != std::string::npos);
  }
}

// A segment count or order is a number rounded half to even, whole or not,
// and must lie within the statement: at its bounds, just past them, and
// written as a whole number in other forms.
TEST(VdaConvert, CountsAndOrdersRoundHalfToEvenWithinTheStatement) {
  struct Case {
    const char *count, *order;
    int want;  // the block's order, 0: the statement is refused
  } cases[] = {
      {"1", "2", 2},     {"1.", "2.", 2},   {"1.4", "2.5", 2}, {"+1", "1.5", 2}, {"1", "2E0", 2},
      {"1", "20D-1", 2}, {"0.5", "2", 0},   {"0", "2", 0},     {"-0", "2", 0},   {"1", "0.49", 0},
      {"1", "3.5", 0},   {"1", "1", 1},     {"1", "0.5", 0},   {"1", "-2", 0},   {"2.5", "2", 0},
      {"1", "2.0000000000000004", 2},       {"1", "1.9999999999999998", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.count) + " " + c.order);
    const auto r = convert("C1 = CURVE / " + std::string(c.count) + ", 0., 1., " + c.order + ", 1., 2., 3., 4., 5., 6.\n");
    if (c.want == 0) {
      EXPECT_TRUE(r.row_bases.empty());
      continue;
    }
    ASSERT_EQ(r.row_bases.size(), 1u);
    const int64_t block = int64_t(rec(r, r.row_bases[0] + 16));
    EXPECT_EQ(rec(r, block), double(c.want));
  }
}

// Values given to lead the block come first, untouched, and the read's
// records follow them exactly as without them: surfaces, faces and a
// statement taken back for a value beyond the range of a real included.
TEST(VdaConvert, LeadValuesComeFirstAndTheRecordsFollowUnchanged) {
  const std::string dir = std::string(CAD_IO_FIXTURES) + "/vda/";
  const std::string overflow =
      "C1 = CURVE / 1, 0., 1., 2, 0., 1., 2., 1., 3., 4.\n"
      "C2 = CIRCLE / 0,0,0, 1e308, 1,0,0, 0,1,0, 0, 90\n"
      "C3 = CURVE / 1, 0., 1., 2, 5., 1., 0., 0., 0., 0.\n";
  for (const std::string& text : {file_bytes(dir + "bracket.vda"), file_bytes(dir + "face.vda"), overflow}) {
    const auto st = statements(text);
    const VdaIndex index = index_vda(st, {});
    const std::vector<double> lead = {0.0, 7.0, -1.0, 2.5};
    VdaOptions o;
    o.start_record = int64_t(lead.size());
    const VdaResult alone = convert_vda(st, index, o);
    o.lead = &lead;
    const VdaResult behind = convert_vda(st, index, o);
    ASSERT_FALSE(alone.records.empty());
    EXPECT_EQ(alone.lead, 0u);
    EXPECT_EQ(behind.lead, lead.size());
    std::vector<double> expected = lead;
    expected.insert(expected.end(), alone.records.begin(), alone.records.end());
    EXPECT_EQ(behind.records, expected);
    EXPECT_EQ(behind.row_bases, alone.row_bases);
    EXPECT_EQ(behind.messages.size(), alone.messages.size());
  }
}

// A read of thousands of elements grows its block stretch by stretch: an
// element across the end of a stretch keeps zeros in its reserved records
// and its values where they belong, whatever lies before it.
TEST(VdaConvert, ElementsAcrossTheBlocksGrowthKeepZerosAndValues) {
  std::string text;
  const int n = 1500;
  for (int k = 1; k <= n; ++k)
    text += "C" + std::to_string(k) + " = CURVE / 1, 0., 1., 2, " + std::to_string(k) + ".,1., 2.,3., 4.,5.\n";
  for (const int64_t start : {int64_t(1), int64_t(8000)}) {
    const auto r = convert(text, start);
    ASSERT_EQ(r.row_bases.size(), size_t(n));
    ASSERT_GT(r.records.size(), 5u * 8192u);
    for (int k = 1; k <= n; ++k) {
      SCOPED_TRACE(k);
      const int64_t b = r.row_bases[size_t(k - 1)];
      EXPECT_EQ(rec(r, b, start), 0.0);
      for (int64_t f = 4; f <= 14; ++f) ASSERT_EQ(rec(r, b + f, start), 0.0) << f;
      const int64_t block = int64_t(rec(r, b + 16, start));
      EXPECT_EQ(rec(r, block + 6, start), 0.0);
      EXPECT_EQ(rec(r, block + 8, start), double(k));
      EXPECT_EQ(rec(r, block + 13, start), 5.0);
    }
  }
}

TEST(VdaConvert, CirclesAreCubicPiecesOfAtMostNinetyDegrees) {
  const auto full = convert("K = CIRCLE / 0, 0, 0, 10, 1, 0, 0, 0, 1, 0, 0, 360\n");
  ASSERT_EQ(full.row_bases.size(), 1u);
  EXPECT_EQ(ranges(full, full.row_bases[0] + 15),
            (std::vector<std::pair<double, double>>{{0, 0.25}, {0.25, 0.5}, {0.5, 0.75}, {0.75, 1}}));
  EXPECT_EQ(full.last_radius, 10);

  const auto quarter = convert("K = CIRCLE / 0, 0, 0, 10, 1, 0, 0, 0, 1, 0, 0, 90\n");
  const int64_t b = int64_t(rec(quarter, quarter.row_bases[0] + 16));
  double mid[3];
  for (int a = 0; a < 3; ++a) {
    mid[a] = 0;
    for (int i = 3; i >= 0; --i) mid[a] = mid[a] * 0.5 + rec(quarter, b + 8 + 4 * a + i);
  }
  EXPECT_NEAR(mid[0], 7.0711, 1e-4);
  EXPECT_NEAR(mid[1], 7.0711, 1e-4);
  EXPECT_NEAR(mid[2], 0, 1e-12);

  // An end angle before the start runs on through 360 degrees.
  const auto back = convert("K = CIRCLE / 0, 0, 0, 10, 1, 0, 0, 0, 1, 0, 0, -90\n");
  EXPECT_EQ(ranges(back, back.row_bases[0] + 15).size(), 3u);
  EXPECT_TRUE(back.messages.empty());
  const auto wide = convert("K = CIRCLE / 0,0,0, 1, 1,0,0, 0,1,0, 0, 90.5\n");
  EXPECT_EQ(ranges(wide, wide.row_bases[0] + 15).size(), 2u);
}

TEST(VdaConvert, SurfaceGivesPatchListAndFourBoundaryLists) {
  const std::string surf =
      "S1 = SURF / 2, 1, 0., 1., 2., 0., 1.,\n"
      " 2, 2, 0., 1., 0., 0., 0., 0., 1., 0., 0., 0., 0., 0.,\n"
      " 2, 2, 1., 1., 0., 0., 0., 0., 1., 0., 0., 0., 0., 0.\n";
  const auto r = convert(surf);
  // Patch list at record 1: two patches, then nps and npt.
  EXPECT_EQ(rec(r, 1), 2);
  EXPECT_EQ(ranges(r, 1), (std::vector<std::pair<double, double>>{{0, 1}, {1, 2}}));
  const int64_t p2 = int64_t(rec(r, 3));
  EXPECT_EQ(rec(r, p2 + 3), 0);  // v start
  EXPECT_EQ(rec(r, p2 + 5), 1);  // v end
  ASSERT_EQ(r.row_bases.size(), 1u);
  const int64_t b = r.row_bases[0];
  EXPECT_EQ(rec(r, b - 2), 2);  // nps
  EXPECT_EQ(rec(r, b - 1), 1);  // npt
  EXPECT_EQ(rec(r, b + 2), 1);
  EXPECT_EQ(rec(r, b + 5), 1);
  EXPECT_EQ(rec(r, b + 16), double(b + 18));
  EXPECT_EQ(rec(r, b + 17), 1);
  const size_t counts[4] = {2, 1, 2, 1};
  for (int k = 0; k < 4; ++k) {
    const double e = rec(r, b + 18 + k);
    EXPECT_EQ(e < 0, k < 3);
    const auto rg = ranges(r, int64_t(std::fabs(e)));
    ASSERT_EQ(rg.size(), counts[k]);
    if (counts[k] == 2) {
      EXPECT_EQ(rg, (std::vector<std::pair<double, double>>{{0, 0.5}, {0.5, 1}}));
    }
  }
  // A FACE naming the surface leaves it the patch list only.
  const auto f = convert(surf + "F1 = FACE / S1, 0\n");
  EXPECT_EQ(f.row_bases.size(), 1u);  // the face
  EXPECT_EQ(f.surfaces, 1);
}

// The index lists each importable statement with its name, kind, number
// within the kind and flag, and keeps the names itself: through the
// statements given up, copies and moves, the index copied from gone.
TEST(VdaConvert, TheIndexKeepsItsNamesThroughCopiesAndMoves) {
  const std::string curve = " = CURVE / 1, 0., 1., 2, 0., 1., 0., 0., 0., 0.\n";
  const std::string longest(50, 'L');
  VdaStatements st = statements(
      curve + longest + " = CURVE / 1, 0., 1.,\n 2, 0., 1., 0., 0., 0., 0.\n" + "S1 = SURF / 1, 1, 0., 1., 0., 1.,\n 2, 2, 0., 1., 0., 0., 0., 0., 1., 0., 0., 0., 0., 0.\n" +
      "P1 = POINT / 1., 2., 3.\nG = GROUP / C\nK1 = CONS / S1, " + longest + ",\n 0., 1., 1, 0., 1., 2, 0., 1., 0., 0.\n");
  const auto listing = [](const VdaIndex& idx) {
    std::vector<std::string> out;
    for (const VdaIndexEntry& e : idx.entries)
      out.push_back(std::string(std::string_view(e.name)) + " " + std::to_string(e.kind) + " " + std::to_string(e.number) +
                    " " + std::to_string(e.flag) + " " + std::to_string(e.statement));
    return out;
  };
  const std::vector<std::string> want = {" 2 1 1 0", longest + " 2 2 -1 1", "S1 1 1 1 2", "G 4 1 1 4", "K1 5 1 1 5"};
  auto first = std::make_unique<VdaIndex>(index_vda(st, {}));
  st.give_up();
  EXPECT_EQ(listing(*first), want);
  VdaIndex copy(*first), assigned;
  assigned = *first;
  std::fill(first->names.begin(), first->names.end(), '#');
  first.reset();
  EXPECT_EQ(listing(copy), want);
  EXPECT_EQ(listing(assigned), want);
  const VdaIndex moved(std::move(copy));
  VdaIndex move_assigned;
  move_assigned = std::move(assigned);
  EXPECT_EQ(listing(moved), want);
  EXPECT_EQ(listing(move_assigned), want);
}

TEST(VdaConvert, KeywordsAreMatchedAsWordsNotSubstrings) {
  const auto r = convert(
      "SURF1 = CURVE / 1, 0., 1., 2, 0., 1., 0., 0., 0., 0.\n"
      "CV = CONS / SURF7, CURVE12, 0., 1., 1, 0., 1., 2, 0., 1., 0., 0.\n");
  EXPECT_EQ(r.curves, 1);
  EXPECT_EQ(r.surfaces, 0);
  EXPECT_EQ(r.cons, 0);  // both its references lead nowhere: skipped
  std::vector<int> texts;
  for (const auto& m : r.messages) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<int>{kVdaConsSurfaceMissing, kVdaConsCurveMissing}));
}

TEST(VdaConvert, FaceListsCurvesAndConsLoopByLoop) {
  std::string t = "S1 = SURF / 1, 1, 0., 1., 0., 1.,\n 2, 2, 0., 1., 0., 0., 0., 0., 1., 0., 0., 0., 0., 0.\n";
  for (int k = 1; k <= 4; ++k) {
    const std::string n = std::to_string(k);
    t += "C" + n + " = CURVE / 1, 0., 1., 2, 0., 1., 0., 0., 0., 0.\n";
    t += "K" + n + " = CONS / S1, C" + n + ", 0., 1., 1, 0., 1., 2, 0., 1., 0., 0.\n";
  }
  t += "F1 = FACE / S1, 2, 3, K1, 0., 1., K2, 0., 1.,\n K3, 0., 1., 1, K4, 0., 1.\n";
  const auto r = convert(t);
  ASSERT_EQ(r.row_bases.size(), 1u);  // curves named by CONS get no row; the surface is named by the face
  const int64_t b = r.row_bases[0];
  EXPECT_EQ(rec(r, b + 15), 2);
  auto signs = [&](int64_t list, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += rec(r, list + i) < 0 ? '-' : rec(r, list + i) > 0 ? '+' : '0';
    return s;
  };
  EXPECT_EQ(signs(int64_t(rec(r, b + 16)), 3), "--+");
  EXPECT_EQ(signs(int64_t(rec(r, b + 19)), 3), "--+");
  EXPECT_EQ(signs(int64_t(rec(r, b + 17)), 1), "+");
  EXPECT_EQ(signs(int64_t(rec(r, b + 20)), 1), "+");
  EXPECT_EQ(rec(r, b + 18), 1);  // the surface's patch list
  EXPECT_TRUE(r.messages.empty());
}

// A statement that refers to what was not read before it is skipped whole,
// with a message naming it: nothing is stored that refers to nothing, and
// what it would have taken over (a curve, a surface) stays its own element.
TEST(VdaConvert, StatementsReferringToNothingAreSkippedAndNamed) {
  const std::string surf = "S1 = SURF / 1, 1, 0., 1., 0., 1.,\n 2, 2, 0., 1., 0., 0., 0., 0., 1., 0., 0., 0., 0., 0.\n";
  const std::string c1 = "C1 = CURVE / 1, 0., 1., 2, 0., 1., 0., 0., 0., 0.\n";
  const std::string k1 = "K1 = CONS / S1, C1, 0., 1., 1, 0., 1., 2, 0., 1., 0., 0.\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<int> messages;  // of the conversion
    std::string skipped;        // the statement they name
    int rows, cons, faces;
  } cases[] = {
      {"CONS of a missing curve", surf + "K1 = CONS / S1, C9, 0., 1., 1, 0., 1., 2, 0., 1., 0., 0.\n",
       {kVdaConsCurveMissing}, "K1", 1, 0, 0},
      {"CONS on a missing surface", c1 + "K1 = CONS / S9, C1, 0., 1., 1, 0., 1., 2, 0., 1., 0., 0.\n",
       {kVdaConsSurfaceMissing}, "K1", 1, 0, 0},
      {"CONS of a curve that was skipped", surf + "C1 = CURVE / 1, 5., 5., 2, 0., 1., 0., 0., 0., 0.\n" + k1,
       {kVdaBadStatement, kVdaConsCurveMissing}, "K1", 1, 0, 0},
      {"FACE on a missing surface", surf + c1 + k1 + "F1 = FACE / S9, 1, 1, K1, 0., 1.\n", {kVdaFaceSurfaceMissing},
       "F1", 1, 1, 0},
      {"FACE naming a missing CONS", surf + c1 + k1 + "F1 = FACE / S1, 1, 2, K1, 0., 1., K7, 0., 1.\n",
       {kVdaFaceConsMissing}, "F1", 1, 1, 0},
      {"FACE naming a CONS that was skipped",
       surf + "K1 = CONS / S1, C9, 0., 1., 1, 0., 1., 2, 0., 1., 0., 0.\nF1 = FACE / S1, 1, 1, K1, 0., 1.\n",
       {kVdaConsCurveMissing, kVdaFaceConsMissing}, "F1", 1, 0, 0},
      {"all there", surf + c1 + k1 + "F1 = FACE / S1, 1, 1, K1, 0., 1.\n", {}, "", 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = convert(c.text + "P1 = POINT / 1, 2, 3\n");
    std::vector<int> texts;
    for (const auto& m : r.messages) texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages);
    if (!c.skipped.empty()) {
      EXPECT_EQ(r.messages.back().statement, c.skipped);
      EXPECT_GT(r.messages.back().line, 1);
    }
    // The surface (or the curve) is the one row when nothing takes it over;
    // a face stored in its place is the row otherwise.
    EXPECT_EQ(int(r.row_bases.size()), c.rows);
    EXPECT_EQ(r.cons, c.cons);
    EXPECT_EQ(r.faces, c.faces);
    EXPECT_EQ(r.points.size(), 1u);
    // Every record a face or surface element lists is a record of the read.
    for (int64_t b : r.row_bases) {
      const int m = int(rec(r, b + 15));
      for (int i = 1; i <= m * (rec(r, b + 2) > 0 && c.faces ? 2 : 1); ++i) EXPECT_NE(rec(r, b + 15 + i), 0);
    }
  }
}

// A segment of more coefficients than the store holds (30) is refused once,
// naming its statement; 30 are read.
TEST(VdaConvert, SegmentsBeyondThirtyCoefficientsAreRefusedByName) {
  // A statement on cards of at most 72 columns, cut after a ",".
  auto cards = [](const std::string& statement) {
    std::string out, card;
    for (char c : statement) {
      card += c;
      if (c == ',' && card.size() > 60) out += card + "\n", card = " ";
    }
    return out + card + "\n";
  };
  auto curve = [&](int order) {
    std::string t = "C1 = CURVE / 1, 0., 1., " + std::to_string(order);
    for (int k = 0; k < 3 * order; ++k) t += k % order == 1 ? ", 1." : ", 0.";
    return cards(t);
  };
  auto surface = [&](int ku) {
    std::string t = "S1 = SURF / 1, 1, 0., 1., 0., 1., " + std::to_string(ku) + ", 2";
    for (int k = 0; k < 3 * ku * 2; ++k) t += ", 0.5";
    return cards(t);
  };
  for (int order : {30, 31}) {
    SCOPED_TRACE(order);
    for (const std::string& text : {curve(order), surface(order)}) {
      const auto r = convert(text + "P1 = POINT / 1, 2, 3\n");
      EXPECT_EQ(r.points.size(), 1u);
      if (order == 30) {
        EXPECT_EQ(r.row_bases.size(), 1u);
        continue;
      }
      EXPECT_TRUE(r.row_bases.empty());
      EXPECT_TRUE(r.records.empty());
      ASSERT_EQ(r.messages.size(), 1u);
      EXPECT_EQ(r.messages[0].text, kVdaOrderAbove30);
      EXPECT_EQ(r.messages[0].statement, text.substr(0, 2));
    }
  }
}

TEST(VdaWriter, CardsHeaderNamesAndSequenceNumbers) {
  VdaWriter w;
  w.header();
  VdaSegment s;
  s.coef = {std::vector<double>{12, -0.25, 1.0 / 3, 0}, {0, 1, 0, 0}, {1e-9, 0, 0, 123456.5}};
  w.curve({s});
  w.curve({s, s});
  w.point(1, 2.5, -3);
  w.finish();
  std::vector<std::string> cards;
  const std::string& t = w.text();
  for (size_t p = 0, e; (e = t.find("\r\n", p)) != std::string::npos; p = e + 2) cards.push_back(t.substr(p, e - p));
  ASSERT_GT(cards.size(), 25u);
  EXPECT_EQ(cards[0], "ORVASK = HEADER / 20" + std::string(52, ' ') + "00001000");
  EXPECT_EQ(cards[20].substr(72), "00001200");
  EXPECT_EQ(cards[22], std::string("CRV1 = CURVE/1,0.,1.,").append(51, ' ') + "00001220");
  for (size_t i = 22; i < cards.size(); ++i) {
    EXPECT_EQ(cards[i].size(), 80u) << cards[i];
    EXPECT_EQ(cards[i].substr(72), "0000" + std::to_string(1220 + 10 * (i - 22)));
  }
  EXPECT_EQ(cards[23].substr(0, 8), "4,12.,-0");
  EXPECT_NE(t.find("CRV2 = CURVE/2,0.,1.,2.,"), std::string::npos);
  EXPECT_NE(t.find("PNT1 = POINT/1.0,2.5,-3.0 "), std::string::npos);

  // Read back: the same coefficients.
  const auto r = convert(t);
  ASSERT_EQ(r.row_bases.size(), 2u);
  ASSERT_EQ(r.points.size(), 1u);
  EXPECT_EQ(r.points[0], (std::array<double, 3>{1, 2.5, -3}));
  const int64_t blk = int64_t(rec(r, r.row_bases[0] + 16));
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(rec(r, blk + 8 + 4 * a + i), s.coef[size_t(a)][size_t(i)], 1e-12);
  EXPECT_TRUE(r.messages.empty());
}

}  // namespace
