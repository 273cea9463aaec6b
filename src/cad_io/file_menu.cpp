#include "cad_io/file_menu.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <unordered_set>

#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/kept_files.h"
#include "frame/scoped_value.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "frame/typed_fields.h"
#include "cad_io/curve_commands.h"
#include "cad_io/iso_to_vda.h"
#include "cad_io/line_ends.h"
#include "cad_io/tool_path_write.h"
#include "cad_io/vda_import.h"
#include "cad_io/vda_write.h"
#include "cad_io/iges_menu.h"
#include "cad_io/output_writers.h"
#include "frame/save_as.h"
#include "commands/output.h"
#include "commands/panel.h"
#include "commands/state.h"
#include "frame/working_files.h"
#include "geometry/arrays.h"
#include "geometry/model.h"
#include "geometry/segments.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "measurement/dmis_menu.h"
#include "measurement/geometry_file.h"
#include "measurement/geometry_points.h"
#include "measurement/misco_panel.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "view/painting.h"
#include "measurement/metrolog_results.h"
#include "view/projection.h"
#include "runtime/trap.h"

namespace cmd = frame::cmd;

// texts: 1493 1496 1500-1504 1509 1514-1519 1987 1989

namespace cad_io {

State& state() {
  static State s;
  return s;
}

std::function<void()>& fit_view() {
  static std::function<void()> f;
  return f;
}

void paint_fitted() {
  if (!fit_view()) return view::painting();
  // The fit takes the extents of what the repaint draws: they are measured
  // without drawing, and the drawing is done once, in the fitted view.
  view::measure_painting();
  fit_view()();
  frame::request_repaint();
}

namespace {

using rt::Bytes;

// A long read: the progress bar at most four times a second, Esc stops it,
// clicks on the panel and the drawing wait meanwhile.
class LongRead : public QObject {
 public:
  LongRead() {
    commands::state().long_operation_state = 1;
    QCoreApplication::instance()->installEventFilter(this);
    clock_.start();
    if (auto* bar = forms::Vorlan().ProgressBar1) {
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->show();
    }
  }
  ~LongRead() override {
    QCoreApplication::instance()->removeEventFilter(this);
    commands::state().long_operation_state = 0;
    if (auto* bar = forms::Vorlan().ProgressBar1) bar->hide();
  }
  // True when the user asked to stop.
  bool tick(double done, double total) {
    if (clock_.elapsed() < 250) return stop_;
    clock_.restart();
    if (auto* bar = forms::Vorlan().ProgressBar1) bar->setValue(total > 0 ? int(100.0 * done / total) : 0);
    QCoreApplication::processEvents();
    return stop_;
  }
  // no trap: Esc sets the stop flag, nothing else runs
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      stop_ = true;
      return true;
    }
    return false;
  }

 private:
  QElapsedTimer clock_;
  bool stop_ = false;
};

VdaKeywords keywords() {
  VdaKeywords k;
  k.curve = rt::trim(frame::text(1494));
  k.circle = rt::trim(frame::text(1497));
  k.names = rt::trim(frame::text(1505));
  return k;
}


// texts: 1148-1152
void entity_list_heads(QTableWidget* grid) {
  const Bytes heads[6] = {frame::text(1148), "TIPO", frame::text(1149), frame::text(1150), frame::text(1151),
                          frame::text(1152)};
  for (int c = 0; c < 6; ++c) grid->setItem(0, c + 1, new QTableWidgetItem(rt::to_qstring(heads[c])));
}

// The element list of a VDA-FS read: 9 columns, 350 rows, its heads, the
// list's own controls, shown beside the main window.
void open_entity_list() {
  forms::miscoForm& m = forms::misco();
  QTableWidget* grid = m.flex1;
  grid->clear();
  grid->setColumnCount(9);
  grid->setRowCount(350);
  entity_list_heads(grid);
  m.setWindowTitle(rt::to_qstring(frame::text(1147)));
  m.List1->show();
  m.Combo1->show();
  if (m.Command1.count(0)) m.Command1[0]->show();
  if (forms::vorlan_loaded()) forms::place_beside(m, forms::Vorlan());
  m.show();
  m.raise();
}

void list_entities(const VdaIndex& index) {
  forms::miscoForm& m = forms::misco();
  forms::FlexGrid* grid = m.flex1;
  if (!grid) return;
  const auto listed = [&](const VdaIndexEntry& e) { return (e.kind == 1 || e.kind == 2 || e.kind == 3) && e.flag >= 0; };
  int rows = 0;
  for (const VdaIndexEntry& e : index.entries) rows += listed(e);
  // The entry (from 0) of each listed row in turn: the grid asks for the
  // rows in order, each once.
  size_t next = 0;
  const auto next_listed = [&] {
    while (!listed(index.entries[next])) ++next;
    return next++;
  };
  grid->clear();
  grid->setColumnCount(9);
  grid->setRowCount(rows + 2);
  entity_list_heads(grid);
  // A file of a million entities fills the grid column by column into the
  // grid's own text buffer: no cell object until a cell is formatted or
  // edited, and one repaint when it is full.
  const bool updates = grid->updatesEnabled(), sorting = grid->isSortingEnabled();
  grid->setUpdatesEnabled(false);
  grid->setSortingEnabled(false);
  const Bytes kind = frame::text(1992);
  // The names go into the grid's buffer as the index keeps them, each after
  // its length, in one copy with room for them all taken first; the row and
  // entry numbers count up, and the grid keeps them as the runs they form.
  const std::string_view names(index.names.data(), index.names.size());
  grid->reserve_texts(kind.size() + 1 + 2 + 3 + names.size());
  grid->fill_numbers(1, 1, rows, [](int r) { return uint32_t(r); });
  grid->fill_column(2, 1, rows, std::string_view(kind));
  next = 0;
  grid->fill_numbers(3, 1, rows, [&](int) { return uint32_t(next_listed() + 1); });
  grid->fill_column(4, 1, rows, "0");
  next = 0;
  grid->fill_column_from(5, 1, rows, names, [&](int) {
    const VdaName& name = index.entries[next_listed()].name;
    return name.empty() ? size_t(0) : size_t(name.text() - index.names.data());
  });
  grid->fill_column(6, 1, rows, "SI");
  grid->setSortingEnabled(sorting);
  grid->setUpdatesEnabled(updates);
  // The window fits itself to its grid only on a size event, and it was
  // shown before the rows came: it is laid out now, from its designed size.
  if (m.isVisible()) measurement::misco_fit_from(forms::miscoForm::kDesignedWidth, forms::miscoForm::kDesignedHeight);
}

bool applies_reduced(int mode) { return mode == 17 || mode == 18 || mode == 20; }

}  // namespace

// Where in a file: "(name, line n)".
Bytes at_line(const Bytes& path, int64_t line) {
  return "(" + file_name_of(path) + ", " + frame::text(1512) + " " + std::to_string(line) + ")";
}

// The warnings of a read in one box, each naming the file and its line: the
// first few, and how many more.
void report(const std::vector<VdaMessage>& messages, const Bytes& path) {
  if (messages.empty()) return;
  Bytes text;
  auto& s = frame::state();
  for (size_t i = 0; i < messages.size(); ++i) {
    const VdaMessage& m = messages[i];
    const Bytes line =
        frame::text(m.text) + " " + (m.statement.empty() ? Bytes() : m.statement + " ") + at_line(path, m.line);
    s.message_text = line;
    if (i < 10) text += line + "\r\n";
  }
  if (messages.size() > 10) text += "... " + std::to_string(messages.size() - 10) + " " + frame::text(1513);
  frame::show_message(text);
}

void gesvdb_new() {
  geometry::Model& g = geometry::model();
  g.curve_count_before_import = g.curve_count;
  const Bytes path = choose_file(frame::text(1143), frame::state().last_dialog_folder);
  if (path.empty()) return;
  read_vda_file(path);
}

void read_vda_file(const Bytes& path) {
  State& st = state();
  geometry::Model& g = geometry::model();
  g.curve_count_before_import = g.curve_count;
  if (rt::upper(path).find(".VDA") == Bytes::npos) {
    frame::tell(1144);
    return;
  }
  st.vda_file_path = path;
  const int mode = frame::state().app_mode;
  if (applies_reduced(mode)) {
    if (auto* b = forms::Vorlan().lastcommand) {
      b->setText(rt::to_qstring(frame::text(1145)));
      b->show();
      b->raise();
      b->repaint();
    }
  }
  const size_t dot = path.find_last_of('.');
  st.cad_file_base = dot == Bytes::npos ? path : path.substr(0, dot);
  frame::state().work_folder = st.cad_file_base;
  st.vda_file_loaded = 1;
  st.iges_file_loaded = 0;
  if (!applies_reduced(mode)) open_entity_list();
  gesvdb_new_tratam();
}

void retry_vda_read(rt::Trap& t) {
  State& st = state();
  if (st.vda_file_loaded != 1) return;
  t([] { gesvdb_new_tratam(); });
  st.vda_file_loaded = 0;
}

void gesvdb_new_tratam() {
  State& st = state();
  geometry::Model& g = geometry::model();
  const size_t vda = rt::upper(st.vda_file_path).find(".VDA");
  st.vda_file_stem = st.vda_file_path.substr(0, vda);
  if (st.cad_file_base.empty()) st.cad_file_base = st.vda_file_stem;

  LineReader in(rt::host_path(st.vda_file_path));
  if (!in.ok()) {
    frame::show_message(frame::text(1510) + " " + file_name_of(st.vda_file_path));
    return;
  }
  // The pages the statements give up serve the registration and then the
  // drawing's chord cache; whatever is left goes when the read is drawn.
  rt::KeptPagesRelease release_kept;
  VdaImport result;
  VdaStatements statements;
  std::vector<VdaMessage> header_notes;
  bool stopped = false;
  {
    LongRead progress;
    VdaTokenizer tok(in);
    statements.reserve_for_file(in.size());
    while (tok.next(statements)) {
      if ((statements.size() & 255) == 0 && progress.tick(double(in.consumed()), double(in.size()) * 2)) {
        stopped = true;
        break;
      }
    }
    result.error = tok.error();
    result.error_line = tok.error_line();
    header_notes = tok.notes();
    if (!stopped && result.error.empty() && tok.cards() == 0) {
      // Nothing but blanks: no import, and the user is told why.
      frame::show_message(frame::text(1514) + " " + file_name_of(st.vda_file_path));
      return;
    }
    if (!stopped) {
      VdaImportSettings set;
      set.keywords = keywords();
      set.app_mode = frame::state().app_mode;
      set.keep_pages_for_caller = true;
      set.review = [&](const VdaIndex& index, std::vector<int>& flags) {
        st.entity_import_flags.assign(index.entries.size(), 1);
        // Every entity is imported: the conversion's flags stay empty, which
        // says so without a second list of a million ones.
        flags.clear();
      };
      // The list is filled while the statements are converted.
      if (!applies_reduced(set.app_mode)) set.meanwhile = [](const VdaIndex& index) { list_entities(index); };
      set.stop = [&](size_t done, size_t total) {
        return progress.tick(double(total + done), double(total) * 2);
      };
      try {
        store_vda(std::move(statements), set, result);
      } catch (const rt::Error& e) {
        // A working file that could not be written (the store on a full
        // disk) stops the read, told once.
        if (!frame::is_write_failure(e.number())) throw;
        frame::tell_working_write_failure(e);
        return;
      }
      stopped = result.stopped;
    }
  }
  if (stopped) {
    if (!result.index.entries.empty()) st.vda_index = std::move(result.index);
    frame::show_message(frame::text(1511) + " " + file_name_of(st.vda_file_path));
    return;
  }
  // Names of the new curves and points, for the entity list and the dump.
  std::vector<std::string>& read = result.result.row_names;
  const size_t first = size_t(result.first_new_curve);
  const size_t names = size_t(g.curve_count + 1);
  if (st.curve_names.size() <= first && read.size() >= first) {
    // The read's list, by row, becomes the list: a million names are not
    // moved into a second one.
    for (size_t k = 0; k < st.curve_names.size(); ++k) read[k] = std::move(st.curve_names[k]);
    st.curve_names = std::move(read);
    st.curve_names.resize(names);
  } else {
    st.curve_names.resize(names);
    for (size_t k = first; k < read.size() && k < names; ++k) st.curve_names[k] = std::move(read[k]);
  }
  std::vector<std::string>().swap(read);
  st.point_names.resize(size_t(frame::state().int_settings[frame::kStoredPointCount]) + 1);
  for (size_t k = 0; k < result.result.point_names.size(); ++k)
    st.point_names[st.point_names.size() - result.result.point_names.size() + k] =
        std::move(result.result.point_names[k]);

  // The loader's name lookups and the conversion may both speak of one
  // statement: the conversion's message, which says what became of it, is
  // enough.
  std::unordered_set<int64_t> converted;
  for (const VdaMessage& m : result.result.messages) converted.insert(m.line);
  std::vector<VdaMessage> all = std::move(header_notes);
  for (const VdaMessage& m : result.index.messages)
    if (!converted.count(m.line)) all.push_back(m);
  all.insert(all.end(), result.result.messages.begin(), result.result.messages.end());
  report(all, st.vda_file_path);
  // The entity list's index is kept as the read left it, taken over rather
  // than copied: a file of a million entities.
  st.vda_index = std::move(result.index);
  if (!result.error.empty())
    frame::show_message(frame::text(1979) + " " + file_name_of(st.vda_file_path) + " (" + frame::text(1512) + " " +
                        std::to_string(result.error_line) + ")");

  auto& s = frame::state();
  s.message_text = frame::text(1507) + rt::trim(rt::format_mask(result.result.entities(), "########0")) + frame::text(1508);
  if (auto* b = forms::Vorlan().lastcommand) {
    b->setText(rt::to_qstring(s.message_text));
    b->repaint();
  }
  // What is left of the read (a base and a name a curve) goes before the
  // drawing takes its memory.
  result.result = VdaResult();
  st.vda_file_loaded = 0;
  st.iges_file_loaded = 0;
  g.geometry_loaded = 1;
  geometry::render_geo();
  paint_fitted();
}

void verifcrlf(Bytes& path) {
  const auto host = rt::host_path(path);
  if (!lf_line_ends(host)) return;
  frame::list_for_deletion(kLineEndCopy);
  if (copy_with_crlf(host, rt::host_path(kLineEndCopy))) path = kLineEndCopy.path();
}

namespace {

// The text that refuses a file that is no program of the reader's dialect.
constexpr int kNotIso = 1515, kNotTnc = 1516;

enum class Read { kDone, kRefused, kStopped };

// Reads an NC program with the long-read progress. A file that cannot be
// read, is empty or is no program of the dialect (`not_program`, text 1515
// or 1516) is refused with a message naming it; the blocks the reader
// reported are shown with their lines. Messages name `shown`, the file the
// user chose (`path` may be its line-end copy).
template <class Reader>
Read read_program(const Bytes& path, const Bytes& shown, NcOptions options, Reader read, int not_program,
                  NcProgram& out) {
  LineReader in(rt::host_path(path));
  if (!in.ok()) {
    frame::show_message(frame::text(1510) + " " + file_name_of(shown));
    return Read::kRefused;
  }
  {
    LongRead progress;
    const double total = double(in.size());
    options.stop = [&](int64_t done) { return progress.tick(double(done), total); };
    options.labels.diameter = frame::text(3296);
    out = read(in, options);
  }
  if (out.stopped) {
    frame::show_message(frame::text(1511) + " " + file_name_of(shown));
    return Read::kStopped;
  }
  if (out.empty()) {
    frame::show_message(frame::text(1514) + " " + file_name_of(shown));
    return Read::kRefused;
  }
  if (!is_program(out)) {
    frame::show_message(frame::text(not_program) + " " + at_line(shown, out.first_not_program));
    return Read::kRefused;
  }
  std::vector<VdaMessage> notes;
  for (const NcMessage& m : out.messages) notes.push_back({m.text, {}, m.line});
  report(notes, shown);
  return Read::kDone;
}

// The tool radius for the elements, asked while one is required and none is
// known; false when the user cancels (nothing is then written).
bool radius_for(NcProgram& p, int prompt) {
  auto& s = frame::state();
  while (s.int_settings[frame::kAskToolRadius] == 1 && !(p.tool_radius > 0) && !p.moves.empty()) {
    platform::InputBox in;
    in.prompt = frame::text(prompt);
    in.title = frame::main_caption();
    const Bytes answer = rt::trim(platform::dialogs().input(in));
    if (answer.empty()) return false;
    double v = 0;
    if (!parse_number(answer, v)) continue;
    // The elements keep the radius as a 4-byte real: a larger one is told
    // and asked again, not left to overflow when the elements are written.
    if (!rt::holds(rt::Holds::kReal4, v)) {
      frame::tell_refused_number(frame::field_name(in.prompt), rt::Holds::kReal4);
      continue;
    }
    p.tool_radius = v;
  }
  return true;
}

// The program is kept as the last one read (moved, not copied: a long
// program's moves are the largest part of a read's memory).
const NcProgram& append(NcProgram&& p) {
  auto& s = frame::state();
  ToolPathSettings t;
  t.tool_radius = p.tool_radius;
  t.offset = p.offset;
  t.offset_b = p.offset_b;
  t.arcs.four_points = s.int_settings[frame::kArcFourPoints] == 1;
  t.arcs.trace_mode = s.int_settings[frame::kArcTraceMode];
  std::vector<std::array<double, 3>> stored;
  if (state().store_nc_points == 1) t.point = [&](const std::array<double, 3>& q) { stored.push_back(q); };
  append_tool_path(p, t);
  for (const auto& q : stored) {
    const frame::ScopedValue nc_point(commands::state().current_command, -126);
    std::string name;
    geometry::crea_punto(q[0], q[1], q[2], 0, 0, 0, 0, 0, 0, 0, 0, name);
  }
  state().last_program = std::move(p);
  return state().last_program;
}

// The marks of a program read, drawn over the repainted view until the next
// repaint: a red circle at the end and at the centre of every arc (the
// centre in the arc's plane, at its start across it), and a conversational
// block's surface normal as a line 20 long.
void draw_nc_marks(const NcProgram& p) {
  view::Canvas* c = view::picture().canvas;
  if (!c) return;
  rt::Trap t("draw_nc_marks ");
  t.pass_over_always({rt::kOverflow});  // a mark off the drawable range is left out
  std::array<double, 3> at{};
  for (const NcMove& m : p.moves) {
    if (m.code < 0) continue;
    if (m.code >= 2) {
      std::array<double, 3> centre = at;
      const size_t normal_axis = m.plane == 18 ? 1 : m.plane == 19 ? 0 : 2;
      for (size_t a = 0; a < 3; ++a)
        if (a != normal_axis) centre[a] = m.centre[a];
      t([&] {
        const auto e = view::project(m.xyz[0], m.xyz[1], m.xyz[2]);
        c->circle(e.x, e.y, 5, 4);
      });
      t([&] {
        const auto o = view::project(centre[0], centre[1], centre[2]);
        c->circle(o.x, o.y, 5, 4);
      });
    }
    if (m.has_normal)
      t([&] {
        const auto a = view::project(m.xyz[0], m.xyz[1], m.xyz[2]);
        const auto b = view::project(m.xyz[0] + 20 * m.normal[0], m.xyz[1] + 20 * m.normal[1],
                                     m.xyz[2] + 20 * m.normal[2]);
        c->line(a.x, a.y, b.x, b.y, 7);
      });
    at = m.xyz;
  }
}

void show_list(bool on) {
  if (auto* m = forms::Vorlan().masinfo) on ? m->show() : m->hide();
}

// A chosen program into the tool path, with the list shown while it reads
// and its marks over the view fitted to what it shows.
template <class Reader>
void read_into_tool_path(Bytes path, const NcOptions& options, Reader read, int not_program, int radius_prompt) {
  const Bytes chosen = path;
  verifcrlf(path);
  show_list(true);
  NcProgram p;
  // Messages name the file the user chose, not its line-end copy.
  const bool ok =
      read_program(path, chosen, options, read, not_program, p) == Read::kDone && radius_for(p, radius_prompt);
  const NcProgram* kept = ok ? &append(std::move(p)) : nullptr;
  show_list(false);
  if (!kept) return view::painting();
  paint_fitted();
  draw_nc_marks(*kept);
}

}  // namespace

void leeiso_Click() {
  State& st = state();
  auto& s = frame::state();
  if (st.program_folder.empty() && s.app_mode == 44) st.program_folder = "c:\\rud50\\work\\prg";
  const Bytes path = choose_file(frame::text(3293), st.program_folder);
  if (path.empty()) return;
  read_into_tool_path(path, {}, read_iso, kNotIso, 3301);
}

void leetcn_Click() {
  const Bytes path = choose_file(frame::text(3304, 3305));
  if (path.empty()) return;
  NcOptions o;
  o.labels.offset = frame::text(3309).substr(0, 7);
  o.labels.offset_b = frame::text(3311).substr(0, 9);
  o.labels.tnc_skip = rt::trim(frame::text(3313));
  read_into_tool_path(path, o, read_tnc, kNotTnc, 3314);
}

void apro_leeiso() {
  State& st = state();
  auto& s = frame::state();
  if (st.program_folder.empty()) {
    if (s.app_mode == 44 || s.app_mode == 35) st.program_folder = "c:\\rud50\\work\\prg";
    if (s.app_mode == 3) st.program_folder = "c:\\windows\\escritorio\\tcn";
  }
  Bytes path = choose_file(frame::text(1358), st.program_folder);
  if (path.empty()) {
    st.operation_cancelled = -1;
    return;
  }
  // The next program is looked for where this one was.
  if (const size_t folder_end = path.find_last_of("\\/"); folder_end != Bytes::npos)
    st.program_folder = path.substr(0, folder_end);
  const size_t dot = path.find_last_of('.'), sep = path.find_last_of('\\');
  s.work_folder = (dot == Bytes::npos || (sep != Bytes::npos && dot < sep)) ? path : path.substr(0, dot);
  const Bytes chosen = path;
  verifcrlf(path);
  NcOptions o;
  o.contouring = true;
  o.one_element = true;
  o.skip_leading_origin = s.app_mode == 35 && s.int_settings[frame::kKeepLeadingOriginBlocks] == 0;
  NcProgram p;
  if (read_program(path, chosen, o, read_iso, kNotIso, p) != Read::kDone || !radius_for(p, 1360)) {
    st.operation_cancelled = -1;
    return;
  }
  const NcProgram& kept = append(std::move(p));
  view::painting();
  draw_nc_marks(kept);
}

namespace {

// The path with its extension replaced by ".vda"; a "." in a folder name is
// not an extension.
Bytes vda_name_for(const Bytes& in) {
  const size_t sep = in.find_last_of("\\/"), dot = in.find_last_of('.');
  return (dot == Bytes::npos || (sep != Bytes::npos && dot < sep) ? in : in.substr(0, dot)) + ".vda";
}

// True when `out` may be written: it does not exist or the user agrees to
// replace it.
bool may_write(const Bytes& out) {
  return !rt::file_exists(out) ||
         frame::show_message(frame::text(2872) + " " + out, platform::kYesNo + platform::kQuestion) == platform::kYes;
}

// The output name of a single program, asked until it is a ".vda" name that
// may be written; empty on Cancel.
Bytes ask_vda_name(const Bytes& in) {
  for (;;) {
    Bytes out = choose_file(frame::text(2866), state().program_folder, vda_name_for(in), true, frame::text(2865));
    if (out.empty()) return {};
    const Bytes name = file_name_of(out);
    if (name.find('.') != Bytes::npos && (name.size() < 4 || name.substr(name.size() - 4) != ".vda")) {
      frame::tell(2867);
      continue;
    }
    if (name.find('.') == Bytes::npos) out += ".vda";
    if (may_write(out)) return out;
  }
}

// One program into one VDA-FS file; false when the read was stopped (a file
// refused is passed over).
bool iso_to_vda_file(const Bytes& in, const Bytes& out) {
  auto& s = frame::state();
  s.message_text = frame::text(2868) + in + frame::text(2869) + out;
  Bytes path = in;
  verifcrlf(path);
  NcProgram p;
  const Read r = read_program(path, in, {}, read_iso, kNotIso, p);
  if (r != Read::kDone) return r == Read::kRefused;
  const std::string text = polylines_as_vda(iso_runs(p), vda_cards());
  if (!frame::write_kept_file(out, text)) return true;
  if (auto* l = forms::Vorlan().lastlistb) {
    l->addItem(rt::to_qstring(s.message_text));
    l->setCurrentRow(l->count() - 1);
  }
  frame::show_message(s.message_text);
  return true;
}

}  // namespace

void isovdafile_Click() {
  State& st = state();
  const std::vector<Bytes> chosen = frame::choose_files(frame::text(2864), st.program_folder);
  if (chosen.empty()) return;
  st.program_folder = frame::folder_of(chosen[0]);
  std::vector<std::pair<Bytes, Bytes>> jobs;  // input and output paths
  if (chosen.size() == 1) {
    const Bytes out = ask_vda_name(chosen[0]);
    if (out.empty()) return;
    jobs.emplace_back(chosen[0], out);
  } else {
    for (const Bytes& in : chosen) {
      const Bytes out = vda_name_for(in);
      if (may_write(out)) jobs.emplace_back(in, out);
    }
  }
  for (const auto& [in, out] : jobs)
    if (!iso_to_vda_file(in, out)) return;
  if (auto* l = forms::Vorlan().lastlistb) {
    l->addItem(rt::to_qstring(frame::text(2870)));
    l->setCurrentRow(l->count() - 1);
  }
}

VdaCards vda_cards() {
  VdaCards c;
  c.header_last = frame::text(5072, 5073);
  c.closing = rt::rtrim(frame::text(3535, 3536));
  c.end = rt::rtrim(frame::text(5045, 5046));
  return c;
}

bool read_geometry_description(const Bytes& path) {
  geometry::Model& g = geometry::model();
  LineReader in(rt::host_path(path));
  std::vector<std::string> lines;
  std::string_view l;
  while (in.ok() && lines.size() < 10 && in.next(l)) lines.emplace_back(l);
  // Line 1 the marker, line 5 the curve count (and a second value), then
  // four further values.
  if (lines.size() < 6 || lines[0].find(frame::text(3196)) == std::string::npos) {
    frame::tell(3197);
    return false;
  }
  const std::string five(trim(lines[4]));
  double count = 0;
  if (!parse_number(five.substr(0, five.find(' ')), count) || !std::isfinite(count)) {
    frame::tell(3197);
    return false;
  }
  const int n = std::abs(rt::round_half_even(std::fmax(-2e9, std::fmin(2e9, count))));
  // Every curve it names must have an element in the store.
  int stored = 0;
  while (stored < g.curve_table.last_curve() && g.curve_table.at(10, stored + 1) > 0) ++stored;
  if (n > stored) {
    frame::tell(3197);
    return false;
  }
  g.geometry_loaded = 1;
  geometry::set_curve_counts(n);
  geometry::render_geo();
  view::painting();
  return true;
}

void seleccionar_geometria_Click() {
  static Bytes last;
  if (commands::panel_busy()) {
    frame::tell(2417);
    return;
  }
  const Bytes path = choose_file(frame::text(3195), {}, last);
  if (path.empty()) return;
  last = path;
  read_geometry_description(path);
}

void escribe_linea_cero() {
  frame::SaveAs q;
  q.filter = frame::text(4309, 4310);
  q.folder = frame::state().last_dialog_folder;
  q.title = frame::text(4308);
  q.read_only_message = frame::text(4311) + frame::text(4312);
  q.overwrite_prompt = frame::text(4313);
  q.overwrite_title = frame::text(4314);
  const Bytes path = frame::save_as(q);
  if (!path.empty()) write_zero_line_program(path);
}

void leevda_Click(int index) {
  geometry::Model& g = geometry::model();
  g.curve_count_before_import = g.curve_count;
  // The Metrolog conversion and the DMIS reader run beside an armed command.
  if (index != 12 && index != 8 && commands::panel_busy()) {
    frame::tell(2417);
    return;
  }
  switch (index) {
    case 1: gesvdb_new(); break;
    case 2: leeiges_Click(); break;
    case 3: leeiso_Click(); break;
    case 4: leetcn_Click(); break;
    case 9: commands::arm_selection_output(cmd::kSelectionAsVdaFs); break;
    case 10: commands::arm_selection_output(cmd::kSelectionAsIges); break;
    case 11: commands::arm_selection_output(cmd::kSelectionAsMetrologProgram); break;
    case 12:
      measurement::lee_dmo();
      if (view::Canvas* c = view::picture().canvas) c->cls();
      view::painting();
      break;
    case 14:
    case 15:
      if (index == 14) measurement::guarda_geo();
      else measurement::coge_geo();
      view::painting();
      break;
    case 8:
      measurement::metrolog_a_ascii();
      view::painting();
      break;
    default: break;
  }
}

void opci_medicion_Click(int index) {
  if (index == 0) seleccionar_geometria_Click();
  if (index == 2) measurement::ptos_de_geo_Click();
}

}  // namespace cad_io
