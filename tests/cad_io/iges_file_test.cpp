// The IGES tokenizer and the pre-read: records, sections, delimiters,
// strings, exponents, the work list and the marks.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cad_io/iges_import.h"
#include "iges_compose.h"

using namespace cad_io;

namespace {

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

}  // namespace

TEST(IgesFile, SameContentWithAnyLineEndGivesTheSameWorkList) {
  const std::vector<IgesEntitySpec> ents = {{110, "0,0,0,10,0,0"}, {102, "2,5,7"}, {110, "0,0,0,1,1,1"},
                                            {110, "1,1,1,2,2,2"},  {124, "1,0,0,0,0,1,0,0,0,0,1,0"}};
  const std::string crlf = iges_compose(ents, "\r\n");
  const std::string expected = iges_work_list_text(iges_preread(crlf, 2));
  EXPECT_FALSE(expected.empty());
  for (const std::string& eol : {std::string("\n"), std::string("\r"), std::string("")}) {
    IgesPreRead pre = iges_preread(iges_compose(ents, eol), 2);
    EXPECT_EQ(pre.refusal, 0);
    EXPECT_EQ(iges_work_list_text(pre), expected) << "line end of " << eol.size() << " bytes";
  }
  EXPECT_EQ(IgesFile::parse(crlf).record_length(), 82);
  EXPECT_EQ(IgesFile::parse(iges_compose(ents, "\n")).record_length(), 81);
  EXPECT_EQ(IgesFile::parse(iges_compose(ents, "")).record_length(), 80);
  // Padding after the terminate record is passed over, and a line end that
  // closes a file of fixed records does not unsettle them.
  EXPECT_EQ(iges_work_list_text(iges_preread(crlf + std::string(160, ' ') + "\x1a", 2)), expected);
  EXPECT_EQ(iges_work_list_text(iges_preread(iges_compose(ents, "") + "\r\n\x1a", 2)), expected);
}

TEST(IgesFile, WorkListFieldsAndMarks) {
  // type 110 at sequence 1, one P line, level 0, no matrix, blank subscript.
  IgesPreRead pre = iges_preread(iges_compose({{110, "0,0,0,10,0,0"}, {102, "1,1"}, {116, "1,2,3,0"}}), 2);
  ASSERT_EQ(pre.refusal, 0);
  // S 1, G 1, D 6: the first P line is record 9.
  EXPECT_EQ(iges_work_list_text(pre).substr(0, iges_work_list_text(pre).find("\r\n")),
            " 110  9  9  1  0  0        1");
  EXPECT_EQ(pre.marks[1], -1);
  ASSERT_EQ(pre.listed.size(), 2u);  // the composite and the point; its member and no matrix
  EXPECT_EQ(pre.work[size_t(pre.listed[0])].type, 102);
}

TEST(IgesFile, TerminateCountsPlaceTheSections) {
  // S 1, G 4, D 20, P 30: entry 7 is records 12 and 13.
  std::vector<IgesEntitySpec> ents;
  for (int i = 0; i < 10; ++i) ents.push_back({110, "0,0,0," + std::to_string(i + 1) + ",0,0"});
  std::string glob = "1H,,1H;," + std::string(3 * 72, ' ') + "4Htest;";
  std::string text = iges_compose(ents, "\n", glob);
  IgesFile f = IgesFile::parse(text);
  ASSERT_EQ(f.refusal(), 0);
  EXPECT_EQ(f.d_offset(), 5);
  EXPECT_EQ(f.directory_count(), 20);
  EXPECT_EQ(f.p_offset(), 25);
  ASSERT_NE(f.entry(7), nullptr);
  EXPECT_EQ(f.record(12).substr(72), "D0000007");
  EXPECT_EQ(f.entry(7)->param_pointer, 4);
  EXPECT_EQ(f.entry(8), nullptr);
  EXPECT_EQ(f.entry(21), nullptr);
}

TEST(IgesFile, RefusalsNameTheirText) {
  const std::string good = iges_compose({{110, "0,0,0,1,0,0"}}, "\n");
  const size_t t = good.rfind("S0000001G");
  struct Case {
    std::string text;
    int refusal;
  } cases[] = {
      {good.substr(0, t), 2012},                                          // no T record
      {replace_all(good, "S0000001G0000001D", "X0000001G0000001D"), 2013},  // no S
      {replace_all(good, "G0000001D0000002P", "G0000001X0000002P"), 2014},  // no D
      {replace_all(good, "D0000002P0000001", "D0000002X0000001"), 2015},    // no P
      {replace_all(good, "D0000002P0000001", "D0000099P0000001"), 2012},    // counts beyond the file
      {replace_all(good, "00000000D0000001", "00000000X0000001"), 2017},    // a directory record without D
  };
  for (const Case& c : cases) {
    IgesPreRead pre = iges_preread(c.text, 17);
    EXPECT_EQ(pre.refusal, c.refusal);
    EXPECT_TRUE(pre.listed.empty()) << "nothing is imported after a refusal";
  }
}

TEST(IgesFile, ParametersTakeStringsExponentsAndDeclaredDelimiters) {
  // A Hollerith string that holds both delimiters, D and E exponents, an
  // empty field and a value right before the terminator.
  std::string text = iges_compose({{406, "3,5H1,2;3,1.5D2,-2.5E-1,,7"}});
  IgesFile f = IgesFile::parse(text);
  IgesParams p;
  ASSERT_TRUE(f.parameters(1, p)) << p.error;
  ASSERT_EQ(p.count(), 6u);
  EXPECT_EQ(p.strings[2], "1,2;3");
  EXPECT_DOUBLE_EQ(p.values[3], 150.0);
  EXPECT_DOUBLE_EQ(p.values[4], -0.25);
  EXPECT_DOUBLE_EQ(p.values[5], 0.0);
  EXPECT_DOUBLE_EQ(p.values[6], 7.0);
  EXPECT_EQ(p.type, 406);

  // The global section declares "/" and "!".
  std::string g = iges_compose({{110, "1/2/3/4/5/6"}}, "\r\n", "1H//1H!/4Htest!");
  g = replace_all(g, "110,1/2/3/4/5/6;", "110/1/2/3/4/5/6!");
  IgesFile f2 = IgesFile::parse(g);
  ASSERT_EQ(f2.parameter_delimiter(), '/');
  ASSERT_TRUE(f2.parameters(1, p)) << p.error;
  EXPECT_EQ(p.count(), 6u);
  EXPECT_DOUBLE_EQ(p.values[6], 6.0);
}

TEST(IgesFile, ParameterListsStopAtTheEndOfTheSection) {
  // A long list across lines reads whole; without a terminator, or with a
  // string running past the section, the read fails instead of running on.
  std::string many;
  for (int i = 1; i <= 5000; ++i) many += std::to_string(i) + ",";
  many += "0";
  IgesFile f = IgesFile::parse(iges_compose({{406, many}}));
  IgesParams p;
  ASSERT_TRUE(f.parameters(1, p)) << p.error;
  EXPECT_EQ(p.count(), 5001u);
  EXPECT_DOUBLE_EQ(p.values[4999], 4999.0);

  std::string cut = replace_all(iges_compose({{110, "0,0,0,1,0,0"}}), "0,0,0,1,0,0;", "0,0,0,1,0,0 ");
  EXPECT_FALSE(IgesFile::parse(cut).parameters(1, p));
  EXPECT_FALSE(IgesFile::parse(iges_compose({{406, "1,90Hshort"}})).parameters(1, p));
  EXPECT_FALSE(IgesFile::parse(iges_compose({{110, "1,2,x3"}})).parameters(1, p));
}

TEST(IgesFile, MarksAreSizedFromTheDirectoryAndIgnoreWildPointers) {
  // Pointers far beyond the directory, negative or huge, mark nothing.
  IgesPreRead pre = iges_preread(iges_compose({{102, "3,999999,-5,3"}, {110, "0,0,0,1,0,0"}}), 2);
  ASSERT_EQ(pre.refusal, 0);
  EXPECT_EQ(pre.marks.size(), 4u + 2u);
  EXPECT_EQ(pre.marks[3], -1);
}

TEST(IgesFile, FuzzFindingsStayHarmless) {
  // Inputs the fuzzer once produced: each must parse without a crash.
  std::ifstream list(std::string(CAD_IO_FIXTURES) + "/fuzz/list.txt");
  ASSERT_TRUE(list) << "the list of fuzz findings is missing";
  std::string name;
  int inputs = 0;
  while (std::getline(list, name)) {
    if (name.empty()) continue;
    std::ifstream in(std::string(CAD_IO_FIXTURES) + "/fuzz/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    ++inputs;
    std::stringstream ss;
    ss << in.rdbuf();
    IgesPreRead pre = iges_preread(ss.str(), 2);
    IgesConverter conv(pre.file, 0.01, nullptr);
    for (const IgesDirectoryEntry& e : pre.file.entries()) {
      try {
        if (e.type == 116) conv.point(e.sequence);
        else if (e.type == 114 || e.type == 118 || e.type == 128) conv.surface(e.sequence);
        else conv.curve(e.sequence, identity_matrix());
      } catch (const IgesRefused&) {
      } catch (const IgesFormatError&) {
      }
    }
  }
  EXPECT_GT(inputs, 0);
}
