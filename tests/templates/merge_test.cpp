// Merging result text files: the line rules of both kinds, and the options
// menu's merge on files whose modification times set the order.

#include <QLineEdit>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/app_fixture.h"
#include "commands/options.h"
#include "frame/kept_files.h"
#include "frame/texts.h"
#include "support/fuzz_inputs.h"
#include "support/write_fault.h"
#include "templates/merge.h"

namespace {

std::string merged(const std::vector<std::string>& files, int kind, bool digits = false) {
  std::vector<std::string_view> views(files.begin(), files.end());
  return templates::merge_result_texts(views, kind, digits);
}

TEST(Merge, Keys) {
  EXPECT_EQ(templates::merge_key("PUNTO;  P1;X;1.0;"), "PUNTO;P1;");
  EXPECT_EQ(templates::merge_key("PUNTO;P1"), "PUNTO;");
  EXPECT_EQ(templates::merge_key("no separator"), "");
}

TEST(Merge, KindTwoTakesEachElementFromTheFirstFileThatHasIt) {
  const std::string a = "TITLE A\r\nPT;P1;X;1;\r\nPT;P2;X;2;\r\nPT;P1;Y;3;\r\n";
  const std::string b = "TITLE B\r\nPT; P1;Z;9;\r\nPT;P3;X;4;\r\nPT;P3;Y;;5\r\nPT;P3;Z;6;\r\n";
  // P1 of b is dropped (leading blanks do not matter), even its Z that a lacks;
  // a line whose fourth field is empty while a fifth follows is dropped.
  EXPECT_EQ(merged({a, b}, 2), "TITLE A\r\nPT;P1;X;1;\r\nPT;P2;X;2;\r\nPT;P1;Y;3;\r\nPT;P3;X;4;\r\nPT;P3;Z;6;\r\n");
  EXPECT_EQ(merged({a, b}, 1), "TITLE A\r\nPT;P1;X;1;\r\nPT;P2;X;2;\r\nPT;P1;Y;3;\r\n"
                               "PT; P1;Z;9;\r\nPT;P3;X;4;\r\nPT;P3;Y;;5\r\nPT;P3;Z;6;\r\n");
  // Digit names only; an empty input is passed over and its title never used.
  EXPECT_EQ(merged({"", "T\nPT; 12;X;1;\nPT;A1;X;1;\nPT;;X;1;\n"}, 2, true), "T\r\nPT; 12;X;1;\r\n");
  EXPECT_EQ(merged({"", ""}, 1), "");
}

// The merge's kept fuzz inputs, cut in three as the fuzzer cuts them: kind 2
// never writes more than kind 1, and both end every line with CR LF.
TEST(Merge, KeptFuzzInputsKeepTheMergesPromises) {
  for (const auto& [path, text] :
       testing_support::kept_fuzz_inputs(std::filesystem::path(TEMPLATES_FIXTURES) / "fuzz" / "merge")) {
    SCOPED_TRACE(path.string());
    const size_t a = text.size() / 3, b = 2 * text.size() / 3;
    const std::vector<std::string> inputs = {text.substr(0, a), text.substr(a, b - a), text.substr(b)};
    const std::string one = merged(inputs, 1);
    const std::string two = merged(inputs, 2, text.size() % 2 == 1);
    EXPECT_LE(two.size(), one.size());
    for (const std::string& out : {one, two}) {
      if (!out.empty()) {
        EXPECT_EQ(out.substr(out.size() - 2), "\r\n") << out;
      }
    }
  }
}

class MergeFiles : public AppTest {
 protected:
  MergeFiles() { EXPECT_EQ(start(14), std::nullopt); }
  std::string put(const std::string& name, const std::string& text, int minutes_ago) {
    const auto host = drive.host("c:\\K_T_R\\temp") / name;
    std::ofstream(host, std::ios::binary) << text;
    std::filesystem::last_write_time(host, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::minutes(minutes_ago));
    return "c:\\K_T_R\\temp\\" + name;
  }
};

TEST_F(MergeFiles, OldestFirstAndTheOutputMayNotBeAnInput) {
  // Chosen newest first; merged oldest first.
  const std::string c = put("c.txt", "TC\r\nc1\r\n", 1);
  const std::string a = put("a.txt", "TA\r\na1\r\na2\r\n", 30);
  const std::string b = put("b.txt", "TB\r\nb1\r\n", 10);
  const std::string folder = "c:\\K_T_R\\temp";
  drive.boxes().queue(rt::Bytes(folder + std::string(1, '\0') + "c.txt" + '\0' + "a.txt" + '\0' + "b.txt"));
  drive.boxes().queue(rt::Bytes(b));  // refused: an input
  drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\all.txt"));
  templates::combina_txt(1);
  EXPECT_EQ(drive.read("c:\\K_T_R\\temp\\all.txt"), "TA\r\na1\r\na2\r\nb1\r\nc1\r\n");
  EXPECT_EQ(drive.read(b), "TB\r\nb1\r\n");
  bool refused = false;
  for (const auto& r : drive.boxes().records())
    if (r.text() == frame::text(7285) + b) refused = true;
  EXPECT_TRUE(refused);
  EXPECT_FALSE(forms::Vorlan().Text4->isVisible());

  // A cancelled output dialog writes nothing.
  drive.boxes().queue(rt::Bytes(a));
  templates::combina_txt(2);
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\none.txt"));
  EXPECT_EQ(drive.read(a), "TA\r\na1\r\na2\r\n");
}

// A merge over an earlier output on a full disk keeps that output whole
// and says so once, after the question that allowed it.
TEST_F(MergeFiles, AMergeThatCannotBeWrittenKeepsTheEarlierOutput) {
  const std::string a = put("a.txt", "TA\r\na1\r\n", 30);
  const std::string out = put("all.txt", "an earlier merge\r\n", 5);
  const auto shown = testing_support::messages_of_refused_write(
      drive.boxes(), {rt::Bytes(a), rt::Bytes(out), platform::kYes}, drive.host(out), ENOSPC,
      [] { templates::combina_txt(1); });
  EXPECT_EQ(drive.read(out), "an earlier merge\r\n");
  EXPECT_FALSE(testing_support::anything_beside(drive.host(out)));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], frame::write_failure_text(out, rt::kDiskFull));
}

}  // namespace
