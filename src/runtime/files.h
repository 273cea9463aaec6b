#pragma once
// Numbered file channels, as the legacy run time provides them: a file is
// opened under a fixed number in one of five modes and addressed by that
// number until it is closed. Paths are the program's own text (for instance
// "c:\K_T_R\temp\geo.boe"); the path resolver installed by the platform turns
// them into host paths.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/text.h"

namespace rt {

enum class Mode { Input, Output, Append, Random, Binary };

// Turns the program's path text into a host path. The default passes the text
// through unchanged.
using PathResolver = std::function<std::filesystem::path(const std::string&)>;
void set_path_resolver(PathResolver resolver);
std::filesystem::path host_path(const std::string& path);

class FileTable {
 public:
  FileTable() = default;
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable();

  // Opening a number that is already open fails with 55; callers close first.
  // Input of a missing file fails with 53, a missing folder with 76. Random
  // and binary create a missing file unless `must_exist` is set (53 then);
  // one the system refuses to write opens for reading, its writes failing
  // with 70.
  void open(int number, const std::string& path, Mode mode, int record_length = 128,
            bool must_exist = false);
  void open_input(int number, const std::string& path) { open(number, path, Mode::Input); }
  void open_output(int number, const std::string& path) { open(number, path, Mode::Output); }
  void open_append(int number, const std::string& path) { open(number, path, Mode::Append); }
  void open_random(int number, const std::string& path, int record_length, bool must_exist = false) {
    open(number, path, Mode::Random, record_length, must_exist);
  }
  void open_binary(int number, const std::string& path, bool must_exist = false) {
    open(number, path, Mode::Binary, 1, must_exist);
  }

  // An output or random channel for a file the program writes whole again
  // and again: it writes over the old file from its start, as though the file
  // had been made afresh, and closing the channel cuts the file where the
  // channel's writing ends (57 when that fails). The system keeps an
  // overwritten file's pages, where a new or emptied file takes fresh ones.
  // Records and bytes read through any channel of the table end where the
  // writing ends, as in a fresh file; the file itself keeps old bytes past
  // that until the channel is closed, so only the writer may read it by
  // name meanwhile. A file that cannot be opened so is killed and opened as
  // usual.
  void open_rewrite(int number, const std::string& path, Mode mode, int record_length = 128);

  // Closing a number that is not open does nothing.
  void close(int number);
  // Closes an output or append channel opened on a file beside `target` and
  // puts that file in the target's place (see replace_file); when a write,
  // the close or the flush to disk failed, the target stays as it was, the
  // written file is removed and the failure is raised as replace_file does.
  void close_replacing(int number, const std::string& target);
  // An output channel for a file the user keeps, written beside `target`
  // and put in its place by close_replacing. The file beside starts with
  // the first `keep` bytes of the target (all of it when negative; the
  // channel then appends), for a file written on after its old end. A write
  // that fails is not raised at once: the writing goes on into nothing and
  // close_replacing raises the failure, once. Closed any other way the
  // channel removes its file and the target stays as it was.
  void open_beside(int number, const std::string& target, int64_t keep = 0);
  // An open_beside channel's writing so far sent to its file; true when a
  // write of it has failed (close_replacing still raises that failure).
  bool beside_failed(int number);
  // Cuts the file of an open_beside channel at `size` bytes, the writing
  // going on from there: a file written on again within a run drops its
  // last lines without being copied whole once more.
  void cut_beside(int number, int64_t size);
  void close_all();
  bool is_open(int number) const { return held(number) != nullptr; }
  // Whether a channel of the table is open on the file at `host`.
  bool holds_file(const std::filesystem::path& host) const;
  // A number above the legacy ones that nothing holds open, so that a
  // routine can read a file without closing another feature's channel.
  int free_number() const;
  // Changes whenever a channel is opened or closed: what a caller found out
  // about the open channels still holds while it is the same.
  uint64_t generation() const { return generation_; }
  Mode mode(int number) const;
  const std::string& path(int number) const;

  // Sequential text. A line ends at CR LF, LF or CR; the line end is not kept.
  Bytes line_input(int number);
  // Writes the text and CR LF.
  void print(int number, std::string_view text);
  // From now until the channel is closed, every print goes to the file at
  // once: a list that must survive an abnormal end of the program.
  void flush_each_line(int number);
  // Writes the text without a line end.
  void print_part(int number, std::string_view text);
  // One item of free-format input: items are separated by "," or blanks (and
  // line ends); a quoted item keeps its commas and blanks.
  Bytes input_item(int number);
  double input_number(int number) { return read_number(input_item(number)); }
  // Write #: texts quoted, numbers plain, separated by "," and ended by CR LF.
  struct WriteItem {
    bool is_text;
    Bytes text;
    double number;
  };
  void write(int number, const std::vector<WriteItem>& items);
  bool eof(int number);
  int64_t length(int number);  // the file's length in bytes
  int64_t seek(int number);    // next record (random) or byte position (binary), from 1

  // Random access: records numbered from 1; a record read past the end is
  // zero-filled. Data longer than the record length fails with 59.
  Bytes get(int number, int64_t record);
  void put(int number, int64_t record, std::string_view data);
  // Records first .. first + count - 1 in one read, zero-filled past the end.
  Bytes get_block(int number, int64_t first, int64_t count);
  // The same into `out`, which keeps its room: a large block read again and
  // again costs no fresh memory each time.
  void get_block_into(int number, int64_t first, int64_t count, Bytes& out);
  // Whole records from `first` on in one write: data holds a whole number
  // of records (59 otherwise).
  void put_block(int number, int64_t first, std::string_view data);
  int record_length(int number) const;
  int64_t record_count(int number);

  // Binary access: byte positions from 1. Reads past the end fill with zeros.
  Bytes get_bytes(int number, int64_t position, size_t count);
  void put_bytes(int number, int64_t position, std::string_view data);
  // put_bytes on a helper thread while the caller goes on: the data must
  // stay as they are until finish_writing(number), which waits for the
  // write and raises what put_bytes would have raised; finish_writing
  // called again after that writes the same data here (a retry), and a
  // second write meanwhile or a close gives the failed one up. Any other
  // use of the channel waits for the write first, and another channel on
  // the same file must not be used meanwhile.
  void put_bytes_meanwhile(int number, int64_t position, std::string_view data);
  void finish_writing(int number);
  // Waits for such a write without raising; its failure, if any, is raised
  // by the next finish_writing or use of the channel. For a caller whose
  // data go away while an error unwinds it.
  void wait_writing(int number) noexcept;
  void flush(int number);

 private:
  struct Channel;
  void check_open(int number, const std::string& path, Mode mode, int record_length) const;
  // A channel for `path` in `mode`, not yet open; an output or append one
  // with its large buffer.
  static std::unique_ptr<Channel> made_channel(const std::string& path, Mode mode, int record_length);
  // Where the writing of a rewrite channel on the channel's file ends, or -1.
  int64_t rewrite_end(const Channel& ch);
  // Closes a held channel and removes it from the table; a rewrite channel's
  // file is cut, and false returned when that failed.
  bool release(int number);
  Channel& channel(int number);
  const Channel& channel(int number) const;
  Bytes get_bytes_at(Channel& ch, int64_t offset, size_t count);
  void read_bytes_at(Channel& ch, int64_t offset, size_t count, Bytes& out);
  void put_bytes_at(Channel& ch, int64_t offset, std::string_view data);
  // Waits for a write of put_bytes_meanwhile and raises its failure.
  void finish_writing(Channel& ch);
  // The channel open on `number`, or null (any number outside 1-511 too).
  Channel* held(int number) const {
    return number >= 0 && number < kChannelNumbers ? channels_[size_t(number)].get() : nullptr;
  }
  // Indexed by number: the loops of a long path look a channel up several
  // times a record.
  static constexpr int kChannelNumbers = 512;
  std::array<std::unique_ptr<Channel>, kChannelNumbers> channels_;
  std::vector<Channel*> rewrites_;  // the open rewrite channels
  uint64_t generation_ = 0;
};

// The one file table of the run.
FileTable& files();

// Files that a helper thread writes outside the file table, from their
// names resolved before it starts (it resolves none itself). From the
// moment one is made until done() is called or it is destroyed, resolving
// one of these names (every use of a file through this module: opening,
// reading, copying or removing it) waits for the helper, so that nobody
// meets the files half written.
class BusyFiles {
 public:
  explicit BusyFiles(std::vector<std::filesystem::path> hosts);
  ~BusyFiles();
  BusyFiles(const BusyFiles&) = delete;
  BusyFiles& operator=(const BusyFiles&) = delete;
  // Called by the helper when its writing has ended, well or not.
  void done();
  // Waits until no helper is writing the file at `host`.
  static void wait_for(const std::filesystem::path& host);

 private:
  bool holds(const std::filesystem::path& host) const;
  std::vector<std::filesystem::path> hosts_;
};

// Writes `data` at byte `offset` through the descriptor `fd`, as the table
// writes a run of a channel (a large run's disk space reserved first, then
// in pieces); 0, or the system's reason (an errno) it could not.
int write_run(int fd, int64_t offset, std::string_view data);

// Kill: deletes a file; 53 when missing, 70 when it cannot be deleted.
void kill(const std::string& path);
// Rewrites a whole file safely: the content is written to a file beside it,
// every write and the close are checked and the data reach the disk before
// the new file takes the old one's name. On any failure the old file stays
// as it was, nothing is left beside it, and the cause is raised: 61 a full
// disk, 70 a folder or file that refuses writing, 76 a missing folder, 64 a
// name too long, 57 anything else.
void replace_file(const std::string& path, std::string_view content);
// The file beside `target` that replace_file and close_replacing write.
inline std::string beside_path(const std::string& target) { return target + ".new"; }
// The run-time number of a write the system refused with `err` (an errno).
int write_failure(int err);
// For tests: asked with the host path before a file written whole takes
// its target's place; an errno other than 0 makes that write fail so, as
// a full disk or a read-only folder would.
using WriteFault = std::function<int(const std::filesystem::path& target)>;
void set_write_fault(WriteFault fault);
// The bytes of a file, empty when it is missing.
Bytes file_bytes(const std::string& path);
// Replaces records (numbered from 1) of a record file through replace_file;
// a gap past the old end is zero-filled.
void replace_records(const std::string& path, int record_length, const std::map<int64_t, Bytes>& records);
void file_copy(const std::string& from, const std::string& to);
bool file_exists(const std::string& path);
// Whether this process may make and change files in a folder (false for a
// read-only share, a missing folder or one its mode forbids).
bool folder_writable(const std::string& path);
// Names (not paths) of the files in a folder whose name matches a pattern with
// "*" and "?", compared without regard to case; sorted.
std::vector<std::string> dir(const std::string& folder, const std::string& pattern = "*");

}  // namespace rt
