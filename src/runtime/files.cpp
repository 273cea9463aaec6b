#include "runtime/files.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <streambuf>
#include <system_error>
#include <thread>
#include <utility>

#include "runtime/errors.h"

namespace fs = std::filesystem;

namespace rt {

namespace {
PathResolver& resolver() {
  static PathResolver r = [](const std::string& p) { return fs::path(p); };
  return r;
}

// Why an open or a delete failed, in the run time's numbers.
int open_failure(const fs::path& p, bool must_exist) {
  const int err = errno;  // before the checks below overwrite it
  std::error_code ec;
  fs::path parent = p.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) return kPathNotFound;
  if (fs::is_directory(p, ec)) return kPathFileAccess;
  if (must_exist && !fs::exists(p, ec)) return kFileNotFound;
  if (err == EACCES || err == EPERM || err == EROFS) return kPermissionDenied;
  return kPathFileAccess;
}

bool sync_path(const fs::path& p, int flags) {
  const int fd = ::open(p.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

WriteFault& write_fault() {
  static WriteFault f;
  return f;
}

// The system's reason for a failed write, 0 when it gave none.
int fault_errno(int err) { return err == 0 ? EIO : err; }

// The last step of every whole-file rewrite: `written` (complete and closed)
// reaches the disk and takes the place of `target`. The system's reason
// (an errno), with `written` removed and `target` untouched, when any step
// fails; 0 when the file is in place.
int put_in_place(const fs::path& written, const fs::path& target) {
  std::error_code ec;
  int err = write_fault() ? write_fault()(target) : 0;
  if (err == 0) {
    errno = 0;
    if (!sync_path(written, O_RDONLY)) err = fault_errno(errno);
  }
  if (err == 0) {
    fs::rename(written, target, ec);
    if (ec) err = fault_errno(ec.value());
  }
  if (err != 0) {
    fs::remove(written, ec);
    return err;
  }
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  sync_path(folder, O_RDONLY | O_DIRECTORY);  // the rename itself; best effort
  return 0;
}

// False for a file that is there and refuses writing (marked read-only):
// putting a new file in its place would pass over what its owner set.
bool write_allowed(const fs::path& target) { return ::access(target.c_str(), W_OK) == 0 || errno != EACCES; }

// The put area of a stream's buffer, which the buffer's own class keeps to
// itself: reached through members named in a class derived from it.
struct PutArea : std::streambuf {
  static char* next(std::streambuf& b) { return (b.*&PutArea::pptr)(); }
  static char* end(std::streambuf& b) { return (b.*&PutArea::epptr)(); }
  static void advance(std::streambuf& b, int n) { (b.*&PutArea::pbump)(n); }
};
}  // namespace

void set_path_resolver(PathResolver r) { resolver() = std::move(r); }

void set_write_fault(WriteFault fault) { write_fault() = std::move(fault); }

int write_failure(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kPermissionDenied;
    case ENOENT:
    case ENOTDIR:
      return kPathNotFound;
    case ENAMETOOLONG:
      return kBadFileName;
    default:
      return kDeviceIoError;
  }
}

namespace {
// The files helpers are writing. Never destroyed, so that files let go of
// while the program's static objects are destroyed at its end still find it.
struct BusyRegistry {
  std::mutex mutex;
  std::condition_variable freed;
  std::vector<const BusyFiles*> held;  // those not yet done
  std::atomic<size_t> writing{0};      // held's size: 0 lets a lookup pass at once
};
BusyRegistry& busy_registry() {
  static BusyRegistry* r = new BusyRegistry;
  return *r;
}
}  // namespace

BusyFiles::BusyFiles(std::vector<fs::path> hosts) : hosts_(std::move(hosts)) {
  BusyRegistry& r = busy_registry();
  std::lock_guard lock(r.mutex);
  r.held.push_back(this);
  r.writing.store(r.held.size(), std::memory_order_release);
}

void BusyFiles::done() {
  BusyRegistry& r = busy_registry();
  {
    std::lock_guard lock(r.mutex);
    r.held.erase(std::remove(r.held.begin(), r.held.end(), this), r.held.end());
    r.writing.store(r.held.size(), std::memory_order_release);
  }
  r.freed.notify_all();
}

BusyFiles::~BusyFiles() { done(); }

bool BusyFiles::holds(const fs::path& host) const {
  return std::find(hosts_.begin(), hosts_.end(), host) != hosts_.end();
}

void BusyFiles::wait_for(const fs::path& host) {
  BusyRegistry& r = busy_registry();
  if (r.writing.load(std::memory_order_acquire) == 0) return;
  std::unique_lock lock(r.mutex);
  r.freed.wait(lock, [&] {
    return std::none_of(r.held.begin(), r.held.end(), [&](const BusyFiles* b) { return b->holds(host); });
  });
}

fs::path host_path(const std::string& path) {
  fs::path host = resolver()(path);
  BusyFiles::wait_for(host);
  return host;
}

struct FileTable::Channel {
  // Lines printed to an output channel go to the file in blocks of this
  // size rather than the stream's few kilobytes (a tool path's entry file
  // has a line per move). Declared before the stream, which uses it until
  // it is destroyed.
  static constexpr std::streamsize kBuffer = std::streamsize(1) << 16;
  std::unique_ptr<char[]> buffer;
  std::fstream stream;
  Mode mode;
  std::string path;
  fs::path host;
  int record_length = 1;
  int64_t next_record = 1;  // for seek(): the record after the last get/put
  bool write_failed = false;  // a write of the channel failed at some time
  int failure_errno = 0;      // the system's reason for the first such failure
  void failed(int err) {
    if (!write_failed) failure_errno = fault_errno(err);
    write_failed = true;
  }
  bool rewrite = false;       // opened by open_rewrite over the old file
  // Opened by open_beside: a failed write is held until the channel is put
  // in place, and a channel closed otherwise takes its file with it.
  bool beside = false;
  bool read_only = false;     // a random or binary file the system lets be read only
  bool line_flushed = false;  // every printed line goes to the file at once
  int64_t written_end = 0;    // a random rewrite: where its writing ends
  // A second descriptor of the file, opened at the first large write, to
  // reserve the disk space of large runs before they are written; -2 once
  // it could not be opened.
  int space = -1;

  // A write of put_bytes_meanwhile under way or done, not yet finished:
  // where it writes, what, and the system's reason when it failed (0 while
  // it has not). A failed one is kept for a retry.
  std::thread writer;
  int64_t writing_at = 0;
  std::string_view writing;
  int writer_errno = 0;
  bool retry = false;

  ~Channel() {
    if (writer.joinable()) writer.join();
    if (space >= 0) ::close(space);
  }
  // The second descriptor, opened once; false where it cannot be.
  bool space_open() {
    if (space == -1) {
      space = ::open(host.c_str(), O_WRONLY | O_CLOEXEC);
      if (space < 0) space = -2;
    }
    return space >= 0;
  }
  // The disk space of bytes [offset, offset + count) taken before they are
  // written: a store's hundreds of megabytes written into space the file
  // system finds piece by piece cost a third more time. The file's length
  // stays as it is until the bytes are written, so a write that fails
  // leaves it as if nothing had been reserved; where the file system cannot
  // reserve, the write simply goes ahead.
  void reserve_space(int64_t offset, size_t count) {
    if (space_open()) ::fallocate(space, FALLOC_FL_KEEP_SIZE, offset, off_t(count));
  }
};

FileTable::~FileTable() { close_all(); }

FileTable::Channel& FileTable::channel(int number) {
  Channel* ch = held(number);
  if (!ch) raise(kBadFileNameOrNumber, "file #" + std::to_string(number) + " is not open");
  return *ch;
}

const FileTable::Channel& FileTable::channel(int number) const {
  const Channel* ch = held(number);
  if (!ch) raise(kBadFileNameOrNumber, "file #" + std::to_string(number) + " is not open");
  return *ch;
}

void FileTable::check_open(int number, const std::string& path, Mode mode, int record_length) const {
  if (number < 1 || number > 511) raise(kBadFileNameOrNumber);
  if (is_open(number)) raise(kFileAlreadyOpen, path);
  if (mode == Mode::Random && record_length < 1) raise(kBadRecordLength);
  if (path.empty()) raise(kBadFileName);
}

std::unique_ptr<FileTable::Channel> FileTable::made_channel(const std::string& path, Mode mode, int record_length) {
  auto ch = std::make_unique<Channel>();
  ch->mode = mode;
  ch->path = path;
  ch->host = host_path(path);
  ch->record_length = mode == Mode::Random ? record_length : 1;
  if (mode == Mode::Output || mode == Mode::Append) {
    ch->buffer = std::make_unique_for_overwrite<char[]>(size_t(Channel::kBuffer));
    ch->stream.rdbuf()->pubsetbuf(ch->buffer.get(), Channel::kBuffer);
  }
  return ch;
}

void FileTable::open(int number, const std::string& path, Mode mode, int record_length, bool must_exist) {
  check_open(number, path, mode, record_length);
  std::unique_ptr<Channel> ch = made_channel(path, mode, record_length);
  std::ios::openmode om = std::ios::binary;
  switch (mode) {
    case Mode::Input:
      om |= std::ios::in;
      break;
    case Mode::Output:
      om |= std::ios::out | std::ios::trunc;
      break;
    case Mode::Append:
      om |= std::ios::out | std::ios::app;
      break;
    case Mode::Random:
    case Mode::Binary:
      om |= std::ios::in | std::ios::out;
      break;
  }
  std::error_code ec;
  if (mode == Mode::Input) {
    // A folder opens for reading, so this one is looked at first.
    const fs::file_status st = fs::status(ch->host, ec);
    if (!fs::exists(st)) raise(open_failure(ch->host, true), path);
    if (fs::is_directory(st)) raise(kPathFileAccess, path);
  }
  // Opened first and explained afterwards: a folder or a missing folder
  // refuses every writing open, and only a missing record file is made.
  errno = 0;
  ch->stream.open(ch->host, om);
  if (!ch->stream.is_open() && (mode == Mode::Random || mode == Mode::Binary)) {
    const int err = errno;
    if (!fs::exists(ch->host, ec)) {
      if (must_exist) raise(open_failure(ch->host, true), path);
      // Made and opened at once: what is missing has nothing to cut.
      errno = 0;
      ch->stream.open(ch->host, om | std::ios::trunc);
    } else if (err == EACCES || err == EPERM || err == EROFS) {
      // Refused for writing (a read-only file or share): opened for reading,
      // as the legacy open falls back to; a write to it is refused then.
      errno = 0;
      ch->stream.open(ch->host, std::ios::binary | std::ios::in);
      ch->read_only = ch->stream.is_open();
      if (!ch->read_only) errno = err;
    } else {
      errno = err;
    }
  }
  if (!ch->stream.is_open()) raise(open_failure(ch->host, mode == Mode::Input), path);
  channels_[size_t(number)] = std::move(ch);
  ++generation_;
}

void FileTable::open_rewrite(int number, const std::string& path, Mode mode, int record_length) {
  if (mode != Mode::Output && mode != Mode::Random) raise(kBadFileMode);
  check_open(number, path, mode, record_length);
  std::unique_ptr<Channel> ch = made_channel(path, mode, record_length);
  ch->rewrite = true;
  // Read and write without emptying: the file keeps its pages.
  ch->stream.open(ch->host, std::ios::binary | std::ios::in | std::ios::out);
  if (!ch->stream.is_open()) {
    // Missing, refused or a folder: made afresh, with the errors that gives.
    if (file_exists(path)) kill(path);
    open(number, path, mode, record_length);
    return;
  }
  rewrites_.push_back(ch.get());
  channels_[size_t(number)] = std::move(ch);
  ++generation_;
}

bool FileTable::holds_file(const fs::path& host) const {
  return std::any_of(channels_.begin(), channels_.end(), [&](const auto& ch) { return ch && ch->host == host; });
}

int FileTable::free_number() const {
  for (int n = 200; n < 512; ++n)
    if (!is_open(n)) return n;
  raise(kTooManyFiles);
}

bool FileTable::release(int number) {
  Channel& ch = *channels_[size_t(number)];
  if (ch.writer.joinable()) ch.writer.join();
  bool ok = true;
  if (ch.rewrite) {
    int64_t end = ch.written_end;
    if (ch.mode == Mode::Output) {
      ch.stream.flush();
      const auto at = ch.stream.tellp();
      end = at < 0 ? 0 : int64_t(at);
    }
    // A file as long as the writing (the same job run again) is not cut: the
    // system would go through its blocks even so.
    const auto size = ch.stream.rdbuf()->pubseekoff(0, std::ios::end, std::ios::out);
    ch.stream.close();
    // What a failed write left is not this run's file: none of it is kept.
    if (ch.write_failed || ch.stream.fail()) end = 0;
    if (size < 0 || int64_t(size) != end) {
      std::error_code ec;
      fs::resize_file(ch.host, uintmax_t(end), ec);
      ok = !ec;
    }
    rewrites_.erase(std::find(rewrites_.begin(), rewrites_.end(), &ch));
  } else {
    ch.stream.close();
  }
  if (ch.beside) {
    std::error_code ec;
    fs::remove(ch.host, ec);
  }
  channels_[size_t(number)].reset();
  return ok;
}

void FileTable::close(int number) {
  Channel* ch = held(number);
  if (!ch) return;
  const std::string path = ch->rewrite ? ch->path : std::string();
  const bool ok = release(number);
  ++generation_;
  if (!ok) raise(kDeviceIoError, path);
}

void FileTable::close_replacing(int number, const std::string& target) {
  Channel& ch = channel(number);
  if (ch.mode != Mode::Output && ch.mode != Mode::Append) raise(kBadFileMode);
  if (ch.rewrite) raise(kBadFileMode);
  errno = 0;
  ch.stream.flush();
  if (!ch.stream) ch.failed(errno);
  errno = 0;
  ch.stream.close();
  if (ch.stream.fail()) ch.failed(errno);
  int err = ch.write_failed ? ch.failure_errno : 0;
  const fs::path written = ch.host;
  if (err == 0 && !write_allowed(host_path(target))) err = EACCES;
  channels_[size_t(number)].reset();
  ++generation_;
  std::error_code ec;
  if (err != 0) fs::remove(written, ec);
  const int failure = err != 0 ? err : put_in_place(written, host_path(target));
  if (failure != 0) raise(write_failure(failure), target);
}

void FileTable::open_beside(int number, const std::string& target, int64_t keep) {
  const std::string path = beside_path(target);
  check_open(number, path, Mode::Output, 1);
  const fs::path written = host_path(path);
  std::error_code ec;
  fs::remove(written, ec);  // what a run stopped half way left
  if (keep != 0) {
    errno = 0;
    int err = 0;
    {
      std::ifstream in(host_path(target), std::ios::binary);
      std::ofstream out(written, std::ios::binary | std::ios::trunc);
      if (!in) raise(open_failure(host_path(target), true), target);
      if (!out) raise(write_failure(fault_errno(errno)), target);
      char block[1 << 16];
      for (int64_t left = keep < 0 ? std::numeric_limits<int64_t>::max() : keep; left > 0 && in;) {
        in.read(block, std::streamsize(std::min<int64_t>(left, sizeof block)));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        if (!out.write(block, got)) break;
        left -= got;
      }
      out.flush();
      if (!out) err = fault_errno(errno);
      out.close();
      if (err == 0 && out.fail()) err = fault_errno(errno);
    }
    if (err != 0) {
      fs::remove(written, ec);
      raise(write_failure(err), target);
    }
  }
  open(number, path, keep != 0 ? Mode::Append : Mode::Output);
  channels_[size_t(number)]->beside = true;
}

bool FileTable::beside_failed(int number) {
  Channel& ch = channel(number);
  if (!ch.beside) raise(kBadFileMode);
  errno = 0;
  if (!ch.write_failed && !ch.stream.flush()) {
    ch.stream.clear();
    ch.failed(errno);
  }
  return ch.write_failed;
}

void FileTable::cut_beside(int number, int64_t size) {
  if (beside_failed(number)) return;  // nothing more reaches the file
  Channel& ch = channel(number);
  std::error_code ec;
  fs::resize_file(ch.host, uintmax_t(std::max<int64_t>(size, 0)), ec);
  if (ec) {
    ch.failed(ec.value());
    return;
  }
  // An appending channel writes at the new end anyway; the other goes on
  // from there.
  if (ch.mode == Mode::Output && !ch.stream.seekp(std::streamoff(size))) {
    ch.stream.clear();
    ch.failed(EIO);
  }
}

void FileTable::close_all() {
  // Everything is closed; a cut that failed has no one left to tell.
  for (int n = 0; n < kChannelNumbers; ++n)
    if (channels_[size_t(n)]) release(n);
  ++generation_;
}

Mode FileTable::mode(int number) const { return channel(number).mode; }
const std::string& FileTable::path(int number) const { return channel(number).path; }
int FileTable::record_length(int number) const { return channel(number).record_length; }

Bytes FileTable::line_input(int number) {
  Channel& ch = channel(number);
  if (ch.mode != Mode::Input) raise(kBadFileMode);
  auto& in = ch.stream;
  if (in.peek() == std::char_traits<char>::eof()) {
    in.clear();
    raise(kInputPastEnd, ch.path);
  }
  Bytes line;
  for (;;) {
    int c = in.get();
    if (c == std::char_traits<char>::eof()) {
      in.clear();
      break;
    }
    if (c == '\n') break;
    if (c == '\r') {
      if (in.peek() == '\n') in.get();
      in.clear();
      break;
    }
    line.push_back(char(c));
  }
  return line;
}

void FileTable::print(int number, std::string_view text) {
  print_part(number, text);
  print_part(number, "\r\n");
  if (Channel* ch = held(number); ch && ch->line_flushed) ch->stream.flush();
}

void FileTable::flush_each_line(int number) { channel(number).line_flushed = true; }

void FileTable::print_part(int number, std::string_view text) {
  // The table looked at in line; channel() reports a channel not open.
  Channel* open = held(number);
  Channel& ch = open ? *open : channel(number);
  if (ch.mode != Mode::Output && ch.mode != Mode::Append) raise(kBadFileMode);
  // Straight into the channel's buffer, without the stream's guard object:
  // line files take one of these per line or field. Text that fits in the
  // room left is copied there as the buffer's own copy would, without its
  // call; the buffer takes the rest (and its first text, before it has a
  // put area), writing to the file when full.
  const auto n = std::streamsize(text.size());
  std::streambuf& buffer = *ch.stream.rdbuf();
  if (ch.stream.good() && PutArea::end(buffer) - PutArea::next(buffer) >= n) {
    if (n > 0) std::memcpy(PutArea::next(buffer), text.data(), size_t(n));
    PutArea::advance(buffer, int(n));
    return;
  }
  if (ch.beside && ch.write_failed) return;  // the rest goes nowhere either
  errno = 0;
  if (!ch.stream.good() || buffer.sputn(text.data(), n) != n) {
    ch.stream.clear();
    ch.failed(errno);
    if (!ch.beside) raise(kDeviceIoError, ch.path);
  }
}

Bytes FileTable::input_item(int number) {
  Channel& ch = channel(number);
  if (ch.mode != Mode::Input) raise(kBadFileMode);
  auto& in = ch.stream;
  constexpr int kEof = std::char_traits<char>::eof();
  auto skip_space = [&](bool line_ends) {
    for (int c = in.peek(); c == ' ' || c == '\t' || (line_ends && (c == '\r' || c == '\n')); c = in.peek())
      in.get();
  };
  skip_space(true);
  if (in.peek() == kEof) {
    in.clear();
    raise(kInputPastEnd, ch.path);
  }
  Bytes item;
  if (in.peek() == '"') {
    in.get();
    for (int c = in.get(); c != kEof && c != '"'; c = in.get()) item.push_back(char(c));
  } else {
    for (int c = in.peek(); c != kEof && c != ',' && c != ' ' && c != '\t' && c != '\r' && c != '\n';
         c = in.peek())
      item.push_back(char(in.get()));
  }
  skip_space(false);
  int c = in.peek();
  if (c == ',') {
    in.get();
  } else if (c == '\r') {
    in.get();
    if (in.peek() == '\n') in.get();
  } else if (c == '\n') {
    in.get();
  }
  in.clear();
  return item;
}

void FileTable::write(int number, const std::vector<WriteItem>& items) {
  // One line built in place: files of 10^5 lines are written this way.
  Bytes line;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) line.push_back(',');
    if (items[i].is_text) {
      line += '"';
      line += items[i].text;
      line += '"';
    } else {
      append_number_digits(line, items[i].number);
    }
  }
  line += "\r\n";
  print_part(number, line);
}

bool FileTable::eof(int number) {
  Channel& ch = channel(number);
  if (ch.mode == Mode::Input) {
    bool at_end = ch.stream.peek() == std::char_traits<char>::eof();
    ch.stream.clear();
    return at_end;
  }
  if (ch.mode == Mode::Random) return (ch.next_record - 1) * ch.record_length >= length(number);
  if (ch.mode == Mode::Binary) return ch.next_record > length(number);
  return true;
}

int64_t FileTable::length(int number) {
  Channel& ch = channel(number);
  if (ch.writer.joinable() || ch.writer_errno != 0) finish_writing(ch);
  if (!rewrites_.empty())
    if (const int64_t end = rewrite_end(ch); end >= 0) return end;
  ch.stream.flush();
  std::error_code ec;
  auto size = fs::file_size(ch.host, ec);
  return ec ? 0 : int64_t(size);
}

int64_t FileTable::seek(int number) { return channel(number).next_record; }

int64_t FileTable::record_count(int number) {
  Channel& ch = channel(number);
  return length(number) / ch.record_length;
}

Bytes FileTable::get(int number, int64_t record) {
  Channel& ch = channel(number);
  if (ch.mode != Mode::Random) raise(kBadFileMode);
  if (record < 1) raise(kBadRecordNumber);
  Bytes data = get_bytes_at(ch, (record - 1) * ch.record_length, size_t(ch.record_length));
  ch.next_record = record + 1;
  return data;
}

Bytes FileTable::get_block(int number, int64_t first, int64_t count) {
  Bytes data;
  get_block_into(number, first, count, data);
  return data;
}

void FileTable::get_block_into(int number, int64_t first, int64_t count, Bytes& out) {
  Channel& ch = channel(number);
  if (ch.mode != Mode::Random) raise(kBadFileMode);
  if (first < 1 || count < 0) raise(kBadRecordNumber);
  read_bytes_at(ch, (first - 1) * ch.record_length, size_t(count * ch.record_length), out);
  ch.next_record = first + count;
}

void FileTable::put_block(int number, int64_t first, std::string_view data) {
  Channel& ch = channel(number);
  if (ch.mode != Mode::Random) raise(kBadFileMode);
  if (first < 1) raise(kBadRecordNumber);
  if (data.size() % size_t(ch.record_length) != 0) raise(kBadRecordLength);
  put_bytes_at(ch, (first - 1) * ch.record_length, data);
  ch.next_record = first + int64_t(data.size()) / ch.record_length;
}

void FileTable::put(int number, int64_t record, std::string_view data) {
  Channel& ch = channel(number);
  if (ch.mode != Mode::Random) raise(kBadFileMode);
  if (record < 1) raise(kBadRecordNumber);
  if (int64_t(data.size()) > ch.record_length) raise(kBadRecordLength);
  Bytes padded(data);
  padded.resize(size_t(ch.record_length), '\0');
  put_bytes_at(ch, (record - 1) * ch.record_length, padded);
  ch.next_record = record + 1;
}

Bytes FileTable::get_bytes(int number, int64_t position, size_t count) {
  Channel& ch = channel(number);
  if (ch.mode != Mode::Binary) raise(kBadFileMode);
  if (position < 1) raise(kBadRecordNumber);
  Bytes data = get_bytes_at(ch, position - 1, count);
  ch.next_record = position + int64_t(count);
  return data;
}

void FileTable::put_bytes(int number, int64_t position, std::string_view data) {
  Channel& ch = channel(number);
  if (ch.mode != Mode::Binary) raise(kBadFileMode);
  if (position < 1) raise(kBadRecordNumber);
  put_bytes_at(ch, position - 1, data);
  ch.next_record = position + int64_t(data.size());
}

namespace {
// Runs from this size on have their disk space reserved before they are
// written; smaller ones gain too little to pay for the extra call.
constexpr size_t kReservedRun = size_t(1) << 20;
// A large run goes to the file this much at a time (see put_bytes_at).
constexpr size_t kPiece = size_t(64) << 10;
}  // namespace

int write_run(int fd, int64_t offset, std::string_view data) {
  if (data.size() >= kReservedRun) ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, off_t(data.size()));
  for (size_t at = 0; at < data.size();) {
    const ssize_t n = ::pwrite(fd, data.data() + at, std::min(kPiece, data.size() - at), off_t(offset) + off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    at += size_t(n);
  }
  return 0;
}

void FileTable::put_bytes_meanwhile(int number, int64_t position, std::string_view data) {
  Channel& ch = channel(number);
  if (ch.mode != Mode::Binary) raise(kBadFileMode);
  if (position < 1) raise(kBadRecordNumber);
  if (ch.writer.joinable() || ch.writer_errno != 0) finish_writing(ch);
  ch.retry = false;
  // A rewrite keeps its own account of where the writing ends; a file the
  // system will not let be written fails at once; a small run is written
  // sooner than a thread is started.
  if (ch.read_only || ch.rewrite || data.size() < kReservedRun || !ch.space_open()) {
    put_bytes(number, position, data);
    return;
  }
  ch.stream.flush();
  ch.writing_at = position - 1;
  ch.writing = data;
  ch.writer_errno = 0;
  ch.writer = std::thread([&ch, fd = ch.space] { ch.writer_errno = write_run(fd, ch.writing_at, ch.writing); });
  ch.next_record = position + int64_t(data.size());
}

void FileTable::finish_writing(int number) {
  if (Channel* ch = held(number)) finish_writing(*ch);
}

void FileTable::wait_writing(int number) noexcept {
  if (Channel* ch = held(number); ch && ch->writer.joinable()) ch->writer.join();
}

void FileTable::finish_writing(Channel& ch) {
  if (ch.retry) {
    try {
      put_bytes_at(ch, ch.writing_at, ch.writing);
    } catch (...) {
      ch.retry = true;
      throw;
    }
    return;
  }
  if (ch.writer.joinable()) ch.writer.join();
  if (ch.writer_errno == 0) return;
  ch.failed(std::exchange(ch.writer_errno, 0));
  ch.retry = true;
  raise(kDeviceIoError, ch.path);
}

Bytes FileTable::get_bytes_at(Channel& ch, int64_t offset, size_t count) {
  Bytes data;
  read_bytes_at(ch, offset, count, data);
  return data;
}

// What the stream gave is read over the buffer's old bytes; only the rest
// of it is cleared, as a short read past the end leaves zeros.
void FileTable::read_bytes_at(Channel& ch, int64_t offset, size_t count, Bytes& out) {
  if (ch.writer.joinable() || ch.writer_errno != 0) finish_writing(ch);
  // Growing the buffer clears the room beyond its old size: past the end of
  // the file only the bytes still holding the last read are cleared again.
  const size_t held = std::min(out.size(), count);
  out.resize(count);
  // A file being rewritten ends, for every channel, where its writing ends.
  size_t wanted = count;
  if (!rewrites_.empty())
    if (const int64_t end = rewrite_end(ch); end >= 0)
      wanted = offset >= end ? 0 : std::min(count, size_t(end - offset));
  ch.stream.clear();
  ch.stream.seekg(offset);
  ch.stream.read(out.data(), std::streamsize(wanted));
  const size_t got = ch.stream.gcount() > 0 ? size_t(ch.stream.gcount()) : 0;
  if (got < held) std::memset(out.data() + got, 0, held - got);
  ch.stream.clear();
}

void FileTable::put_bytes_at(Channel& ch, int64_t offset, std::string_view data) {
  if (ch.writer.joinable() || ch.writer_errno != 0) finish_writing(ch);
  ch.retry = false;
  if (ch.read_only) raise(kPermissionDenied, ch.path);
  // A gap past the writing of a rewrite holds zeros, as in a fresh file,
  // not the old file's bytes.
  if (ch.rewrite && offset > ch.written_end) {
    static const std::string zeros(size_t(64) << 10, '\0');
    while (ch.written_end < offset) {
      const int64_t n = std::min(int64_t(zeros.size()), offset - ch.written_end);
      put_bytes_at(ch, ch.written_end, std::string_view(zeros.data(), size_t(n)));
    }
  }
  ch.stream.clear();
  // A run goes to the file in one write, except the part of a large run
  // that grows the file: each write costs the system its own round of
  // locking and time stamps (a path file of 2.4 MB is written over in half
  // the time in one write as in 64 KB pieces).
  size_t whole = data.size();
  if (whole >= kReservedRun) {
    const auto end = int64_t(ch.stream.rdbuf()->pubseekoff(0, std::ios::end, std::ios::out));
    whole = end > offset ? std::min(data.size(), size_t(end - offset)) : 0;
  }
  ch.stream.seekp(offset);
  errno = 0;
  if (whole > 0) ch.stream.write(data.data(), std::streamsize(whole));
  // What grows the file takes fresh memory for its pages, in pieces as
  // large as a write (up to 2 MB), and a large piece of a fragmented memory
  // is found by moving other pages about: a store's 250 MB went three times
  // slower in 1 MB writes than in 64 KB ones, and slower still in one write.
  if (whole < data.size()) ch.reserve_space(offset + int64_t(whole), data.size() - whole);
  for (size_t at = whole; at < data.size() && ch.stream; at += kPiece)
    ch.stream.write(data.data() + at, std::streamsize(std::min(kPiece, data.size() - at)));
  // Another channel may hold the same file (the store has a record view and
  // a byte view), so what is written is made visible at once.
  ch.stream.flush();
  if (!ch.stream) {
    ch.stream.clear();
    ch.failed(errno);
    raise(kDeviceIoError, ch.path);
  }
  if (ch.rewrite) ch.written_end = std::max(ch.written_end, offset + int64_t(data.size()));
}

int64_t FileTable::rewrite_end(const Channel& ch) {
  for (Channel* r : rewrites_)
    if (r == &ch || r->host.native() == ch.host.native()) {
      if (r->mode == Mode::Random) return r->written_end;
      r->stream.flush();
      const auto at = r->stream.tellp();
      return at < 0 ? 0 : int64_t(at);
    }
  return -1;
}

void FileTable::flush(int number) { channel(number).stream.flush(); }

FileTable& files() {
  static FileTable table;
  return table;
}

void kill(const std::string& path) {
  fs::path p = host_path(path);
  std::error_code ec;
  const fs::file_status own = fs::symlink_status(p, ec);
  if (!fs::exists(own)) {
    raise(p.has_parent_path() && !fs::is_directory(p.parent_path(), ec) ? kPathNotFound : kFileNotFound, path);
  }
  // A link is refused as what it leads to would be.
  if (fs::is_directory(own) || (fs::is_symlink(own) && fs::is_directory(p, ec))) raise(kPathFileAccess, path);
  if (!fs::remove(p, ec) || ec) raise(kPermissionDenied, path);
}

void replace_file(const std::string& path, std::string_view content) {
  const fs::path target = host_path(path);
  std::error_code ec;
  if (target.has_parent_path() && !fs::is_directory(target.parent_path(), ec))
    raise(ec.value() == ENAMETOOLONG ? kBadFileName : kPathNotFound, path);
  if (!write_allowed(target)) raise(kPermissionDenied, path);
  const fs::path written(target.string() + ".new");
  int err = 0;
  {
    errno = 0;
    std::ofstream out(written, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!out) raise(write_failure(fault_errno(errno)), path);
    out.write(content.data(), std::streamsize(content.size()));
    out.flush();
    if (!out) err = fault_errno(errno);
    errno = 0;
    out.close();
    if (err == 0 && out.fail()) err = fault_errno(errno);
  }
  if (err != 0) fs::remove(written, ec);
  else err = put_in_place(written, target);
  if (err != 0) raise(write_failure(err), path);
}

Bytes file_bytes(const std::string& path) {
  // The size the file has now in one read: growing the text block by block
  // copied a file of megabytes several times over. What it has beyond that
  // (a file that grows, one that tells no size) follows in large blocks.
  std::ifstream in(host_path(path), std::ios::binary | std::ios::ate);
  Bytes out;
  if (!in) return out;
  const std::streamoff size = in.tellg();
  in.seekg(0);
  if (size > 0) {
    out.resize(size_t(size));
    in.read(out.data(), size);
    out.resize(size_t(in.gcount()));
    if (!in) return out;
  }
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) out.append(block, size_t(in.gcount()));
  return out;
}

void replace_records(const std::string& path, int record_length, const std::map<int64_t, Bytes>& records) {
  Bytes all = file_bytes(path);
  for (const auto& [record, data] : records) {
    if (record < 1) raise(kBadRecordNumber);
    if (data.size() > size_t(record_length)) raise(kBadRecordLength);
    const size_t at = size_t(record - 1) * size_t(record_length);
    if (all.size() < at + size_t(record_length)) all.resize(at + size_t(record_length), '\0');
    all.replace(at, data.size(), data);
  }
  replace_file(path, all);
}

void file_copy(const std::string& from, const std::string& to) {
  fs::path src = host_path(from), dst = host_path(to);
  std::error_code ec;
  if (!fs::exists(src, ec)) raise(kFileNotFound, from);
  if (dst.has_parent_path() && !fs::is_directory(dst.parent_path(), ec)) raise(kPathNotFound, to);
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
  if (ec) raise(ec == std::errc::permission_denied ? kPermissionDenied : kPathFileAccess, to);
}

bool folder_writable(const std::string& path) {
  // As this process's own rights stand now, not as the user's would.
  return ::faccessat(AT_FDCWD, host_path(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(host_path(path), ec);
}

namespace {
bool wildcard_match(std::string_view pat, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || pat[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}
}  // namespace

std::vector<std::string> dir(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::path base = host_path(folder);
  if (!fs::is_directory(base, ec)) return names;
  const Bytes pat = upper(pattern);
  // As on the drives the program was made for, a final ".*" also takes names
  // without an extension: "*.*" lists every file.
  const bool any_extension = pat.size() >= 2 && pat.compare(pat.size() - 2, 2, ".*") == 0;
  const std::string_view stem = std::string_view(pat).substr(0, any_extension ? pat.size() - 2 : pat.size());
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string name = from_qstring(QString::fromStdString(entry.path().filename().string()));
    const Bytes key = upper(name);
    if (wildcard_match(pat, key) ||
        (any_extension && key.find('.') == std::string::npos && wildcard_match(stem, key)))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace rt
