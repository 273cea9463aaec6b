#include "cad_io/vda_import.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <future>
#include <optional>
#include <system_error>

#include "frame/state.h"
#include "geometry/evaluation.h"
#include "geometry/model.h"
#include "geometry/neighbours.h"
#include "geometry/records.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "runtime/files.h"
#include "runtime/memory.h"
#include "runtime/text.h"

namespace cad_io {

namespace {

void store_points(const std::vector<std::array<double, 3>>& points) {
  if (points.empty()) return;
  geometry::Model& g = geometry::model();
  auto& s = frame::state();
  const int first = s.int_settings[frame::kStoredPointCount] + 1;
  const size_t need = size_t(first) + points.size() + 1;
  if (g.point_state_table.size() < need) g.point_state_table.resize(need + 100, {});
  rt::Bytes block;
  block.reserve(points.size() * geometry::kPointParamRecord);
  geometry::PointParamRecord rec;
  rec.point_present = 1;
  rec.point_name.set("0.0");
  for (size_t k = 0; k < points.size(); ++k) {
    rec.point_x = rt::single(points[k][0]);
    rec.point_y = rt::single(points[k][1]);
    rec.point_z = rt::single(points[k][2]);
    block += geometry::point_param_layout.encode(rec);
    g.point_state_table[size_t(first) + k] = {0, 0, 0, 1};
  }
  // All the records in one write at the byte position of the first, on a
  // channel of its own: the point file may be held open by a command.
  rt::FileTable& f = rt::files();
  const int n = f.free_number();
  f.open_binary(n, geometry::kStoredPointsPath);
  f.put_bytes(n, int64_t(first - 1) * geometry::kPointParamRecord + 1, block);
  f.close(n);
  s.int_settings[frame::kStoredPointCount] = first - 1 + int(points.size());
}

// What a read's registration changes, put back when the store's file
// could not take the read's records after all (written meanwhile): the
// tables' rows, the curve parameter records written over or added, the
// store's end and the evaluation's leftovers. What the registration wrote
// into rows past the curve count and the records past the store's end are
// no one's, as after any failed write.
class RegistrationUndo {
 public:
  RegistrationUndo(int first, int last) {
    geometry::Model& g = geometry::model();
    end_ = geometry::store_end();
    loaded_ = g.geometry_loaded;
    rows_ = g.curve_state_table.last_curve();
    radius_ = g.contour_point_r;
    sign_ = g.contour_point_u_signed;
    derivative_ = geometry::last_derivative();
    // A file the registration cannot write either is left to it.
    rt::FileTable& f = rt::files();
    const int n = f.free_number();
    try {
      f.open_binary(n, geometry::kCurveParametersPath);
      length_ = f.length(n);
      from_ = int64_t(first - 1) * geometry::kCurveParameterSlot;
      const int64_t to = std::min(length_, int64_t(last) * geometry::kCurveParameterSlot);
      if (to > from_) slots_ = f.get_bytes(n, from_ + 1, size_t(to - from_));
      records_kept_ = true;
    } catch (const rt::Error&) {
    }
    f.close(n);
  }
  void operator()() const {
    geometry::Model& g = geometry::model();
    geometry::set_store_end(end_);
    g.geometry_loaded = loaded_;
    // The tables grow together, and only where the state table is short.
    if (g.curve_state_table.last_curve() != rows_) geometry::set_curve_rows(rows_);
    g.contour_point_r = radius_;
    g.contour_point_u_signed = sign_;
    geometry::set_last_derivative(derivative_);
    if (!records_kept_) return;
    rt::FileTable& f = rt::files();
    const int n = f.free_number();
    try {
      f.open_binary(n, geometry::kCurveParametersPath);
      if (!slots_.empty()) f.put_bytes(n, from_ + 1, slots_);
    } catch (const rt::Error&) {
    }
    f.close(n);
    std::error_code ec;
    std::filesystem::resize_file(rt::host_path(geometry::kCurveParametersPath), uintmax_t(length_), ec);
  }

 private:
  geometry::StoreEnd end_;
  int loaded_ = 0;
  int rows_ = 0;
  double radius_ = 0, sign_ = 0;
  geometry::Vec3 derivative_{};
  bool records_kept_ = false;
  int64_t length_ = 0, from_ = 0;
  rt::Bytes slots_;
};

// The statements converted on a helper thread while `meanwhile` runs on
// this one, which then asks `stop` as the helper reports how far it is,
// at least once, until it is done: a stop asked for by then stops the read
// as one seen by the conversion itself would. The helper is joined before
// anything leaves, a failure of its own raised here; a `meanwhile` that
// raises stops it first.
VdaResult convert_beside(const VdaStatements& statements, const VdaIndex& index, VdaOptions o,
                         const VdaImportSettings& settings) {
  const size_t total = statements.size();
  std::atomic<size_t> done{0};
  // Set once the helper has passed its start, where it copies the store's
  // image, before anything here may let the user's events in.
  std::atomic<bool> begun{false}, stop{false};
  o.stop = [&](size_t d) {
    done.store(d, std::memory_order_relaxed);
    begun.store(true, std::memory_order_release);
    return stop.load(std::memory_order_relaxed);
  };
  std::future<VdaResult> converted =
      std::async(std::launch::async, [&] { return convert_vda(statements, index, o); });
  struct StopOnLeaving {
    std::atomic<bool>& stop;
    ~StopOnLeaving() { stop.store(true, std::memory_order_relaxed); }
  } stop_on_leaving{stop};  // before the future's end, which waits for the helper
  settings.meanwhile(index);
  bool asked = false, ready = false;
  do {
    using namespace std::chrono_literals;
    ready = converted.wait_for(10ms) == std::future_status::ready;
    if (!settings.stop || (asked && stop.load(std::memory_order_relaxed))) continue;
    if (!ready && !begun.load(std::memory_order_acquire)) continue;
    asked = true;
    if (settings.stop(done.load(std::memory_order_relaxed), total)) stop.store(true, std::memory_order_relaxed);
  } while (!ready);
  VdaResult result = converted.get();
  if (stop.load(std::memory_order_relaxed)) result.stopped = true;
  return result;
}

}  // namespace

void store_vda(VdaStatements&& statements, const VdaImportSettings& settings, VdaImport& out) {
  geometry::Model& g = geometry::model();
  out.index = index_vda(statements, settings.keywords);
  VdaOptions o;
  o.keywords = settings.keywords;
  o.start_record = int64_t(g.geo_last_record) + 1;
  o.first_row = g.curve_count;
  o.level = geometry::neighbours().current_level;
  o.app_mode = settings.app_mode;
  if (settings.review) settings.review(out.index, o.import_flags);
  const size_t total = statements.size();
  if (settings.stop && !settings.meanwhile) o.stop = [&](size_t done) { return settings.stop(done, total); };
  // The records are made behind a copy of the store's memory image, in the
  // block that then becomes the image: hundreds of megabytes are not moved
  // once more to make room for it. A store that is not open raises where it
  // did, when the records are written.
  uint64_t image = 0;
  try {
    image = geometry::geo_image_version();
    if (geometry::geo_records().size() == size_t(o.start_record)) o.lead = &geometry::geo_records();
  } catch (const std::exception&) {
  }
  out.result = settings.meanwhile ? convert_beside(statements, out.index, o, settings)
                                  : convert_vda(statements, out.index, o);
  // Converted, the statements are no longer needed: their memory goes before
  // the curve tables and the registration take theirs, the pages written
  // kept for the registration to fill rows into; what it leaves goes when
  // the read is stored or stopped, unless the caller keeps it for longer.
  rt::KeptPagesRelease release_kept(!settings.keep_pages_for_caller);
  statements.give_up_for_reuse();
  rt::give_back_free_memory();
  if (out.result.stopped) {
    out.stopped = true;
    return;
  }
  g.curve_count_before_import = g.curve_count;
  g.store_curve_count = g.curve_count;
  std::vector<double>& r = out.result.records;
  if (const size_t lead = out.result.lead; r.size() > lead) {
    const int64_t count = int64_t(r.size() - lead);
    // The records end up in the store's memory image; the result keeps none.
    // The file is written while the curves are registered.
    if (o.lead) geometry::geo_put_run_behind_image_meanwhile(o.start_record, std::move(r), image);
    else geometry::geo_put_run(o.start_record, std::move(r));
    g.geo_last_record = int(o.start_record + count - 1);
  }
  std::vector<double>().swap(r);
  const int rows = int(out.result.row_bases.size());
  out.first_new_curve = g.curve_count + 1;
  out.last_new_curve = g.curve_count + rows;
  std::optional<RegistrationUndo> undo;
  if (rows > 0) undo.emplace(out.first_new_curve, out.last_new_curve);
  if (rows > 0) {
    // Rows past a table's last row are zeros: the registration need not
    // read them to leave zeros in place (a million rows, a page a field).
    // Blank means past the last row of every table.
    const int blank_from = 1 + std::max({g.curve_table.last_curve(), g.curve_real_table.last_curve(),
                                         g.curve_state_table.last_curve(), g.curve_end_table.last_curve()});
    if (out.last_new_curve > g.curve_state_table.last_curve()) geometry::set_curve_rows(out.last_new_curve + 100);
    for (int k = 0; k < rows; ++k) g.curve_table.at(10, g.curve_count + 1 + k) = int(out.result.row_bases[size_t(k)]);
    g.store_curve_count = out.last_new_curve;
    try {
      geometry::nuevacurvas(out.first_new_curve, out.last_new_curve, blank_from);
    } catch (const geometry::StoreWriteFailed& failed) {
      (*undo)();
      g.geo_last_record = int(o.start_record - 1);
      throw failed.error;
    }
  }
  try {
    geometry::geo_finish_writing();
  } catch (...) {
    if (undo) (*undo)();
    g.geo_last_record = int(o.start_record - 1);
    throw;
  }
  if (rows > 0) g.curve_count = g.store_curve_count;
  store_points(out.result.points);
  if (out.result.any_circle) g.current_radius = out.result.last_radius;
}

}  // namespace cad_io
