/*
 * Builds and edits the list of correction points along the selected curve. Creation checks the
 * panel's boxes, has the curve sampled into a file, reads the samples back as records and writes
 * those to both point files and the grid. Adding a point reads the entered file, finds the place
 * on the list, and either fixes a neighbour or rewrites the tail. Completion also starts from the
 * entered file, writes the completed one, redraws the grid and hands the fit its points and end
 * tangents. Creation must come first, as the other two work from its point count.
 */
#include "correction/points.h"

#include <QFont>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "commands/execution.h"
#include "commands/state.h"
#include "correction/corr_curv.h"
#include "correction/correction_menus.h"
#include "correction/long_run.h"
#include "correction/state.h"
#include "forms/forms.h"
#include "forms/form_registry.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/numbered_settings.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/working_files.h"
#include "geometry/fitting.h"
#include "geometry/fixed_points.h"
#include "geometry/model.h"
#include "geometry/numerics.h"
#include "geometry/registration.h"
#include "geometry/sampling.h"
#include "machining/contour_extraction.h"
#include "platform/dialogs.h"
#include "runtime/files.h"
#include "frame/typed_fields.h"
#include "runtime/trap.h"
#include "runtime/typed_number.h"

namespace cmd = frame::cmd;

namespace correction {

namespace {

constexpr int kSampledFile = 278;
// The most points one creation makes: beyond it the list would outgrow what
// the grid and the fit can use long before it is of any use.
constexpr int kMaxCreatedPoints = 100000;


rt::Bytes num(double v) { return frame::formato(v, ""); }
rt::Bytes masked(double v, const char* mask) { return rt::trim(frame::formato(v, mask)); }

void empty_file(const frame::TempFile& path) {
  rt::FileTable& f = rt::files();
  // The number is closed first in case an earlier use left it open. Opening for output and closing
  // at once leaves the file present but without contents.
  f.close(kSampledFile);
  f.open_output(kSampledFile, path);
  f.close(kSampledFile);
}

// The highlight of every point number given out stays addressable.
void grow_highlight(int n) {
  // The index is the point number itself, so the size must exceed n. From the initial 101 entries,
  // n = 101 grows the list to 201. Only mark n is cleared here.
  auto& h = state().point_highlight;
  if (int(h.size()) <= n) h.resize(size_t(n) + 100, 0);
  h[size_t(n)] = 0;
}

QTableWidget* grid() { return forms::misco().flex1; }

void show_grid() {
  QTableWidget* g = grid();
  if (!g) return;
  g->show();
  g->raise();
}

// A missing grid, a position past its rows or columns and a cell without an item all read as empty
// text, so callers need no checks of their own.
rt::Bytes cell(QTableWidget* g, int row, int column) {
  if (!g || row >= g->rowCount() || column >= g->columnCount()) return {};
  const QTableWidgetItem* it = g->item(row, column);
  return it ? rt::from_qstring(it->text()) : rt::Bytes();
}


QSize designed_list_size() {
  return forms::miscoForm::pixels_for_twips(forms::miscoForm::kDesignedWidth, forms::miscoForm::kDesignedHeight);
}

// The list window fits itself to the grid only when it is resized, and an
// empty grid at start-up shrinks it to a speck: a new list gives it its
// designed size back, which it then fits to the rows it shows.
void fit_list_window() {
  forms::miscoForm& m = forms::misco();
  m.resize(designed_list_size());
  if (m.Form_Resize_handler) m.Form_Resize_handler();
}

// A box that holds no number it could be (1e400) reads as its fallback.
double box_number(std::map<int, QLineEdit*>& boxes, int index, double fallback) {
  // Looked up with find, because operator[] would add a null box for an index the form lacks.
  const auto it = boxes.find(index);
  if (it == boxes.end()) return fallback;
  const rt::TypedValue v = rt::leading_value(rt::from_qstring(it->second->text()));
  return v.ok() ? v.value : fallback;
}



// The row of a point taken onto another curve: its name, factor and in-fit
// cells kept, its offset shown unsigned.
void mark_other_curve_row(int row, double offset) {
  QTableWidget* g = grid();
  if (!g || row >= g->rowCount()) return;
  // Copied out before removeRow, which deletes the row's items.
  const rt::Bytes name = cell(g, row, 1), factor = cell(g, row, 3), in_fit = cell(g, row, 5);
  g->removeRow(row);
  add_grid_row(g, row, {num(row), name, masked(offset, "#####0.0##"), factor, "SI", in_fit});
}

// The end of the range picked on another curve: the point moves there and
// is fixed with the signed offset from the selected curve.
void take_end_on_other_curve(MeasuredPointRecord& r, size_t at) {
  const auto& rs = frame::state().real_settings;
  r.current_x = float(rs[at]), r.current_y = float(rs[at + 1]), r.current_z = float(rs[at + 2]);
  r.direction_i = float(rs[at + 3]), r.direction_j = float(rs[at + 4]), r.direction_k = float(rs[at + 5]);
  const double dx = rs[at] - rs[at + 6], dy = rs[at + 1] - rs[at + 7];
  // The sign of this cross product tells on which side of the picked direction the offset lies.
  // With direction (1, 0) and a pick 2 above the selected curve's point, dx = 0 and dy = 2, so s =
  // 2 and the deviation is +2; a pick 2 below gives -2.
  const double s = rs[at + 3] * dy - rs[at + 4] * dx;
  const double d = std::hypot(dx, dy);
  r.deviation = float(s >= 0 ? d : -d);
  r.fix_state = 1;
  r.in_fit = 1;
}

}  // namespace

std::optional<std::vector<geometry::ListPoint>> read_sampled_points() {
  const rt::Bytes text = rt::file_bytes(geometry::kThinnedPointsPath);
  std::vector<machining::ListPoint> points;
  int64_t bad = 0;
  if (!machining::parse_point_list(text, points, bad)) {
    // texts: 6909 6910
    frame::show_message(frame::text(6909) + geometry::kThinnedPointsPath.path() + frame::text(6910) + num(double(bad)));
    return std::nullopt;
  }
  return points;
}

std::vector<rt::Bytes> grid_row_cells(const std::vector<rt::Bytes>& cells) {
  rt::Bytes text;
  // A tab goes before each cell but the first. For "1" and "P1" the text is 4 characters long, 96
  // blanks follow, and the split gives "1" and "P1" with the 96 blanks behind it.
  for (size_t i = 0; i < cells.size(); ++i) text += (i ? "\t" : "") + cells[i];
  text.resize(100, ' ');
  std::vector<rt::Bytes> out(1);
  // The split works on the cut text, so cells past character 100 are shortened or lost, and a tab
  // inside a cell's own text starts a further cell.
  for (char c : text) {
    if (c == '\t') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

void add_grid_row(QTableWidget* g, int row, const std::vector<rt::Bytes>& cells) {
  if (!g) return;
  const auto parts = grid_row_cells(cells);
  // A row outside 0..rowCount becomes the end, so that the insertion succeeds and the cells below
  // have a row to go into.
  if (row < 0 || row > g->rowCount()) row = g->rowCount();
  g->insertRow(row);
  for (size_t c = 0; c < parts.size() && int(c) < g->columnCount(); ++c)
    g->setItem(row, int(c), new QTableWidgetItem(rt::to_qstring(parts[c])));
}

void append_grid_rows(QTableWidget* g, const std::vector<std::vector<rt::Bytes>>& rows) {
  if (!g || rows.empty()) return;
  // The earlier states are remembered and put back, so a caller that had already switched updates
  // or signals off finds them still off.
  const bool updates = g->updatesEnabled(), quiet = g->signalsBlocked();
  g->setUpdatesEnabled(false);
  g->blockSignals(true);
  const int first = g->rowCount(), columns = g->columnCount();
  g->setRowCount(first + int(rows.size()));
  // The view learns of the cells once, not cell by cell.
  QAbstractItemModel* model = g->model();
  // Blocked only after setRowCount, whose row insertion the view must hear of to keep its own
  // layout right.
  const bool model_signals = model->blockSignals(true);
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto parts = grid_row_cells(rows[r]);
    for (size_t c = 0; c < parts.size() && int(c) < columns; ++c)
      g->setItem(first + int(r), int(c), new QTableWidgetItem(rt::to_qstring(parts[c])));
  }
  model->blockSignals(model_signals);
  // Sent by hand once the model can signal again, for the new rows only. The max keeps the column
  // index from going below 0 in a grid without columns.
  emit model->dataChanged(model->index(first, 0), model->index(g->rowCount() - 1, std::max(0, columns - 1)));
  g->blockSignals(quiet);
  g->setUpdatesEnabled(updates);
}

void reset_point_grid(QTableWidget* g) {
  if (!g) return;
  g->clearContents();
  // The header is an ordinary row 0, so a point's row index equals its number. The code that
  // replaces, inserts and renumbers rows relies on that.
  g->setRowCount(1);
  g->setColumnCount(10);
  // texts: 1536 1537 1538 1539 1540 1541 1542 1543 1544
  static constexpr int kHeader[] = {1536, 1537, 1538, 1539, 0, 1540, 1541, 1542, 1543, 1544};
  // A 0 in the table marks the one heading written out here and not taken from the texts.
  for (int c = 0; c < 10; ++c)
    g->setItem(0, c, new QTableWidgetItem(rt::to_qstring(kHeader[c] ? frame::text(kHeader[c]) : rt::Bytes("Fijo"))));
}

// texts: 1533 1534 1535
void crear_puntos() {
  // Runs in stages: check the boxes, prepare the contour and the list window, sample the curve,
  // build the list. The zero line skips the first two and, like point adding, ends after the
  // sampling.
  rt::Trap t("crear_puntos ");
  frame::State& s = frame::state();
  geometry::Numerics& nm = geometry::numerics();
  State& cs = state();
  const MenuState& m = menu_state();
  const bool zero_line = frame::command_state().current_command == cmd::kZeroLine;
  const bool adding = nm.point_add_mode >= 3 && nm.point_add_mode <= 5;
  auto& boxes = Corr_Curv().Text15;
  if (!zero_line) {
    // Both sample files are emptied before any check, so after a refusal they hold no earlier
    // samples, while the point files still hold the old list.
    t([&] { empty_file(geometry::kThinnedPointsPath); });
    t([&] { empty_file(geometry::kDensePointsPath); });
    if (s.int_settings[frame::kCurrentCurve] == 0) {
      t([&] { frame::tell(1533); });
      return;
    }
    // The points become records of the point files and rows of the list: a
    // count past what those hold is refused before anything is sampled.
    const rt::TypedValue count =
        boxes.count(7) ? rt::leading_value(rt::from_qstring(boxes[7]->text()), rt::Holds::kWhole4) : rt::TypedValue{rt::TypedValue::kNumber, 25};
    if (m.points_by_count == 1 && (!count.ok() || std::nearbyint(count.value) > frame::kMaxPointCount)) {
      t([&] { frame::tell_refused_number(frame::field_name(frame::text(170)), 3, frame::kMaxPointCount); });
      return;
    }
    // The value is bounded before the conversion, since a double past int's range has no defined
    // result. This matters when points are not made by count, as the check above is then skipped.
    // An unreadable count becomes 0.
    nm.fixed_point_count = count.ok() ? int(std::nearbyint(std::clamp(count.value, -1e9, 1e9))) : 0;
    if (nm.adding_between_parameters == 0 && m.points_by_count == 1 && nm.fixed_point_count < 3) {
      t([&] { frame::tell(1534); });
      return;
    }
    // The spacing's own box is checked before anything is sampled, so that a
    // refused value leaves the list and its grid as they were.
    // texts: 323 8105 8106
    if (m.points_by_count == 1 && nm.fixed_point_count > kMaxCreatedPoints) {
      t([&] { frame::tell(8105); });
      return;
    }
    // Written as a negated >= so that a NaN is refused as well. A spacing of 0.05 is refused, 0.1
    // passes, and a missing or unreadable box counts as 50.
    if (m.points_by_count != 1 && m.point_spacing_mode[1] == 1 && !(box_number(boxes, 0, 50) >= 0.1)) {
      t([&] { frame::tell(323); });
      return;
    }
    // The same pattern with a lower floor: 0.0005 is refused, and the fallback 0.01 passes.
    if (m.points_by_count != 1 && m.point_spacing_mode[1] != 1 && !(box_number(boxes, 6, 0.01) >= 0.001)) {
      t([&] { frame::tell(8106); });
      return;
    }
    // The range the points are taken from, each box named by its label.
    const std::pair<int, int> range[2] = {{adding ? 9 : 4, adding ? 9 : 6}, {adding ? 8 : 5, adding ? 8 : 7}};
    // Each pair is a box and its label: boxes 9 and 8 while adding, otherwise boxes 4 and 5 with
    // labels 6 and 7. A box absent from the form is passed over.
    for (const auto& [box, label] : range) {
      if (boxes.count(box) && !rt::leading_value(rt::from_qstring(boxes[box]->text())).ok()) {
        const auto& labels = Corr_Curv().Label10;
        const rt::Bytes name = labels.count(label) ? rt::from_qstring(labels.at(label)->text()) : rt::Bytes();
        t([&] { frame::tell_refused_number(frame::field_name(name), rt::Holds::kReal8); });
        return;
      }
    }
    t([&] { show_grid(); });
    if (!adding) {
      // The contour setting keeps the sign of the current curve; the index into the curve table
      // must drop it.
      const int curve = std::abs(s.int_settings[frame::kCurrentCurve]);
      s.int_settings[frame::kContourCurve] = s.int_settings[frame::kCurrentCurve];
      // The extraction reads the curve's sampled list, made once per curve.
      geometry::Model& g = geometry::model();
      // The range test comes first, so the table is not read past its last curve.
      if (curve <= g.curve_state_table.last_curve() && g.curve_state_table.at(8, curve) == 0)
        t([&] { geometry::nuevacurvatrasmin(curve); });
      t([&] { machining::cogeori(); });
      s.int_settings[frame::kContourPointsCurrent] = 0;
      t([&] {
        auto& misco = forms::misco();
        misco.setWindowTitle(rt::to_qstring(frame::text(1535)));
        for (auto* w : misco.findChildren<QListWidget*>()) w->hide();
        for (auto* w : misco.findChildren<QComboBox*>()) w->hide();
        if (misco.Command1.count(0)) misco.Command1[0]->hide();
        // First shown beside the correction panel, not over it, at the size
        // the new list gives it.
        if (QWidget* panel = forms::detail::find_form("Corr_Curv"); panel && panel->isVisible())
          forms::place_beside_once(misco, *panel, designed_list_size());
        misco.show();
        misco.raise();
      });
    }
  }

  // Sampling, with the progress shown and Esc to stop it. A list stopped
  // this way stays empty: the old one was dropped and the grid cleared.
  int status = 0;
  std::optional<LongRun> run(std::in_place);
  // The samplers call this while they work, so run must stay engaged until the last of them has
  // returned.
  const auto stopped = [&run](double done, double total) { return run->stopped(done, total); };
  const auto drop_stopped_list = [&] {
    // Status -2 is the stopped run. The zero line and point adding do not build the list, so a
    // stop there must not clear it.
    if (status != -2 || zero_line || adding) return;
    cs.correction_point_count = 0;
    cs.correction_points_created = 0;
    t([&] { reset_point_grid(grid()); });
  };
  // Samples at a step of 0.01, then has puntos_fijos_new place the points at the spacing
  // point_spacing() gives. False tells the caller to give up: the sampling failed or was stopped,
  // or no points were placed.
  auto dense_then_reduce = [&] {
    nm.point_step_value = 0.01;
    t([&] { geometry::recoef_puntos(status, stopped); });
    drop_stopped_list();
    if (status < 0) return false;
    bool placed = false;
    t([&] { placed = geometry::puntos_fijos_new(point_spacing()); });
    return placed;
  };
  // By count, fixed_point_method 1 goes through the dense sampling and any other value places the
  // points directly.
  if (!zero_line && m.points_by_count == 1) {
    if (nm.fixed_point_method == 1) {
      if (!dense_then_reduce()) return;
    } else {
      // Starts false, so a step that does not reach the assignment ends the creation just as a
      // refusal does.
      bool placed = false;
      t([&] { placed = geometry::puntos_fijos(point_spacing()); });
      if (!placed) return;
    }
  } else if (!zero_line && m.point_spacing_mode[1] == 1) {
    if (nm.fixed_point_method == 1 && !dense_then_reduce()) return;
  } else if (zero_line || m.point_spacing_mode[0] == 1) {
    double step = box_number(boxes, 6, 0.01);
    if (zero_line) step = zero_line_tolerance();
    nm.point_step_value = step;
    t([&] { geometry::recoef_puntos(status, stopped); });
    drop_stopped_list();
    // Any negative status, not just a stop, empties the file again, so that a later reader finds
    // no partial samples.
    if (status < 0) {
      t([&] { empty_file(geometry::kThinnedPointsPath); });
      return;
    }
  }
  // Ends the progress before the results are handled. The returns between its start and here end
  // it too, as run leaves scope.
  run.reset();
  if (zero_line || adding) return;

  // The list: every sampled point one record in both files and one grid row.
  std::optional<std::vector<machining::ListPoint>> read;
  t([&] { read = read_sampled_points(); });
  if (!read) return;
  const std::vector<machining::ListPoint>& sampled = *read;
  double length = 0.0;
  int bad = 0;
  std::optional<std::vector<MeasuredPointRecord>> made = sampled_records(sampled, bad, length);
  if (!made) {
    // texts: 6909 6910
    t([&] {
      frame::show_message(frame::text(6909) + geometry::kThinnedPointsPath.path() + frame::text(6910) + num(double(bad)));
    });
    return;
  }
  std::vector<MeasuredPointRecord>& records = *made;
  // The new list replaces the old one, grid and all, only now.
  t([&] { reset_point_grid(grid()); });
  cs.correction_points_created = 1;
  if (!sampled.empty()) geometry::model().contour_point_u_signed = sampled.back().u;
  const int n = int(records.size());
  cs.correction_point_count = n;
  // grow_highlight clears only mark n, so the loop removes the marks below it that the old list
  // may have left.
  grow_highlight(n);
  for (int i = 1; i <= n; ++i) cs.point_highlight[size_t(i)] = 0;
  // The ends move before the files are written, so both files hold their new places. With a single
  // point both picks act on the same record and the end's one stays.
  if (n > 0 && cs.start_on_other_curve > 0) t([&] { take_end_on_other_curve(records.front(), frame::kStartOnOtherCurve); });
  if (n > 0 && cs.end_on_other_curve > 0) t([&] { take_end_on_other_curve(records.back(), frame::kEndOnOtherCurve); });
  t([&] { write_both_point_files(1, records); });
  t([&] {
    std::vector<std::vector<rt::Bytes>> rows(static_cast<size_t>(n));
    // A fresh point shows offset 0.0, factor 1, not fixed (NO) and in the fit (SI). Entry i - 1 of
    // the batch lands on grid row i, below the header.
    for (int i = 1; i <= n; ++i) rows[size_t(i - 1)] = {num(i), "P" + num(i), "   0.0   ", "1", "NO", "SI"};
    append_grid_rows(grid(), rows);
  });
  t([] { fit_list_window(); });
  const auto& rs = s.real_settings;
  // The moved ends were listed as plain points above. Their rows can be replaced only now, since
  // mark_other_curve_row ignores a row that does not exist yet.
  if (n > 0 && cs.start_on_other_curve > 0)
    t([&] {
      mark_other_curve_row(1, std::hypot(rs[frame::kStartOnOtherCurve] - rs[frame::kStartOnCurrentCurve],
                                         rs[frame::kStartOnOtherCurve + 1] - rs[frame::kStartOnCurrentCurve + 1]));
    });
  if (n > 0 && cs.end_on_other_curve > 0)
    t([&] {
      mark_other_curve_row(n, std::hypot(rs[frame::kEndOnOtherCurve] - rs[frame::kEndOnCurrentCurve],
                                         rs[frame::kEndOnOtherCurve + 1] - rs[frame::kEndOnCurrentCurve + 1]));
    });
  cs.sampled_curve_length = length;
  t([&] { frame::request_repaint(); });
}

// texts: 1524 1525 1526 1527 1528 1529
void anadir_punto(double x, double y, double z, double i, double j, double k, int has_deviation, double deviation,
                  double dx, double dy, double dz) {
  rt::Trap t("anadir_punto ");
  State& cs = state();
  const geometry::Numerics& nm = geometry::numerics();
  const bool in_series = (nm.point_add_mode >= 3 && nm.point_add_mode <= 5) ||
                         frame::command_state().current_command == cmd::kAddPoint;
  // Each exit passes through here. Modes 3 to 5 ask for no repaint point by point; kAddPoint also
  // counts as a series, yet still repaints.
  auto end = [&] {
    if (!(nm.point_add_mode >= 3 && nm.point_add_mode <= 5)) t([&] { frame::request_repaint(); });
  };
  if (has_deviation == 0) deviation = 0;
  if (frame::state().int_settings[frame::kCurrentCurve] == 0) {
    t([&] { frame::tell(1524); });
    return end();
  }
  t([&] { show_grid(); });
  if (cs.correction_points_created != 1) {
    t([&] { frame::tell(1525); });
    return end();
  }
  std::optional<std::vector<MeasuredPointRecord>> read;
  t([&] { read = read_point_file(kEnteredPointsFile, cs.correction_point_count); });
  if (!read) return end();
  std::vector<MeasuredPointRecord>& list = *read;
  const ListPlace at = place_on_list(list, x, y);
  if (at.place == 0) {
    t([&] { frame::tell(1526); });
    return end();
  }
  const int place = at.place;
  const double c1 = list[size_t(place - 1)].curve_distance;
  const double c2 = size_t(place) < list.size() ? list[size_t(place)].curve_distance : c1;
  // Distance along the list, interpolated on the segment: between 10 and 20 at fraction 0.25 it is
  // 12.5. The last record has no next one, so there c2 equals c1.
  const double c = c1 + (c2 - c1) * at.fraction;
  QTableWidget* g = grid();
  // With neighbours at 10 and 20, a point at 10.05 hits the first and one at 19.95 the second. On
  // the last record c equals c1, so first holds and place + 1 cannot run past the list.
  const bool first = std::abs(c - c1) < 0.1;
  if (first || std::abs(c - c2) < 0.1) {
    const int number = first ? place : place + 1;
    ++cs.added_point_count;
    // A series only counts the hit and leaves the existing point as it is.
    if (in_series) return end();
    ++cs.taken_point_count;
    MeasuredPointRecord& r = list[size_t(number - 1)];
    r.fix_state = 1;
    r.in_fit = 1;
    // The deviation goes in with its sign turned: 0.5 is stored and shown as -0.5.
    r.deviation = float(-deviation);
    t([&] { write_both_point_files(number, {r}); });
    t([&] {
      // A number past the grid is skipped, because add_grid_row would otherwise put the row at the
      // end.
      if (!g || number >= g->rowCount()) return;
      g->removeRow(number);
      add_grid_row(g, number, {num(number), frame::text(first ? 1527 : 1528), masked(-deviation, "####0.0##"), "1",
                               "SI", "SI"});
    });
    return end();
  }
  MeasuredPointRecord r;
  r.nominal_x = r.current_x = float(x);
  r.nominal_y = r.current_y = float(y);
  r.nominal_z = r.current_z = float(z);
  r.curve_distance = float(c);
  r.direction_i = float(i), r.direction_j = float(j), r.direction_k = float(k);
  // In a series the point goes in unfixed, which leaves its deviation to the interpolation of the
  // completion; a single point is fixed at once.
  r.fix_state = in_series ? 0 : 1;
  // Only the current position takes the measured displacement; the nominal one stays as the
  // reference it is measured from.
  if (cs.deviation_mode_3d == 1) r.current_x = float(x + dx), r.current_y = float(y + dy), r.current_z = float(z + dz);
  // The displacement's length replaces the given deviation: dx = 3 and dy = 4 give 5, stored as
  // -5.
  if (cs.deviation_mode_2d_xy == 1) deviation = std::sqrt(dx * dx + dy * dy);
  r.deviation = float(-deviation);
  // The records after the new one move up one number, in one write.
  std::vector<MeasuredPointRecord> tail{r};
  // place is the number of the record before the new one, and so also the index of the one after
  // it. Inserting after record 3 of 5 writes the new one as 4 and the old 4 and 5 as 5 and 6.
  tail.insert(tail.end(), list.begin() + place, list.end());
  t([&] { write_both_point_files(place + 1, tail); });
  // Must rise with the insertion, since the next read asks the file for exactly this many records.
  ++cs.correction_point_count;
  ++cs.taken_point_count;
  grow_highlight(cs.correction_point_count);
  t([&] {
    if (!g) return;
    add_grid_row(g, place + 1, {num(place + 1), frame::text(1529), masked(-deviation, "####0.0##"), "1",
                                has_deviation == 0 ? "NO" : "SI", "SI"});
    // The numbers after the insertion follow it at once.
    for (int row = place + 2; row < g->rowCount(); ++row) g->setItem(row, 0, new QTableWidgetItem(QString::number(row)));
  });
  end();
}

// texts: 1546 1547 1548 1549 1550 6961
void calcular_resto() {
  rt::Trap t("calcular_resto ");
  State& cs = state();
  frame::State& s = frame::state();
  MenuState& m = menu_state();
  if (s.int_settings[frame::kCurrentCurve] == 0) {
    t([&] { frame::tell(1546); });
    return;
  }
  const int n = cs.correction_point_count;
  if (n == 0) {
    t([&] { frame::tell(1547); });
    return;
  }
  std::optional<std::vector<MeasuredPointRecord>> read;
  t([&] { read = read_point_file(kEnteredPointsFile, n); });
  if (!read) return;
  std::vector<MeasuredPointRecord>& list = *read;
  if (n > 1)
    t([&] {
      auto& buttons = Corr_Curv().Command4;
      if (!buttons.count(2)) return;
      QPushButton* b = buttons[2];
      b->setToolTip(rt::to_qstring(frame::text(1548, 1549)));
      QFont f = b->font();
      f.setItalic(false);
      b->setFont(f);
    });
  QTableWidget* grid_ = grid();
  // Entry r belongs to grid row r. The names are taken from the grid, so they are copied before
  // the reset clears it.
  std::vector<rt::Bytes> names(size_t(n) + 1);
  t([&] {
    for (int r = 1; r <= n; ++r) names[size_t(r)] = cell(grid_, r, 1);
    reset_point_grid(grid_);
  });

  // filepuun.dat keeps what was entered but its ends fixed; filepunt.dat
  // gets the completed list, each in one write.
  list.front().fix_state = 1;
  list.back().fix_state = 1;
  // Saved before complete_list changes the records, so the entered file gets the fixed ends but
  // none of the interpolated values, and a later completion starts from the entered data again.
  t([&] { write_point_file(kEnteredPointsFile, 1, {list.front()}); });
  if (n > 1) t([&] { write_point_file(kEnteredPointsFile, n, {list.back()}); });
  CompletionInputs in;
  in.deviation_mode_3d = cs.deviation_mode_3d;
  in.start_on_other_curve = cs.start_on_other_curve;
  in.end_on_other_curve = cs.end_on_other_curve;
  const auto& rs = s.real_settings;
  for (size_t a = 0; a < 3; ++a) in.start_point[a] = rs[frame::kStartOnOtherCurve + a], in.end_point[a] = rs[frame::kEndOnOtherCurve + a];
  // Works in place: from here on the records hold the completed values, which the file, the grid
  // and the fit below share.
  complete_list(list, in);
  t([&] { write_point_file(kCompletedPointsFile, 1, list); });

  t([&] {
    std::vector<std::vector<rt::Bytes>> rows(static_cast<size_t>(n));
    for (int r = 1; r <= n; ++r) {
      const MeasuredPointRecord& p = list[size_t(r - 1)];
      const double wx = double(p.current_x) - p.nominal_x, wy = double(p.current_y) - p.nominal_y,
                   wz = double(p.current_z) - p.nominal_z;
      const bool fixed = p.fix_state == 1;
      // The displacement's length, with the sign of the deviation it came
      // from: a point moved inwards reads negative, as it was entered.
      const double length = std::sqrt(wx * wx + wy * wy + wz * wz);
      // A displacement of (0.3, 0.4, 0) has length 0.5; with deviation -0.5 and factor 1 the
      // product is negative and the grid shows -0.5.
      const double signed_length = double(p.deviation) * p.deviation_factor < 0 ? -length : length;
      // An unfixed point shows factor 1 whatever its record holds. The tab after the last value
      // opens an eleventh part, which takes the padding blanks and is dropped, as the grid has 10
      // columns.
      rows[size_t(r - 1)] = {num(r), names[size_t(r)], masked(signed_length, "#####0.0##"),
                             fixed ? masked(p.deviation_factor, "####0.0###") : rt::Bytes("1"), fixed ? "SI" : "NO",
                             p.in_fit == 1 ? "SI" : "NO", "", masked(wx, "#####0.0##"), masked(wy, "#####0.0##"),
                             masked(wz, "#####0.0##") + "\t"};
    }
    append_grid_rows(grid_, rows);
  });

  // The fit's input, sized to the points in it. An end direction of no
  // length gives no tangent: that end is left free.
  bool left_out = false, no_tangent = false;
  geometry::clear_point_list();
  auto unit = [&](const MeasuredPointRecord& p, std::array<double, 4>& out) {
    const double len = std::sqrt(double(p.direction_i) * p.direction_i + double(p.direction_j) * p.direction_j +
                                 double(p.direction_k) * p.direction_k);
    // Written as !(len > 0) so that a NaN counts as no direction too.
    if (!(len > 0) || !std::isfinite(len)) {
      out = {};
      no_tangent = true;
      return;
    }
    // The components sit at 1 to 3 and entry 0 stays 0: direction (0, 3, 4) has length 5 and gives
    // 0, 0.6 and 0.8.
    out = {0.0, p.direction_i / len, p.direction_j / len, p.direction_k / len};
  };
  for (int r = 1; r <= n; ++r) {
    const MeasuredPointRecord& p = list[size_t(r - 1)];
    // Such a point stays in the list and its file and is only kept from the fit's input. The flag
    // lets one message after the loop cover them all.
    if (p.in_fit != 1) {
      left_out = true;
      continue;
    }
    if (r == 1) unit(p, m.corrected_start_tangent);
    if (r == n) unit(p, m.corrected_end_tangent);
    geometry::append_list_point(p.current_x, p.current_y, p.current_z);
  }
  t([&] { frame::request_repaint(); });
  if (left_out) t([&] { frame::tell(1550); });
  if (no_tangent) t([&] { frame::tell(6961); });
}

}  // namespace correction
