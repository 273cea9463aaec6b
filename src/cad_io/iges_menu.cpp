#include "cad_io/iges_menu.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>

#include "cad_io/file_menu.h"
#include "cad_io/iges_import.h"
#include "cad_io/iges_writer.h"
#include "cad_io/output_writers.h"
#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/model.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/segments.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/trap.h"

// Texts the import shows by the number a converter hands up:
// texts: 1373 1375-1379 1381-1383 1399 1412 1432 1473 2012-2017

namespace cad_io {

IgesSession& iges_session() {
  static IgesSession s;
  return s;
}

namespace {

using rt::Bytes;
constexpr int kWorkListFile = kWorkList.channel;
// Rows of the entity list filled beyond the last one in view.
constexpr int kRowsAhead = 2000;


// The applications that import at once, without the entity list.
bool imports_directly(int mode) { return mode == 17 || mode == 18 || mode == 20 || mode == 21 || mode == 22; }

// A note names the file it concerns, as the other readers' messages do.
void show_note(const IgesNote& n) {
  frame::show_message(frame::text(n.text) + n.detail + " (" + file_name_of(iges_session().read_file_path) + ")");
}

void progress(int count, bool last_row = false) {
  QPushButton* b = forms::Vorlan().lastcommand;
  if (!b) return;
  // A large file has a million rows: the count is shown and painted a few
  // times a second, not row by row.
  static auto last = std::chrono::steady_clock::time_point{};
  const auto now = std::chrono::steady_clock::now();
  if (count > 1 && !last_row && now - last < std::chrono::milliseconds(100)) return;
  last = now;
  b->setText(rt::to_qstring(" " + std::to_string(count)));
  b->repaint();
}

void redraw() {
  geometry::model().geometry_loaded = 1;
  geometry::render_geo();
  paint_fitted();
}

// Rows of the entity list put in the grid so far: the grid gets its items
// as they come into view, since a file of a million entities would take
// gigabytes of cells that nobody scrolls to.
int listed_rows_filled = 0;

void fill_rows(int upto) {
  const IgesSession& s = iges_session();
  if (!s.iges_file_loaded) return;  // the grid serves other lists too
  QTableWidget* grid = forms::misco().flex1;
  upto = std::min(upto, int(s.pre.listed.size()));
  auto cell = [&](int r, int c, const Bytes& t) { grid->setItem(r, c, new QTableWidgetItem(rt::to_qstring(t))); };
  for (int k = listed_rows_filled; k < upto; ++k) {
    const IgesWorkEntry& w = s.pre.work[size_t(s.pre.listed[size_t(k)])];
    const int r = k + 1;
    cell(r, 1, std::to_string(r));
    cell(r, 2, std::to_string(w.type));
    cell(r, 3, std::to_string(w.first_record));
    cell(r, 4, std::to_string(w.sequence));
    cell(r, 5, w.subscript);
    cell(r, 6, size_t(k) < s.iges_entity_selected.size() && !s.iges_entity_selected[size_t(k)] ? "NO" : "SI");
  }
  listed_rows_filled = std::max(listed_rows_filled, upto);
}

// The entity list in the grid of misco: one row per listed entity.
void fill_list(const IgesSession& s) {
  forms::miscoForm& m = forms::misco();
  QTableWidget* grid = m.flex1;
  grid->clear();
  grid->setColumnCount(9);
  grid->setRowCount(std::max(350, int(s.pre.listed.size()) + 2));
  m.setWindowTitle(rt::to_qstring(frame::text(2018)));
  auto cell = [&](int r, int c, const Bytes& t) { grid->setItem(r, c, new QTableWidgetItem(rt::to_qstring(t))); };
  cell(0, 1, frame::text(2019));
  cell(0, 2, frame::text(2020));
  cell(0, 3, "P");
  cell(0, 4, "D");
  cell(0, 5, frame::text(2021));
  cell(0, 6, frame::text(2022));
  listed_rows_filled = 0;
  fill_rows(kRowsAhead);
  static QMetaObject::Connection scrolled;
  QObject::disconnect(scrolled);
  scrolled = QObject::connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, grid, rt::trapped("flex1_Scroll ", [grid] {
    const int bottom = grid->rowAt(grid->viewport()->height());
    fill_rows((bottom < 0 ? grid->rowCount() : bottom) + kRowsAhead);
  }));
  if (m.Command1.count(0)) m.Command1[0]->show();
  m.show();
  m.raise();
}

}  // namespace

void leeiges_Click() {
  geometry::Model& g = geometry::model();
  g.store_curve_count = g.curve_count;
  frame::state().iges_spline_flag = 1;
  int status = 0;
  iges_previo(status);
}

void iges_previo(int& status) {
  status = 0;
  IgesSession& s = iges_session();
  geometry::model().curve_count_before_import = geometry::model().curve_count;
  const Bytes path = choose_file(frame::text(2011), s.last_file_folder, s.import_file_path);
  if (path.empty()) {
    status = -1;
    return;
  }
  s.import_file_path = path;
  const size_t cut = path.find_last_of("\\/");
  s.last_file_folder = cut == Bytes::npos ? Bytes() : path.substr(0, cut + 1);
  iges_previo_file(path);
}

void iges_previo_file(const Bytes& path) {
  IgesSession& s = iges_session();
  s.read_file_path = path;
  const int mode = frame::state().app_mode;
  rt::Trap t("iges_previo ");
  std::string bytes;
  t([&] {
    std::ifstream in(rt::host_path(path), std::ios::binary);
    if (!in) rt::raise(rt::kFileNotFound);
    std::stringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  });
  s.pre = iges_preread(std::move(bytes), mode);
  // The work list, one line per directory entry.
  t([&] {
    rt::FileTable& f = rt::files();
    f.close(kWorkListFile);
    frame::list_for_deletion(kWorkList);
    f.open_output(kWorkListFile, kWorkList);
    f.print_part(kWorkListFile, iges_work_list_text(s.pre));  // its lines end in CR LF already
    f.close(kWorkListFile);
  });
  if (s.pre.refusal != 0) {
    // Nothing of a refused file is imported.
    frame::show_message(frame::text(s.pre.refusal) +
                        (s.pre.file.directory_fault() ? " " + std::to_string(s.pre.file.directory_fault()) : Bytes()) +
                        " (" + file_name_of(path) + ")");
    s.iges_entity_selected.clear();
    if (imports_directly(mode)) redraw();
    return;
  }
  s.iges_file_loaded = 1;
  s.iges_entity_selected.assign(s.pre.listed.size(), 1);
  if (!imports_directly(mode)) {
    fill_list(s);
    return;
  }
  iges_import_listed();
}

void iges_list_toggle(int row) {
  IgesSession& s = iges_session();
  if (!s.iges_file_loaded || row < 1 || row > int(s.iges_entity_selected.size())) return;
  int& on = s.iges_entity_selected[size_t(row - 1)];
  on = on ? 0 : 1;
  fill_rows(row);
  forms::misco().flex1->setItem(row, 6, new QTableWidgetItem(on ? "SI" : "NO"));
}

void iges_import_listed() {
  IgesSession& s = iges_session();
  if (!s.iges_file_loaded) return;
  const int mode = frame::state().app_mode;
  if (!imports_directly(mode)) frame::tell(1370);
  if (QPushButton* b = forms::Vorlan().lastcommand) {
    b->move(10, -900 / 15);
    b->show();
    b->raise();
  }
  progress(0);
  double tolerance = frame::state().creation_tolerance;
  if (!(tolerance > 0)) tolerance = 0.01;
  int rows = 0;
  iges_import(s.pre, s.iges_entity_selected, mode, tolerance, show_note, [&](int count) { progress(rows = count); });
  progress(rows, true);
  frame::state().iges_spline_flag = 0;
  s.iges_file_loaded = 0;
  redraw();
  // Said once the import is drawn, which for a large file takes a while.
  if (!imports_directly(mode)) frame::tell(1374);
}

IgesWriterTexts iges_writer_texts(const Bytes& path) {
  IgesWriterTexts texts;
  texts.start = frame::text(4294);
  texts.file_name = file_name_of(path);
  char date[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y%m%d.%H%M%S", std::localtime(&now));
  texts.date = date;
  return texts;
}

}  // namespace cad_io
