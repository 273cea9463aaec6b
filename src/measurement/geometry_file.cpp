#include "measurement/geometry_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/file_chooser.h"
#include "frame/save_as.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "geometry/model.h"
#include "geometry/registration.h"
#include "geometry/store.h"
#include "measurement/exchange_state.h"
#include "platform/dialogs.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "view/state.h"

// texts: 790-796 798-800 6909 6911

namespace measurement {

using rt::Bytes;

namespace {

// The store's records travel in blocks of this many (half a megabyte): few
// enough system calls for a hundred megabytes, little memory of its own.
constexpr size_t kBlock = 65536;

void put_real(std::vector<double>& out, double v) { out.push_back(v); }

// Where in the file a refusal stands: "<text 6909><name><text 6911><record>".
Bytes at_record(const Bytes& path, int64_t record) {
  return frame::text(6909) + frame::file_name_of(path) + frame::text(6911) + std::to_string(record);
}

}  // namespace

void write_geometry_file(const Bytes& path) {
  geometry::Model& g = geometry::model();
  const int last = g.geo_last_record, count = g.curve_count;
  // The memory image is brought up to the file before it is copied whole.
  if (last >= 2) geometry::geo_get(2);
  const std::vector<double>& store = g.geo_store.records;
  const std::filesystem::path host = rt::host_path(path);
  const std::filesystem::path temp = host.string() + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) rt::raise(rt::kPathFileAccess, path);
  bool ok = true;
  auto write = [&](const double* v, size_t n) {
    if (n && std::fwrite(v, sizeof(double), n, f) != n) ok = false;
  };
  // Record 1 is L, unless L is 0: then the counts start at record 1.
  if (last >= 1) {
    const double l = last;
    write(&l, 1);
  }
  for (int64_t r = 2; r <= last; r += int64_t(kBlock)) {
    const int64_t end = std::min<int64_t>(last, r + int64_t(kBlock) - 1);
    const int64_t have = std::min<int64_t>(end, int64_t(store.size()) - 1);
    if (have >= r) write(store.data() + r, size_t(have - r + 1));
    static const std::vector<double> zeros(kBlock, 0.0);
    if (end > std::max<int64_t>(have, r - 1)) write(zeros.data(), size_t(end - std::max<int64_t>(have, r - 1)));
  }
  std::vector<double> tail;
  put_real(tail, count);
  put_real(tail, g.store_curve_count);
  const int widths[4] = {g.curve_table_width, g.curve_real_width, g.curve_state_width, g.curve_end_width};
  for (int w : widths) put_real(tail, w);
  auto entry = [&](auto& table, int f, int c) -> double {
    return f <= table.width() && c <= table.last_curve() ? double(table.at(f, c)) : 0.0;
  };
  for (int f = 1; f <= widths[0]; ++f)
    for (int c = 1; c <= count; ++c) put_real(tail, entry(g.curve_table, f, c));
  for (int f = 1; f <= widths[1]; ++f)
    for (int c = 1; c <= count; ++c) put_real(tail, entry(g.curve_real_table, f, c));
  for (int f = 1; f <= widths[2]; ++f)
    for (int c = 1; c <= count; ++c) put_real(tail, entry(g.curve_state_table, f, c));
  for (int f = 1; f <= widths[3]; ++f)
    for (int c = 1; c <= count; ++c) put_real(tail, entry(g.curve_end_table, f, c));
  write(tail.data(), tail.size());
  if (std::fflush(f) != 0) ok = false;
  if (std::fclose(f) != 0) ok = false;
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, host, ec);
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    rt::raise(rt::kDeviceIoError, path);
  }
}

GeometryLoad read_geometry_file(const Bytes& path) {
  GeometryLoad out;
  const std::filesystem::path host = rt::host_path(path);
  // The file is mapped, not read into memory of its own: checking it and
  // handing its store part on then touch each byte once, and a hundred
  // megabytes cost no page faults of a fresh buffer.
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    out.error = frame::text(6909) + frame::file_name_of(path);
    return out;
  }
  const size_t bytes = size_t(st.st_size);
  const int64_t records = int64_t(bytes / 8);
  void* map = nullptr;
  if (bytes > 0) {
    map = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) map = nullptr;
  }
  // Where the file cannot be mapped it is read whole.
  std::vector<double> copy;
  bool read_whole = true;
  if (bytes > 0 && !map) {
    copy.resize(size_t(records));
    const size_t want = size_t(records) * 8;
    for (size_t got = 0; got < want && read_whole;) {
      const ssize_t n = ::pread(fd, reinterpret_cast<char*>(copy.data()) + got, want - got, off_t(got));
      if (n > 0) got += size_t(n);
      else read_whole = false;
    }
  }
  ::close(fd);
  struct Unmap {
    void* p;
    size_t n;
    ~Unmap() {
      if (p) ::munmap(p, n);
    }
  } unmap{map, bytes};
  if (!read_whole || bytes % 8 != 0) {
    out.error = at_record(path, records + 1);
    return out;
  }
  // The whole file is checked before anything changes.
  const std::span<const double> file =
      map ? std::span<const double>(static_cast<const double*>(map), size_t(records)) : std::span<const double>(copy);
  const GeometryLayout layout = check_geometry_records(file);
  if (layout.bad_record) {
    out.error = at_record(path, layout.bad_record);
    return out;
  }
  const int64_t last = layout.last;
  const int count = layout.count;
  const int (&widths)[4] = layout.widths;
  const bool registered = layout.registered;
  int64_t at = last + 6;

  geometry::Model& g = geometry::model();
  // The tables follow the store in the file (record L + 1 at file[L]); the
  // store's part goes on straight from the mapping.
  const std::span<const double> tables = file.subspan(size_t(std::min<int64_t>(last, records)));
  if (last >= 2) geometry::geo_put_run(2, file.data() + 1, size_t(last - 1));
  geometry::set_store_end({count, layout.store_count, int(last)});
  if (count > 0) g.geometry_loaded = 1;
  const int present[4] = {g.curve_table_width, g.curve_real_width, g.curve_state_width, g.curve_end_width};
  for (int k = 0; k < 4; ++k) {
    if (present[k] != widths[k]) {
      ++out.width_changes;
      frame::tell(800);
    }
  }
  geometry::set_curve_tables(widths, count);
  at = last + 6;
  auto next = [&] { return tables[size_t(++at - (last + 1))]; };
  for (int f = 1; f <= widths[0]; ++f)
    for (int c = 1; c <= count; ++c) g.curve_table.at(f, c) = int(std::nearbyint(next()));
  for (int f = 1; f <= widths[1]; ++f)
    for (int c = 1; c <= count; ++c) g.curve_real_table.at(f, c) = next();
  for (int f = 1; f <= widths[2]; ++f)
    for (int c = 1; c <= count; ++c) g.curve_state_table.at(f, c) = int(std::nearbyint(next()));
  for (int f = 1; f <= widths[3]; ++f)
    for (int c = 1; c <= count; ++c) g.curve_end_table.at(f, c) = next();

  // The loaded curves get their records in curvas.par; the registration
  // recomputes table entries, which keep the file's values.
  if (registered) geometry::nuevacurvas_keeping_tables(1, count);
  for (int c = 1; c <= count && widths[0] >= 13; ++c) {
    g.curve_table.at(12, c) = 0;
    g.curve_table.at(13, c) = 0;
  }
  g.drawn_curve_points.assign(1001);
  view::state().curve_cache_count = 0;
  return out;
}

void guarda_geo() {
  frame::SaveAs q;
  q.filter = frame::text(791) + frame::text(792);
  q.folder = frame::state().last_dialog_folder;
  q.title = frame::text(790);
  q.open_kind = true;
  q.read_only_message = frame::text(793, 794);
  q.overwrite_prompt = frame::text(795);
  q.overwrite_title = frame::text(796);
  q.default_extension = ".geo";
  const Bytes path = frame::save_as(q);
  if (path.empty()) return;
  rt::Trap t("guarda_geo ");
  t([&] { write_geometry_file(path); });
}

void coge_geo() {
  ExchangeState& x = exchange();
  const Bytes path = frame::choose_file(frame::text(798, 799), x.filter_folder, x.filter_file_path);
  if (path.empty()) return;
  x.filter_file_path = path;
  rt::Trap t("coge_geo ");
  GeometryLoad r;
  t([&] { r = read_geometry_file(path); });
  if (!r.error.empty()) frame::show_message(r.error);
}

}  // namespace measurement
