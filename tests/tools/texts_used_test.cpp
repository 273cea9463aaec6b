// Every text number the program asks for must be in the message tables of
// both languages. The code states its numbers in one of three forms:
//   coge_cadtext(N, M, ...)   records N to M (literals)
//   text(N)  or  text(N, M)   record N, or N to M
//   // texts: 4950-4958 4967   numbers reached by computed lookups

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "installer/installer.h"

namespace fs = std::filesystem;

namespace {

// Number -> first place that asks for it ("file:line").
using Asked = std::map<int, std::string>;

void add_range(Asked& asked, int first, int last, const std::string& where) {
  // A pair that runs backwards counts as its first number alone: (5, 4) records 5 and not 4.
  if (last < first) last = first;
  // emplace leaves an existing entry untouched, so a number asked for in several places keeps the
  // first place recorded.
  for (int n = first; n <= last; ++n) asked.emplace(n, where);
}

// Matches over the whole text rather than line by line, so a call broken across lines is still
// found. Arguments must be plain digits: 4950 + i matches nothing, and such numbers have to be
// declared in a texts: comment.
void scan(const std::string& source, const std::string& file, Asked& asked) {
  static const std::regex lookup(R"(\bcoge_cadtext\s*\(\s*(\d+)\s*,\s*(\d+)\s*,)");
  // An underscore is a word character, so \b keeps error_text(7, 2) and coge_cadtext( from
  // matching here.
  static const std::regex text(R"(\btext\s*\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))");
  // Only spaces and tabs may stand between the numbers, so a declaration ends with its line or at
  // the first word that is not a number.
  static const std::regex declared(R"(//\s*texts:((?:[ \t]+\d+(?:-\d+)?)+))");
  static const std::regex item(R"((\d+)(?:-(\d+))?)");
  auto line_of = [&](std::ptrdiff_t offset) {
    return file + ":" + std::to_string(1 + std::count(source.begin(), source.begin() + offset, '\n'));
  };
  for (const std::regex* re : {&lookup, &text}) {
    for (std::sregex_iterator m(source.begin(), source.end(), *re), end; m != end; ++m) {
      const int first = std::stoi((*m)[1]);
      add_range(asked, first, (*m)[2].matched ? std::stoi((*m)[2]) : first, line_of(m->position()));
    }
  }
  for (std::sregex_iterator m(source.begin(), source.end(), declared), end; m != end; ++m) {
    // A named copy, because the iterators below point into this string for the whole loop.
    const std::string list = (*m)[1];
    for (std::sregex_iterator i(list.begin(), list.end(), item); i != end; ++i) {
      const int first = std::stoi((*i)[1]);
      add_range(asked, first, (*i)[2].matched ? std::stoi((*i)[2]) : first, line_of(m->position()));
    }
  }
}

fs::path source_dir() {
  // A non-empty environment variable wins over the path compiled in; an empty one counts as unset.
  const char* env = std::getenv("KTR_SOURCE_DIR");
  return env && *env ? fs::path(env) : fs::path(KTR_SOURCE_DIR);
}

}  // namespace

TEST(TextsUsed, ScannerReadsLookupsCallsAndDeclaredRanges) {
  Asked asked;
  scan("coge_cadtext(251, 252, tip);\n"
       "coge_cadtext(5, 4, out);  coge_cadtext(4950 + i, 4950 + i, s);\n"
       "title = text(3); msg = text( 1339 , 1340 ); error_text(7, 2); text(n);\n"
       "// texts: 4967-4969 5093\n",
       "f.cpp", asked);
  // The map is ordered by number, so the expected string is too, whatever order the source asks
  // in.
  std::string found;
  for (const auto& [n, where] : asked) found += std::to_string(n) + "@" + where + " ";
  EXPECT_EQ(found,
            "3@f.cpp:3 5@f.cpp:2 251@f.cpp:1 252@f.cpp:1 1339@f.cpp:3 1340@f.cpp:3 "
            "4967@f.cpp:4 4968@f.cpp:4 4969@f.cpp:4 5093@f.cpp:4 ");
}

TEST(TextsUsed, EveryTextTheCodeAsksForIsInBothMessageTables) {
  const fs::path root = source_dir();
  ASSERT_TRUE(fs::is_directory(root / "src")) << root;
  Asked asked;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    scan(source, fs::relative(entry.path(), root).generic_string(), asked);
  }
  int tables = 0;
  for (const auto& e : installer::read_manifest(KTR_DATA_DIR)) {
    if (e.output != "text_gen.dat" && e.output != "text_gen_i.dat") continue;
    ++tables;
    const auto table = installer::read_text_table(fs::path(KTR_DATA_DIR) / e.source);
    std::string missing;
    for (const auto& [n, where] : asked)
      if (!table.count(n)) missing += "\n  text " + std::to_string(n) + " (" + where + ")";
    EXPECT_TRUE(missing.empty()) << e.source.generic_string() << " lacks:" << missing;
  }
  // Without this count, a manifest naming neither table would pass with nothing compared.
  EXPECT_EQ(tables, 2);
}
