// Whole-file rewrites of the installation's data keep the old file when a
// write fails.
#include <sys/resource.h>

#include <QPlainTextEdit>
#include <csignal>
#include <limits>

#include "app/presets.h"
#include "app_fixture.h"
#include "forms/side_forms.h"
#include "frame/settings_files.h"
#include "frame/texts.h"

namespace {
// Limits the size of every file the process writes while it lives, as a full
// disk or a quota would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = old_;
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit old_{};
  void (*previous_)(int) = nullptr;
};
}  // namespace

// A value that is no number never reaches the parameters file: it is
// reported once and the file keeps every line as it was.
TEST_F(AppTest, ANonFiniteParameterIsRefusedBeforeTheFileIsTouched) {
  std::string activo;
  for (int i = 1; i <= 16; ++i) activo += std::to_string(100 + i) + ".5 ' line " + std::to_string(i) + "\n";
  drive.write_text("c:\\K_T_R\\data\\activo.prm", activo);
  const std::string before = drive.read("c:\\K_T_R\\data\\activo.prm");
  for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    const size_t boxes = error_reports().size();
    frame::rewrite_active_line(12, bad);
    EXPECT_EQ(error_reports().size(), boxes + 1);
    EXPECT_EQ(drive.read("c:\\K_T_R\\data\\activo.prm"), before);
  }
}

TEST_F(AppTest, AFailedRewriteKeepsTheOldFileAndIsReported) {
  rt::Trap t("test ");
  frame::open_message_table(t, 1);
  std::string activo;
  for (int i = 1; i <= 16; ++i) activo += std::to_string(100 + i) + ".5 ' the comment of line " + std::to_string(i) + "\n";
  std::string preset;
  for (int i = 0; i < 342; ++i) preset += "item\n";
  drive.write_text("c:\\K_T_R\\data\\menuacti.tot", preset);
  std::string bar;
  for (int i = 1; i <= 48; ++i) bar += std::string(4, '1') + " jtna " + std::string(90, 'a' + char(i % 26));
  struct Case {
    const char* file;
    std::string content;
    rlim_t limit;  // within the old file, so that an in-place write would half succeed
    std::function<void()> rewrite;
  };
  const Case cases[] = {
      {"c:\\K_T_R\\data\\activo.prm", activo, 100, [] { frame::rewrite_active_line(12, 2); }},
      {"c:\\K_T_R\\data\\menuacti.tad", std::string(700, '\x01'), 100, [] { app::opcion1(); }},
      {"c:\\K_T_R\\data\\menudos.dat", bar, 150,
       [] {
         frame::state().current_dos_button = 2;
         forms::Inputtext().Text1->setPlainText("new caption");
         forms::Inputtext().Command1_Click();
       }},
  };
  for (const auto& c : cases) {
    const size_t boxes = error_reports().size();
    drive.write_text(c.file, c.content);
    const std::string before = drive.read(c.file);
    {
      FileSizeLimit limit(c.limit);
      c.rewrite();
    }
    EXPECT_EQ(drive.read(c.file), before) << c.file;
    EXPECT_GT(error_reports().size(), boxes) << c.file;
    // Without the limit the same rewrite goes through.
    c.rewrite();
    EXPECT_NE(drive.read(c.file), before) << c.file;
  }
  // Nothing written on the side is left behind.
  for (const auto& e : std::filesystem::directory_iterator(drive.host("c:\\K_T_R\\data")))
    EXPECT_EQ(e.path().extension().string().find(".new"), std::string::npos) << e.path();
}
