// The standard file and help menus (open, save as, page set-up, print, help
// contents) and the machining job run from the command execution, in the
// general application with curves in the store.

#include <QPalette>

#include <algorithm>
#include <cmath>

#include "../geometry/geo_fixture.h"
#include "cad_io/file_menu.h"
#include "commands/execution.h"
#include "commands/menus.h"
#include "commands/options.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/kept_files.h"
#include "frame/texts.h"
#include "job_esc.h"
#include "machining/jobs.h"
#include "machining/state.h"
#include "machining/tool_path_records.h"
#include "platform/dialogs.h"
#include "platform/help.h"
#include "view/elements.h"
#include "view/printing.h"
#include "view/surface.h"
#include "support/write_fault.h"

namespace {

using Kind = platform::ScriptedDialogs::Record::Kind;

class StandardMenus : public GeoTest {
 protected:
  StandardMenus() { machining::state() = {}; }
  ~StandardMenus() override {
    view::set_print_file({});
    platform::set_help_viewer({});
  }
  const platform::ScriptedDialogs::Record& last_box() { return drive.boxes().asked(drive.boxes().count() - 1); }
  // A line 100 long chosen as the contour, a 10 mm tool in force; the
  // curve's number.
  int line_contour() {
    const int curve = add_curve({{{0, 0, 0}, {100, 0, 0}}});
    frame::state().int_settings[frame::kCurrentCurve] = curve;
    machining::state().machining_tool_radius = 5;
    geometry::model().current_radius = 5;
    return curve;
  }
};

}  // namespace

TEST_F(StandardMenus, SaveAsWritesTheShownGeometryAndOpenReadsItBack) {
  ASSERT_TRUE(started);
  ASSERT_EQ(add_curve({{{0, 0, 0}, {100, 0, 0}}}), 1);
  const char* path = "c:\\K_T_R\\temp\\menu.vda";

  drive.boxes().queue(rt::Bytes());  // cancelled
  commands::mnuFileSaveAs_Click();
  EXPECT_FALSE(drive.exists(path));
  EXPECT_EQ(last_box().kind, Kind::kFile);
  EXPECT_EQ(last_box().file.title, frame::text(3260));
  EXPECT_TRUE(last_box().file.save);
  EXPECT_NE(last_box().file.initial_folder, "e:\\");

  drive.boxes().queue(rt::Bytes(path));
  commands::mnuFileSaveAs_Click();
  ASSERT_TRUE(drive.exists(path));
  EXPECT_NE(drive.read(path).find("CURVE/"), std::string::npos);

  drive.boxes().queue(rt::Bytes());
  commands::mnuFileOpen_Click();
  EXPECT_EQ(geometry::model().curve_count, 1);
  EXPECT_EQ(last_box().file.title, frame::text(3267));
  drive.boxes().queue(rt::Bytes(path));
  commands::mnuFileOpen_Click();
  EXPECT_EQ(geometry::model().curve_count, 2);
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(StandardMenus, PrintAsksForThePrinterReportsFailuresAndRestoresTheSurface) {
  ASSERT_TRUE(started);
  auto& surface = *forms::Vorlan().Picture1;
  const QColor back(12, 34, 56);
  surface.set_back_colour(back);
  const std::string pdf = drive.host("c:\\K_T_R\\temp\\print.pdf").string();
  view::set_print_file(QString::fromStdString(pdf));

  drive.boxes().queue(platform::kCancel);
  commands::mnuFilePrint_Click();
  EXPECT_EQ(last_box().kind, Kind::kPrinter);
  EXPECT_EQ(last_box().printer.title, frame::text(3251));
  EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\print.pdf"));

  drive.boxes().queue(platform::kOk);
  commands::mnuFilePrint_Click();
  EXPECT_TRUE(drive.exists("c:\\K_T_R\\temp\\print.pdf"));
  EXPECT_EQ(surface.back_colour(), back);
  EXPECT_TRUE(error_reports().empty());

  // A printer that cannot print is reported, and the surface comes back.
  view::set_print_file(QString::fromStdString(drive.host("c:\\K_T_R\\no_such_folder\\x.pdf").string()));
  drive.boxes().queue(platform::kOk);
  commands::mnuFilePrint_Click();
  EXPECT_EQ(error_reports().size(), 1u);
  EXPECT_EQ(surface.back_colour(), back);

  // Page set-up: its own title; a cancel is no failure.
  drive.boxes().queue(platform::kCancel);
  commands::mnuFilePageSetup_Click();
  EXPECT_EQ(last_box().printer.title, frame::text(3255));
  EXPECT_TRUE(last_box().printer.page_setup);
  EXPECT_EQ(error_reports().size(), 1u);
}

TEST_F(StandardMenus, HelpContentsOpensTheHelpFileOrSaysWhyNot) {
  ASSERT_TRUE(started);
  std::vector<std::string> opened;
  platform::set_help_viewer([&](const rt::Bytes& host) { opened.push_back(host); });
  auto& s = frame::state();

  s.help_file.clear();
  commands::mnuHelpContents_Click();
  EXPECT_EQ(last_box().message.text, frame::text(3215) + frame::text(3216));
  EXPECT_EQ(last_box().message.icon, platform::kInformation);

  s.help_file = "c:\\K_T_R\\data\\general_sp.chm";
  const size_t shown = drive.boxes().count();
  commands::mnuHelpContents_Click();
  ASSERT_EQ(drive.boxes().count(), shown + 1);
  EXPECT_NE(last_box().message.text.find(s.help_file), std::string::npos);
  EXPECT_EQ(last_box().message.buttons, platform::kOkOnly);
  EXPECT_TRUE(opened.empty());

  drive.write_text(s.help_file, "contents");
  commands::mnuHelpContents_Click();
  EXPECT_EQ(drive.boxes().count(), shown + 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], drive.host(s.help_file).string());
  EXPECT_TRUE(error_reports().empty());
}

TEST_F(StandardMenus, AJobPutsTheToolPathBesideTheSelectedContour) {
  ASSERT_TRUE(started);
  ASSERT_EQ(line_contour(), 1);
  auto& s = frame::state();
  auto& c = commands::state();
  drive.boxes().queue(platform::kYes);
  c.current_command = 39;
  commands::tratamiento();
  EXPECT_EQ(machining::state().job_stopped, 0);
  EXPECT_EQ(s.int_settings[frame::kContourPointsCurrent], 1);
  ASSERT_EQ(s.int_settings[frame::kToolPathElementCount], 1);
  const std::string points = drive.read(machining::kToolPathPointsFile);
  ASSERT_EQ(points.size() % machining::kToolPathSlot, 0u);
  const size_t n = points.size() / machining::kToolPathSlot;
  ASSERT_GT(n, 2u);
  // The points as drawn (each moved by the element's radius along its
  // direction): none nearer the line than the radius, and those at the
  // radius (all but the leads) follow the whole line.
  const auto element = machining::tool_path_index_layout.decode(drive.read(machining::kToolPathIndexFile));
  double from = 1e9, to = -1e9;
  for (size_t i = 0; i < n; ++i) {
    const auto record =
        machining::tool_path_point_layout.decode(points.substr(i * machining::kToolPathSlot, machining::kToolPathSlot));
    if (record.code < 0) continue;  // the element's program head
    const auto drawn = view::tool_path_position(element, record);
    const double x = drawn[1], y = drawn[2];
    const double least = std::hypot(x - std::clamp(x, 0.0, 100.0), y);
    EXPECT_GE(least, 5.0 - 0.03) << i;
    if (std::fabs(least - 5.0) < 0.05) from = std::min(from, x), to = std::max(to, x);
  }
  EXPECT_LE(from, 0.01);
  EXPECT_GE(to, 99.99);

  // A process list runs each of its operations with its own tool.
  drive.write_text("c:\\K_T_R\\temp\\operac.dat", "1\n10\n0.5\n20\n1\n");
  // Yes to each operation's question and OK to the note after it.
  for (int box = 0; box < 4; ++box) drive.boxes().queue(platform::kYes);
  c.current_command = -67;
  commands::tratamiento();
  EXPECT_EQ(s.int_settings[frame::kToolPathElementCount], 3);
  EXPECT_EQ(machining::state().job_stopped, 0);

  // Without a contour the job does not run.
  s.int_settings[frame::kCurrentCurve] = 0;
  c.current_command = 45;
  commands::tratamiento();
  EXPECT_EQ(s.int_settings[frame::kToolPathElementCount], 3);
  EXPECT_EQ(last_box().message.text, frame::text(516));
  EXPECT_TRUE(error_reports().empty());
}

// A job whose working files the disk cannot take stops at the first write
// that fails, with one message naming the temp folder and no error box; the
// tool path keeps the elements it had, and the same job runs once there is
// room again.
TEST_F(StandardMenus, AJobOnAFullTempFolderStopsWithOneMessage) {
  ASSERT_TRUE(started);
  ASSERT_EQ(line_contour(), 1);
  auto& s = frame::state();
  const size_t from = drive.boxes().count();
  drive.boxes().queue(platform::kYes);
  {
    testing_support::FileSizeLimit full(1024);
    commands::state().current_command = 39;
    commands::tratamiento();
  }
  std::vector<std::string> shown = testing_support::messages_from(drive.boxes(), from);
  // The job's question, when it came before the failure.
  std::erase_if(shown, [](const std::string& m) { return m.rfind(frame::text(944), 0) == 0; });
  // The cause is the run time's, as the channel's write met it.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0] == frame::working_write_failure_text(std::string(frame::kTempFolder), rt::kDiskFull) ||
              shown[0] == frame::working_write_failure_text(std::string(frame::kTempFolder), rt::kDeviceIoError))
      << shown[0];
  EXPECT_TRUE(error_reports().empty());
  EXPECT_EQ(machining::state().job_stopped, 1);
  EXPECT_EQ(s.int_settings[55], 0);
  EXPECT_TRUE(forms::Vorlan().ProgressBar1->isHidden());

  if (drive.boxes().pending() == 0) drive.boxes().queue(platform::kYes);
  commands::state().current_command = 39;
  commands::tratamiento();
  EXPECT_EQ(machining::state().job_stopped, 0);
  EXPECT_EQ(s.int_settings[55], 1);
  EXPECT_TRUE(error_reports().empty());
}

// Esc during a machining job ends it as cancelled: the message says so, the
// element it began stays hidden with nothing of the path, no program is
// written and no re-pass can be started on it.
TEST_F(StandardMenus, AJobStoppedWithEscEndsAsCancelledWithNoPathShown) {
  ASSERT_TRUE(started);
  ASSERT_EQ(line_contour(), 1);
  auto& s = frame::state();
  auto& m = machining::state();
  drive.boxes().queue(platform::kYes);
  run_job_pressing_esc(39);
  EXPECT_EQ(last_box().message.text, frame::text(884));
  EXPECT_EQ(m.job_stopped, 1);
  EXPECT_EQ(m.job_record_written, 0);
  ASSERT_EQ(s.int_settings[frame::kToolPathElementCount], 1);
  const auto element = machining::tool_path_index_layout.decode(drive.read(machining::kToolPathIndexFile));
  EXPECT_EQ(element.element_flag, 0);
  // Only the element's program head was written.
  const std::string points = drive.read(machining::kToolPathPointsFile);
  for (size_t i = 0; i * machining::kToolPathSlot < points.size(); ++i)
    EXPECT_LT(machining::tool_path_point_layout
                  .decode(points.substr(i * machining::kToolPathSlot, machining::kToolPathSlot))
                  .code,
              0)
        << i;
  EXPECT_FALSE(forms::Vorlan().lastmensajec->isVisible());
  EXPECT_TRUE(error_reports().empty());
}

// A machining job asks before it writes: No or Cancel stops it with nothing
// written and the tool as it was; a stock that leaves an offset below zero is
// refused before the question.
TEST_F(StandardMenus, AMachiningJobIsConfirmedAndANegativeOffsetRefused) {
  ASSERT_TRUE(started);
  ASSERT_EQ(line_contour(), 1);
  auto& s = frame::state();
  auto& m = machining::state();
  for (const int answer : {platform::kNo, platform::kCancel}) {
    drive.boxes().queue(answer);
    cad_io::state().operation_cancelled = 0;
    commands::state().current_command = 39;
    int result = 0;
    machining::opciones_mecanizado(result);
    EXPECT_EQ(last_box().message.text.rfind(frame::text(944), 0), 0u) << last_box().message.text;
    EXPECT_EQ(m.job_stopped, 1);
    EXPECT_EQ(cad_io::state().operation_cancelled, -1);
    EXPECT_EQ(s.int_settings[frame::kToolPathElementCount], 0);
    EXPECT_EQ(geometry::model().current_radius, 5);
  }
  m.machining_allowance_a = -6;
  const size_t shown = drive.boxes().count();
  commands::state().current_command = 39;
  int result = 0;
  machining::opciones_mecanizado(result);
  ASSERT_EQ(drive.boxes().count(), shown + 1);
  EXPECT_EQ(last_box().message.text, frame::text(939) + frame::text(940));
  EXPECT_EQ(m.job_stopped, 1);
  EXPECT_EQ(s.int_settings[frame::kToolPathElementCount], 0);
  m.machining_allowance_a = 0;
}

// A contour the generation cannot take is named with what is wrong, and the
// job writes nothing: an offset radius of 0, a prepared contour whose points
// all lie together, one with a point line that does not read.
TEST_F(StandardMenus, AContourTheGenerationCannotTakeIsNamedAndNothingIsWritten) {
  ASSERT_TRUE(started);
  ASSERT_EQ(line_contour(), 1);
  auto& s = frame::state();
  auto& m = machining::state();
  auto job = [&] {
    drive.boxes().queue(platform::kYes);
    commands::state().current_command = 39;
    int result = 0;
    machining::opciones_mecanizado(result);
  };
  // The first job leaves the prepared contour that the next ones take.
  job();
  ASSERT_EQ(m.job_stopped, 0);
  ASSERT_EQ(s.int_settings[frame::kContourPointsCurrent], 1);
  const std::string contour = drive.read("c:\\K_T_R\\temp\\paradib.num");
  const std::string first_line = contour.substr(0, contour.find_first_of("\r\n"));
  ASSERT_NE(first_line.find('X'), std::string::npos) << contour.substr(0, 200);
  struct Case {
    double allowance;
    std::string points;
    int text;
  };
  const std::string rest = contour.substr(first_line.size());
  // The first point with one field changed.
  auto first_with = [&](const std::string& field, const std::string& value) {
    std::string l = first_line;
    const size_t at = l.find(field + " ");
    const size_t end = l.find(' ', at + field.size() + 1);
    return l.replace(at, end - at, field + " " + value) + rest;
  };
  for (const Case& k : std::vector<Case>{
           {-5, contour, 6901},
           {0, first_line + "\r\n" + first_line + "\r\n" + first_line + "\r\n", 6902},
           {0, first_with("X", "1E999"), 6903},
           {0, first_with("C", "99999999999"), 6903},
       }) {
    SCOPED_TRACE(k.text);
    drive.write_text("c:\\K_T_R\\temp\\paradib.num", k.points);
    m.machining_allowance_a = k.allowance;
    const std::string points = drive.read(machining::kToolPathPointsFile);
    const std::string index = drive.read(machining::kToolPathIndexFile);
    job();
    EXPECT_EQ(last_box().message.text, frame::text(6900) + "1" + frame::text(k.text));
    EXPECT_EQ(m.job_stopped, 1);
    EXPECT_EQ(s.int_settings[frame::kToolPathElementCount], 1);
    EXPECT_TRUE(drive.read(machining::kToolPathPointsFile) == points);
    EXPECT_TRUE(drive.read(machining::kToolPathIndexFile) == index);
  }
  m.machining_allowance_a = 0;
  EXPECT_TRUE(error_reports().empty());
}

// The contouring panel's job, with the stock typed on the panel, writes every
// element it made as one program in the work folder and names that program
// on the result button.
TEST_F(StandardMenus, ThePanelsJobWritesItsElementsAsAProgramAndNamesIt) {
  ASSERT_TRUE(started);
  ASSERT_EQ(line_contour(), 1);
  auto& s = frame::state();
  s.work_folder = "c:\\K_T_R\\temp\\W";
  s.active_param_8 = 1;
  commands::options().contour_panel_mode = 1;
  forms::aproximacionForm& panel = forms::aproximacion();
  // The stock typed on the panel comes on top of the tool.
  drive.boxes().queue(std::string("0,5"));
  panel.Label1_Click(4);
  EXPECT_EQ(geometry::model().current_radius, 5.5);
  panel.Label1.at(2)->setText(rt::to_qstring(frame::text(71)));
  drive.boxes().queue(platform::kYes);
  panel.Label1_Click(13);
  const machining::State& m = machining::state();
  ASSERT_EQ(s.int_settings[frame::kToolPathElementCount], 1);
  EXPECT_EQ(m.nc_program_path, "c:\\K_T_R\\temp\\W_10.iso");
  ASSERT_TRUE(drive.exists(m.nc_program_path));
  const std::string program = drive.read(m.nc_program_path);
  EXPECT_EQ(program.rfind("%1\r\n", 0), 0u) << program;
  EXPECT_NE(program.find("( DIAMETRO: 10)\r\n( OFFSET: .5)\r\n"), std::string::npos) << program;
  EXPECT_NE(program.find("\r\nG1X"), std::string::npos) << program;
  EXPECT_EQ(program.substr(program.size() - 8), "M02M30\r\n");
  EXPECT_EQ(rt::from_qstring(forms::Vorlan().lastmensajeb->text()), frame::text(74) + m.nc_program_path);
  EXPECT_EQ(m.nc_output_in_work_folder, 0);
  // Written, the element is no longer chosen for the next output.
  EXPECT_EQ(machining::tool_path_index_layout.decode(drive.read(machining::kToolPathIndexFile)).output_order, 0);
}
