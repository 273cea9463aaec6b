#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/read_only.h"
#include "support/write_fault.h"

namespace fs = std::filesystem;
using rt::files;

namespace {

class Channels : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  void TearDown() override { files().close_all(); }

  std::string path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  void write_raw(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read_raw(const std::string& name) const { return file_bytes(path(name)); }

  QTemporaryDir dir_;
};

TEST_F(Channels, OutputAppendAndInputOfLines) {
  files().open_output(3, path("a.txt"));
  files().print_part(3, "x=");
  files().print(3, "1");
  files().print(3, "");
  files().close(3);
  files().open_append(3, path("a.txt"));
  files().print(3, "\xF1");
  files().close(3);
  EXPECT_EQ(read_raw("a.txt"), "x=1\r\n\r\n\xF1\r\n");

  files().open_input(3, path("a.txt"));
  EXPECT_FALSE(files().eof(3));
  EXPECT_EQ(files().line_input(3), "x=1");
  EXPECT_EQ(files().line_input(3), "");
  EXPECT_EQ(files().line_input(3), "\xF1");
  EXPECT_TRUE(files().eof(3));
  EXPECT_EQ(error_of([] { files().line_input(3); }), rt::kInputPastEnd);

  // Output empties an existing file.
  files().open_output(4, path("a.txt"));
  files().close(4);
  EXPECT_EQ(read_raw("a.txt"), "");
}

// A list that must survive an abnormal end is on disk line by line, while
// its channel is still open.
TEST_F(Channels, ALineFlushedChannelHasEveryLineOnDiskAtOnce) {
  files().open_output(5, path("list.dat"));
  files().flush_each_line(5);
  files().print(5, "c:\\temp\\a.dat");
  EXPECT_EQ(read_raw("list.dat"), "c:\\temp\\a.dat\r\n");
  files().print(5, "b");
  EXPECT_EQ(read_raw("list.dat"), "c:\\temp\\a.dat\r\nb\r\n");
  files().close(5);
}

// A write the device refuses is reported at the write that meets it (once
// the channel's buffer is full), and again at the next one, never passed over.
TEST_F(Channels, AWriteTheDeviceRefusesIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  files().open_output(3, "/dev/full");
  const std::string line(100, 'x');
  int written = 0, error = 0;
  while (error == 0 && written < 10'000) {
    error = error_of([&] { files().print_part(3, line); });
    if (error == 0) ++written;
  }
  EXPECT_EQ(error, rt::kDeviceIoError);
  EXPECT_GT(written, 100);  // the buffer took the first lines
  EXPECT_EQ(error_of([&] { files().print(3, line); }), rt::kDeviceIoError);
  // A large run, whose room is reserved first, is refused all the same.
  files().open_binary(4, "/dev/full");
  EXPECT_EQ(error_of([&] { files().put_bytes(4, 1, std::string(2 << 20, 'x')); }), rt::kDeviceIoError);
}

// A run written meanwhile lands as put_bytes lands it, large or small, and
// the channel's next use waits for it; on a device that refuses it the
// failure comes at the finish, again at a retry, and no longer once the
// caller writes on.
TEST_F(Channels, ARunWrittenMeanwhileLandsOrFailsAtTheFinish) {
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 4099);
  files().open_binary(4, path("run.bin"));
  files().put_bytes(4, 1, "head");
  files().put_bytes_meanwhile(4, 5, big);
  EXPECT_EQ(files().length(4), int64_t(4 + big.size()));
  files().put_bytes_meanwhile(4, 3, "small");
  files().finish_writing(4);
  files().put_bytes_meanwhile(4, 9, std::string_view(big).substr(0, 2 << 20));
  EXPECT_EQ(files().get_bytes(4, 1, 12), "hesmall" + big.substr(3, 1) + big.substr(0, 4));
  files().put_bytes_meanwhile(4, int64_t(big.size()), big);
  files().close(4);
  std::string expected = "hesmall" + big.substr(3, 1) + big.substr(0, size_t(2 << 20));
  expected += big.substr(expected.size() - 4, big.size() - 1 - expected.size());
  expected += big;
  EXPECT_TRUE(read_raw("run.bin") == expected);

  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  files().open_binary(5, "/dev/full");
  files().put_bytes_meanwhile(5, 1, big);
  EXPECT_EQ(error_of([] { files().finish_writing(5); }), rt::kDeviceIoError);
  EXPECT_EQ(error_of([] { files().finish_writing(5); }), rt::kDeviceIoError);
  EXPECT_EQ(error_of([] { files().put_bytes(5, 1, ""); }), 0);
  EXPECT_EQ(error_of([] { files().finish_writing(5); }), 0);
  files().put_bytes_meanwhile(5, 1, big);
  files().close(5);
}

// A file a helper writes outside the table is reached only once the helper
// is done (or gone); other files and the table's own channels at once.
TEST_F(Channels, AFileAHelperIsWritingIsReachedOnceItIsDone) {
  const fs::path busy = rt::host_path(path("busy.bin")), other = rt::host_path(path("other.bin"));
  files().open_random(6, path("other.bin"), 4);
  EXPECT_TRUE(files().holds_file(other));
  EXPECT_FALSE(files().holds_file(busy));
  std::atomic<bool> written{false};
  {
    rt::BusyFiles helper({busy});
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      write_raw("busy.bin", "done");
      written = true;
      helper.done();
    });
    EXPECT_EQ(rt::host_path(path("other.bin")), other);
    EXPECT_FALSE(written);
    files().open_random(7, path("busy.bin"), 4);
    EXPECT_TRUE(written);
    EXPECT_EQ(files().get(7, 1), "done");
    writer.join();
  }
  files().close(7);
  {
    rt::BusyFiles gone({busy});
  }
  EXPECT_EQ(rt::host_path(path("busy.bin")), busy);
}

// Pieces of every length from none to more than the channel's buffer holds,
// through a flush and a length taken half way and on a channel appended to:
// the file holds them in order, each byte once.
TEST_F(Channels, PiecesOfEveryLengthLandInOrder) {
  std::string expected;
  auto put = [&](int channel, const std::string& piece) {
    files().print_part(channel, piece);
    expected += piece;
  };
  files().open_output(3, path("pieces.txt"));
  for (int k = 0; k < 3000; ++k) {
    put(3, std::string(size_t(k % 301), char('a' + k % 26)));
    if (k == 1000) files().flush(3);
    if (k == 2000) {
      EXPECT_EQ(files().length(3), int64_t(expected.size()));
    }
  }
  put(3, std::string(size_t(1) << 18, 'z'));
  put(3, "end");
  files().close(3);
  files().open_append(3, path("pieces.txt"));
  for (int k = 0; k < 1000; ++k) put(3, std::to_string(k) + ",");
  files().close(3);
  EXPECT_EQ(read_raw("pieces.txt"), expected);
}

TEST_F(Channels, LineInputAcceptsEveryLineEnd) {
  write_raw("ends.txt", "crlf\r\nlf\ncr\rlast");
  files().open_input(7, path("ends.txt"));
  for (const char* line : {"crlf", "lf", "cr", "last"}) EXPECT_EQ(files().line_input(7), line);
  EXPECT_TRUE(files().eof(7));
  EXPECT_EQ(error_of([] { files().line_input(7); }), rt::kInputPastEnd);

  write_raw("empty.txt", "");
  files().open_input(8, path("empty.txt"));
  EXPECT_TRUE(files().eof(8));
  EXPECT_EQ(error_of([] { files().line_input(8); }), rt::kInputPastEnd);
}

TEST_F(Channels, FreeFormatInputAndWrite) {
  write_raw("in.txt", "1, 2.5  \"a, b c\",x\r\n-3 \"q\"\r\n,7\n");
  files().open_input(2, path("in.txt"));
  for (const char* item : {"1", "2.5", "a, b c", "x", "-3", "q", "", "7"}) EXPECT_EQ(files().input_item(2), item);
  EXPECT_EQ(error_of([] { files().input_item(2); }), rt::kInputPastEnd);
  files().close(2);

  files().open_input(2, path("in.txt"));
  EXPECT_DOUBLE_EQ(files().input_number(2), 1);
  EXPECT_DOUBLE_EQ(files().input_number(2), 2.5);

  files().open_output(5, path("out.txt"));
  files().write(5, {{true, "a, \xE9", 0}, {false, {}, 1.5}, {false, {}, -2}});
  files().close(5);
  EXPECT_EQ(read_raw("out.txt"), "\"a, \xE9\",1.5,-2\r\n");
}

TEST_F(Channels, RecordsFromOneZeroFilledPastTheEnd) {
  files().open_random(1, path("r.dat"), 4);
  EXPECT_EQ(files().length(1), 0);
  EXPECT_TRUE(files().eof(1));
  files().put(1, 1, "abcd");
  files().put(1, 3, "xy");  // short data is padded with zeros
  EXPECT_EQ(files().length(1), 12);
  EXPECT_EQ(files().record_count(1), 3);
  EXPECT_EQ(files().get(1, 2), std::string(4, '\0'));
  EXPECT_EQ(files().get(1, 3), std::string("xy\0\0", 4));
  EXPECT_EQ(files().seek(1), 4);
  EXPECT_TRUE(files().eof(1));
  EXPECT_EQ(files().get(1, 9), std::string(4, '\0'));
  EXPECT_EQ(files().get_block(1, 1, 2), std::string("abcd\0\0\0\0", 8));
  EXPECT_EQ(files().get_block(1, 3, 2), std::string("xy\0\0\0\0\0\0", 8));
  // Read into a buffer that held other bytes: the same bytes, old ones past
  // the end cleared, the room kept.
  for (const auto& [first, count] : std::vector<std::pair<int64_t, int64_t>>{{1, 2}, {3, 2}, {2, 3}, {9, 1}, {1, 0}}) {
    std::string into(64, '#');
    const char* room = into.data();
    files().get_block_into(1, first, count, into);
    EXPECT_EQ(into, files().get_block(1, first, count)) << first << " " << count;
    EXPECT_EQ(into.data(), room);
    EXPECT_EQ(files().seek(1), first + count);
    // A buffer shorter than the block grows: its old bytes read over or
    // cleared, the new room past the end of the file zeros.
    for (const size_t held : {size_t(0), size_t(3), size_t(10)}) {
      std::string grown(held, '#');
      files().get_block_into(1, first, count, grown);
      EXPECT_EQ(grown, files().get_block(1, first, count)) << first << " " << count << " " << held;
    }
  }
  std::string refused;
  EXPECT_EQ(error_of([&] { files().get_block_into(1, 0, 1, refused); }), rt::kBadRecordNumber);
  EXPECT_EQ(files().get(1, 1), "abcd");
  EXPECT_FALSE(files().eof(1));

  EXPECT_EQ(error_of([] { files().get(1, 0); }), rt::kBadRecordNumber);
  EXPECT_EQ(error_of([] { files().put(1, 0, "a"); }), rt::kBadRecordNumber);
  EXPECT_EQ(error_of([] { files().get_block(1, 0, 1); }), rt::kBadRecordNumber);
  EXPECT_EQ(error_of([] { files().put(1, 2, "abcde"); }), rt::kBadRecordLength);
  files().close(1);
  EXPECT_EQ(read_raw("r.dat"), std::string("abcd\0\0\0\0xy\0\0", 12));

  // Reopened, the records are still there.
  files().open_random(1, path("r.dat"), 4, true);
  EXPECT_EQ(files().get(1, 3), std::string("xy\0\0", 4));
}

TEST_F(Channels, BinaryBytesFromOne) {
  write_raw("b.bin", "0123456789");
  files().open_binary(9, path("b.bin"));
  EXPECT_EQ(files().get_bytes(9, 3, 4), "2345");
  EXPECT_EQ(files().seek(9), 7);
  EXPECT_EQ(files().get_bytes(9, 9, 4), std::string("89\0\0", 4));
  files().put_bytes(9, 12, "AB");  // past the end: the gap is zeros
  EXPECT_EQ(files().length(9), 13);
  EXPECT_EQ(error_of([] { files().get_bytes(9, 0, 1); }), rt::kBadRecordNumber);
  files().close(9);
  EXPECT_EQ(read_raw("b.bin"), std::string("0123456789\0AB", 13));
}

TEST_F(Channels, ARecordViewAndAByteViewOfOneFileSeeEachOther) {
  files().open_random(1, path("geo.boe"), 8);
  files().open_binary(101, path("geo.boe"));
  files().put(1, 1, "11111111");
  files().put(1, 2, "22222222");
  EXPECT_EQ(files().get_bytes(101, 9, 8), "22222222");
  files().put(1, 2, "33333333");  // after the byte view has read (and buffered) it
  EXPECT_EQ(files().get_bytes(101, 9, 8), "33333333");
  files().put_bytes(101, 3, "xy");
  EXPECT_EQ(files().get(1, 1), "11xy1111");
  files().put_bytes(101, 17, "zz");
  EXPECT_EQ(files().length(1), 18);
  EXPECT_EQ(files().get(1, 3), std::string("zz\0\0\0\0\0\0", 8));
}

TEST_F(Channels, ARunOfMegabytesLandsWholeAtItsPlace) {
  // Large runs go out in pieces: every byte across the piece boundaries, at
  // an odd place over older bytes, in the record view.
  files().open_random(1, path("geo.boe"), 8);
  files().open_binary(101, path("geo.boe"));
  files().put_bytes(101, 1, std::string(4 << 20, 'o'));
  std::string run((5 << 19) + 5, '\0');
  for (size_t i = 0; i < run.size(); ++i) run[i] = char((i * 131 + i / 4099) & 0xFF);
  files().put_bytes(101, 8 + 3, run);
  EXPECT_EQ(files().seek(101), int64_t(11 + run.size()));
  EXPECT_EQ(files().length(1), 4 << 20);
  const std::string back = files().get_block(1, 1, 4 << 17);
  files().close(1);
  files().close(101);
  EXPECT_EQ(back, read_raw("geo.boe"));
  EXPECT_EQ(back.substr(0, 10), std::string(10, 'o'));
  EXPECT_TRUE(back.compare(10, run.size(), run) == 0);
  EXPECT_EQ(back.substr(10 + run.size()), std::string(back.size() - 10 - run.size(), 'o'));

  // A run past the end, with its room reserved first: the gap reads as
  // zeros and the file ends where the run ends, not where room was taken.
  files().open_binary(101, path("geo.boe"));
  files().put_bytes(101, (8 << 20) + 1, run);
  EXPECT_EQ(files().length(101), (8 << 20) + int64_t(run.size()));
  files().put_bytes(101, (6 << 20) + 1, std::string(1 << 20, 'p'));
  files().close(101);
  const std::string grown = read_raw("geo.boe");
  ASSERT_EQ(grown.size(), (8u << 20) + run.size());
  EXPECT_EQ(grown.compare(0, 4 << 20, back), 0);
  EXPECT_EQ(grown.substr(4 << 20, 2 << 20), std::string(2 << 20, '\0'));
  EXPECT_EQ(grown.substr(6 << 20, 1 << 20), std::string(1 << 20, 'p'));
  EXPECT_EQ(grown.substr(7 << 20, 1 << 20), std::string(1 << 20, '\0'));
  EXPECT_EQ(grown.substr(8 << 20), run);

  // A run over the file's last bytes and on past its end: the part over
  // the file and the part that grows it meet without a gap or an overlap.
  files().open_binary(101, path("geo.boe"));
  const int64_t from = int64_t(grown.size()) - 4097;
  std::string over(run.rbegin(), run.rend());
  files().put_bytes(101, from + 1, over);
  EXPECT_EQ(files().length(101), from + int64_t(over.size()));
  files().close(101);
  EXPECT_EQ(read_raw("geo.boe"), grown.substr(0, size_t(from)) + over);
}

// A record file the system lets be read only (an installation on a
// read-only share) opens for reading; a write to it is refused with 70 and
// changes nothing. In a read-only folder a missing one still cannot be made.
TEST_F(Channels, ARecordFileThatCannotBeWrittenOpensForReading) {
  fs::create_directory(path("ro"));
  write_raw("ro/t.dat", "abcdefgh12345678");
  {
    testing_support::ReadOnlyTree tree(path("ro"));
    testing_support::WritesAsPermitted as_permitted;
    files().open_random(5, path("ro/t.dat"), 8, true);
    EXPECT_EQ(files().get(5, 2), "12345678");
    EXPECT_EQ(error_of([] { files().put(5, 1, "xxxxxxxx"); }), rt::kPermissionDenied);
    EXPECT_EQ(files().get(5, 1), "abcdefgh");
    files().close(5);
    files().open_binary(5, path("ro/t.dat"));
    EXPECT_EQ(files().get_bytes(5, 3, 2), "cd");
    EXPECT_EQ(error_of([] { files().put_bytes(5, 1, "x"); }), rt::kPermissionDenied);
    files().close(5);
    EXPECT_EQ(error_of([&] { files().open_random(6, path("ro/new.dat"), 8); }), rt::kPermissionDenied);
    EXPECT_FALSE(files().is_open(6));
  }
  EXPECT_EQ(read_raw("ro/t.dat"), "abcdefgh12345678");
}

TEST_F(Channels, OpeningAndClosingByNumber) {
  write_raw("there.txt", "x\r\n");
  files().open_input(5, path("there.txt"));
  EXPECT_TRUE(files().is_open(5));
  EXPECT_EQ(files().mode(5), rt::Mode::Input);
  EXPECT_EQ(files().path(5), path("there.txt"));

  struct Case {
    const char* what;
    std::function<void()> open;
    int error;
  } cases[] = {
      {"number already open", [&] { files().open_output(5, path("other.txt")); }, rt::kFileAlreadyOpen},
      {"input of a missing file", [&] { files().open_input(6, path("missing.txt")); }, rt::kFileNotFound},
      {"input in a missing folder", [&] { files().open_input(6, path("nodir/x.txt")); }, rt::kPathNotFound},
      {"output in a missing folder", [&] { files().open_output(6, path("nodir/x.txt")); }, rt::kPathNotFound},
      {"output below a file", [&] { files().open_output(6, path("there.txt/x.txt")); }, rt::kPathNotFound},
      {"random in a missing folder", [&] { files().open_random(6, path("nodir/x.dat"), 8); }, rt::kPathNotFound},
      {"random that must exist", [&] { files().open_random(6, path("missing.dat"), 8, true); }, rt::kFileNotFound},
      {"binary that must exist", [&] { files().open_binary(6, path("missing.bin"), true); }, rt::kFileNotFound},
      {"a folder", [&] { files().open_input(6, dir_.path().toStdString()); }, rt::kPathFileAccess},
      {"output to a folder", [&] { files().open_output(6, dir_.path().toStdString()); }, rt::kPathFileAccess},
      {"append to a folder", [&] { files().open_append(6, dir_.path().toStdString()); }, rt::kPathFileAccess},
      {"records of a folder", [&] { files().open_random(6, dir_.path().toStdString(), 8); }, rt::kPathFileAccess},
      {"records of a folder that must exist",
       [&] { files().open_random(6, dir_.path().toStdString(), 8, true); }, rt::kPathFileAccess},
      {"bytes below a file", [&] { files().open_binary(6, path("there.txt/x.bin")); }, rt::kPathNotFound},
      {"number 0", [&] { files().open_input(0, path("there.txt")); }, rt::kBadFileNameOrNumber},
      {"number 512", [&] { files().open_input(512, path("there.txt")); }, rt::kBadFileNameOrNumber},
      {"record length 0", [&] { files().open_random(6, path("r.dat"), 0); }, rt::kBadRecordLength},
      {"line of an unopened number", [&] { files().line_input(6); }, rt::kBadFileNameOrNumber},
      {"line of number -1", [&] { files().line_input(-1); }, rt::kBadFileNameOrNumber},
      {"line of number 512", [&] { files().line_input(512); }, rt::kBadFileNameOrNumber},
      {"print to an unopened number", [&] { files().print_part(6, "x"); }, rt::kBadFileNameOrNumber},
      {"print to number 512", [&] { files().print_part(512, "x"); }, rt::kBadFileNameOrNumber},
      {"print to an input file", [&] { files().print(5, "x"); }, rt::kBadFileMode},
      {"record of an input file", [&] { files().get(5, 1); }, rt::kBadFileMode},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.open), c.error) << c.what;
  // A failed open leaves the number free and the first file untouched.
  EXPECT_FALSE(files().is_open(6));
  EXPECT_FALSE(fs::exists(path("other.txt")));
  EXPECT_FALSE(fs::exists(path("missing.dat")));
  EXPECT_EQ(files().line_input(5), "x");

  // Random and binary create a missing file.
  files().open_random(6, path("new.dat"), 8);
  files().open_binary(7, path("new.bin"));
  EXPECT_TRUE(fs::exists(path("new.dat")));
  EXPECT_TRUE(fs::exists(path("new.bin")));

  // Not open, or no channel number at all: nothing happens.
  for (int n : {300, 0, -1, 512, 1 << 20}) {
    files().close(n);
    EXPECT_FALSE(files().is_open(n)) << n;
  }
  files().close(5);
  EXPECT_FALSE(files().is_open(5));
  files().open_input(5, path("there.txt"));  // the number is free again
  files().close_all();
  for (int n : {5, 6, 7}) EXPECT_FALSE(files().is_open(n)) << n;
}

TEST_F(Channels, KillCopyExistsAndLength) {
  write_raw("src.dat", "12345");
  rt::file_copy(path("src.dat"), path("copy.dat"));
  EXPECT_EQ(read_raw("copy.dat"), "12345");
  write_raw("src.dat", "ab");
  rt::file_copy(path("src.dat"), path("copy.dat"));  // over an existing file
  EXPECT_EQ(read_raw("copy.dat"), "ab");
  EXPECT_EQ(error_of([&] { rt::file_copy(path("none.dat"), path("c2.dat")); }), rt::kFileNotFound);
  EXPECT_EQ(error_of([&] { rt::file_copy(path("src.dat"), path("nodir/c2.dat")); }), rt::kPathNotFound);

  files().open_input(4, path("copy.dat"));
  EXPECT_EQ(files().length(4), 2);
  files().close(4);

  EXPECT_TRUE(rt::file_exists(path("copy.dat")));
  EXPECT_FALSE(rt::file_exists(dir_.path().toStdString()));  // a folder is not a file
  rt::kill(path("copy.dat"));
  EXPECT_FALSE(rt::file_exists(path("copy.dat")));
  EXPECT_EQ(error_of([&] { rt::kill(path("copy.dat")); }), rt::kFileNotFound);
  EXPECT_EQ(error_of([&] { rt::kill(path("nodir/x.dat")); }), rt::kPathNotFound);

  // A folder, or a link to one, is refused and stays; a link to a file that
  // is gone is itself deleted.
  fs::create_directory(path("folder"));
  fs::create_directory_symlink(path("folder"), path("to-folder"));
  fs::create_symlink(path("gone.dat"), path("to-gone"));
  EXPECT_EQ(error_of([&] { rt::kill(path("folder")); }), rt::kPathFileAccess);
  EXPECT_EQ(error_of([&] { rt::kill(path("to-folder")); }), rt::kPathFileAccess);
  EXPECT_TRUE(fs::is_symlink(path("to-folder")));
  EXPECT_TRUE(fs::is_directory(path("folder")));
  rt::kill(path("to-gone"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(path("to-gone"))));
}

// A rewrite channel leaves the file as a fresh one would be, written over
// the old file itself, however long the old file was.
TEST_F(Channels, ARewriteEndsWhereItsWritingEnds) {
  // The new text is 8 bytes long, the records 12.
  const std::string longer(3000, 'L'), shorter = "ss", eight(8, 'E'), twelve(12, 'T');
  for (const std::string* old : {&longer, &shorter, &eight, &twelve, static_cast<const std::string*>(nullptr)}) {
    const std::string what = old ? std::to_string(old->size()) + " bytes before" : "no file before";
    fs::remove(path("e.txt"));
    fs::remove(path("r.dat"));
    if (old) {
      write_raw("e.txt", *old);
      write_raw("r.dat", *old);
    }
    struct stat before_text{}, before_records{};
    ::stat(path("e.txt").c_str(), &before_text);
    ::stat(path("r.dat").c_str(), &before_records);

    files().open_rewrite(3, path("e.txt"), rt::Mode::Output);
    files().print(3, "one");
    EXPECT_EQ(files().length(3), 5) << what;
    files().print_part(3, "two");
    files().open_rewrite(4, path("r.dat"), rt::Mode::Random, 4);
    files().put(4, 1, "abcd");
    files().put(4, 3, "xy");
    // The channel itself and another one on the file see a fresh file.
    files().open_random(5, path("r.dat"), 4);
    for (int ch : {4, 5}) {
      EXPECT_EQ(files().length(ch), 12) << what << ", channel " << ch;
      EXPECT_EQ(files().get(ch, 2), std::string(4, '\0')) << what << ", channel " << ch;
      EXPECT_EQ(files().get_block(ch, 3, 2), std::string("xy\0\0\0\0\0\0", 8)) << what << ", channel " << ch;
      EXPECT_TRUE(files().eof(ch)) << what << ", channel " << ch;
    }
    files().close(5);
    files().close(4);
    files().close(3);
    EXPECT_EQ(read_raw("e.txt"), "one\r\ntwo") << what;
    EXPECT_EQ(read_raw("r.dat"), std::string("abcd\0\0\0\0xy\0\0", 12)) << what;
    if (old) {
      // Over the old file, not a new one in its place.
      struct stat after{};
      ::stat(path("e.txt").c_str(), &after);
      EXPECT_EQ(after.st_ino, before_text.st_ino) << what;
      ::stat(path("r.dat").c_str(), &after);
      EXPECT_EQ(after.st_ino, before_records.st_ino) << what;
    }
  }
}

// Stopped half way (the run's files closed all at once, or the one file),
// a rewritten file holds only what this writing put there, never the old
// file's bytes past it.
TEST_F(Channels, ARewriteStoppedHalfWayKeepsNothingOfTheOldFile) {
  const std::string old(200000, 'L');
  std::string lines;
  while (lines.size() < 70000) lines += "0.125,-3.5,0,1,1\r\n";  // past one block of the channel
  write_raw("e.txt", old);
  write_raw("r.dat", old);
  files().open_rewrite(3, path("e.txt"), rt::Mode::Output);
  files().print_part(3, lines);
  files().open_rewrite(4, path("r.dat"), rt::Mode::Random, 8);
  files().put_block(4, 1, std::string(80, 'n'));
  files().close_all();
  EXPECT_EQ(read_raw("e.txt"), lines);
  EXPECT_EQ(read_raw("r.dat"), std::string(80, 'n'));

  write_raw("e.txt", old);
  files().open_rewrite(3, path("e.txt"), rt::Mode::Output);
  files().print_part(3, lines);
  files().close(3);  // a new zone's file closes the last one's
  EXPECT_EQ(read_raw("e.txt"), lines);
}

// What cannot be rewritten in place is made afresh as a new file would be,
// with its errors; other modes are refused.
TEST_F(Channels, ARewriteOfWhatCannotBeOpenedSoIsMadeAfresh) {
  struct Case {
    const char* what;
    std::string path;
    int error;
  } cases[] = {
      {"a folder", dir_.path().toStdString(), rt::kPathFileAccess},
      {"in a missing folder", path("nodir/e.txt"), rt::kPathNotFound},
  };
  for (const auto& c : cases)
    for (rt::Mode mode : {rt::Mode::Output, rt::Mode::Random}) {
      EXPECT_EQ(error_of([&] { files().open_rewrite(6, c.path, mode, 8); }), c.error) << c.what;
      EXPECT_FALSE(files().is_open(6)) << c.what;
    }
  for (rt::Mode mode : {rt::Mode::Input, rt::Mode::Append, rt::Mode::Binary})
    EXPECT_EQ(error_of([&] { files().open_rewrite(6, path("x.dat"), mode, 8); }), rt::kBadFileMode);
  EXPECT_FALSE(fs::exists(path("x.dat")));
  write_raw("x.dat", "old");
  files().open_rewrite(6, path("x.dat"), rt::Mode::Output);
  EXPECT_EQ(error_of([] { files().open_rewrite(6, "elsewhere.dat", rt::Mode::Output); }), rt::kFileAlreadyOpen);
  EXPECT_EQ(error_of([&] { files().close_replacing(6, path("y.dat")); }), rt::kBadFileMode);
}

// A file the user keeps is written beside the old one, which stays as it
// was until the new one is complete; a channel closed any other way leaves
// nothing behind. A channel that continues a file starts from its first
// bytes.
TEST_F(Channels, AFileWrittenBesideTakesItsPlaceOnlyWhenPutThere) {
  const std::string old = "N1 G01\r\nN2 X1\r\nN3 M30\r\n";
  write_raw("prog.h", old);
  files().open_beside(3, path("prog.h"), 15);  // keeps the first two lines
  files().print(3, "N3 X2");
  EXPECT_EQ(read_raw("prog.h"), old);
  files().close_replacing(3, path("prog.h"));
  const std::string continued = "N1 G01\r\nN2 X1\r\nN3 X2\r\n";
  EXPECT_EQ(read_raw("prog.h"), continued);

  files().open_beside(3, path("prog.h"));
  files().print(3, "dropped");
  files().close(3);
  files().open_beside(3, path("prog.h"), -1);  // all of it
  files().print(3, "dropped too");
  files().close_all();
  EXPECT_EQ(read_raw("prog.h"), continued);
  EXPECT_FALSE(testing_support::anything_beside(path("prog.h")));

  // A new file, and one in a folder that is not there.
  files().open_beside(3, path("new.h"));
  files().print(3, "N1");
  files().close_replacing(3, path("new.h"));
  EXPECT_EQ(read_raw("new.h"), "N1\r\n");
  EXPECT_EQ(error_of([&] { files().open_beside(3, path("nodir/x.h")); }), rt::kPathNotFound);
  EXPECT_EQ(error_of([&] { rt::replace_file(path("nodir/x.h"), "x"); }), rt::kPathNotFound);
  EXPECT_FALSE(files().is_open(3));
}

// Whatever the system refuses at the end of a whole-file write, the old
// file stays byte for byte, nothing is left beside it and the cause is
// raised: through replace_file, a channel closed into place, and a channel
// continuing the old file. A write refused half way through a channel is
// held until the channel is put in place.
TEST_F(Channels, AWholeFileWriteTheSystemRefusesLeavesTheOldFile) {
  const struct {
    int err;
    int number;
  } causes[] = {{ENOSPC, rt::kDiskFull},         {EDQUOT, rt::kDiskFull},
                {EROFS, rt::kPermissionDenied},  {EACCES, rt::kPermissionDenied},
                {ENOENT, rt::kPathNotFound},     {ENAMETOOLONG, rt::kBadFileName},
                {EIO, rt::kDeviceIoError}};
  const std::string old = "old\r\ncontent\r\n";
  const std::string target = path("kept.txt");
  for (const auto& c : causes) {
    SCOPED_TRACE(c.err);
    write_raw("kept.txt", old);
    testing_support::WriteFault fault(c.err, target);
    EXPECT_EQ(error_of([&] { rt::replace_file(target, "new"); }), c.number);
    for (int64_t keep : {int64_t(0), int64_t(-1), int64_t(4)}) {
      files().open_beside(3, target, keep);
      files().print(3, std::string(200000, 'n'));  // past the channel's buffer
      EXPECT_EQ(error_of([&] { files().close_replacing(3, target); }), c.number) << keep;
      EXPECT_FALSE(files().is_open(3));
    }
    EXPECT_EQ(read_raw("kept.txt"), old);
    EXPECT_FALSE(testing_support::anything_beside(target));
  }
  // Another file is not touched by the fault.
  testing_support::WriteFault fault(ENOSPC, target);
  rt::replace_file(path("other.txt"), "fine");
  EXPECT_EQ(read_raw("other.txt"), "fine");
}

// The same on a real filesystem that is full, then read-only: a small
// memory filesystem mounted for the test, which needs root.
TEST(FullFilesystem, TheOldFileSurvivesAWriteThatDoesNotFit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string root = dir.path().toStdString();
  testing_support::SmallFilesystem small(root, "size=64k");
  if (!small.why_not().empty()) GTEST_SKIP() << small.why_not() << "; the injected faults cover the same steps";
  const std::string target = root + "/kept.vda";
  const std::string old(3000, 'o');
  rt::replace_file(target, old);
  small.fill();
  EXPECT_EQ(error_of([&] { rt::replace_file(target, std::string(20000, 'n')); }), rt::kDiskFull);
  files().open_beside(3, target);
  for (int k = 0; k < 100; ++k) files().print(3, std::string(1000, 'n'));  // nothing raised here
  EXPECT_EQ(error_of([&] { files().close_replacing(3, target); }), rt::kDiskFull);
  EXPECT_EQ(file_bytes(target), old);
  EXPECT_FALSE(testing_support::anything_beside(target));

  ASSERT_TRUE(small.make_read_only()) << std::strerror(errno);
  EXPECT_EQ(error_of([&] { rt::replace_file(target, "n"); }), rt::kPermissionDenied);
  EXPECT_EQ(error_of([&] { files().open_beside(3, target); }), rt::kPermissionDenied);
  EXPECT_EQ(file_bytes(target), old);
}


TEST_F(Channels, DirectoryListingMatchesWithoutRegardToCase) {
  for (const char* name : {"b.DAT", "a.dat", "c.txt", "README", "ab.dat.bak"}) write_raw(name, "");
  fs::create_directory(path("sub.dat"));
  const std::string folder = dir_.path().toStdString();
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*.dat", {"a.dat", "b.DAT"}},
      {"*.DAT", {"a.dat", "b.DAT"}},
      {"?.dat", {"a.dat", "b.DAT"}},
      {"A*", {"a.dat", "ab.dat.bak"}},
      {"*", {"README", "a.dat", "ab.dat.bak", "b.DAT", "c.txt"}},
      {"*.*", {"README", "a.dat", "ab.dat.bak", "b.DAT", "c.txt"}},
      {"readme", {"README"}},
      {"*.xyz", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(rt::dir(folder, c.pattern), c.names) << c.pattern;
  EXPECT_TRUE(rt::dir(path("nodir"), "*").empty());
}

}  // namespace
