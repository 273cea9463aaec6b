#pragma once
// Streaming line input for outside text files: any line end (CR LF, LF, CR or
// none at the end of the file), any line length, no character lost. The file
// is read in large chunks, each after the first by a helper thread while the
// lines of the one before are handed out; a line is handed out as a view
// that stays valid until the next call. Knows nothing of what the lines mean.
//
//   cad_io::LineReader in(path);            // host path
//   std::string_view line;
//   while (in.next(line)) use(line, in.line_number());

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>

namespace cad_io {

class LineReader {
 public:
  // Opens the file; ok() is false when it cannot be read.
  explicit LineReader(const std::filesystem::path& path);
  // Reads lines out of a text held in memory (the fuzzers and tests).
  static LineReader from_text(std::string text);
  ~LineReader();
  LineReader(LineReader&&) noexcept;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool ok() const { return file_ != nullptr || from_memory_; }
  // The next line without its line end; false at the end of the file.
  bool next(std::string_view& line);
  // Number of the line last handed out, from 1.
  int64_t line_number() const { return line_number_; }
  // Bytes consumed so far and the file's size (for progress).
  int64_t consumed() const { return consumed_; }
  int64_t size() const { return size_; }

 private:
  LineReader() = default;
  bool fill();
  // The next chunk asked of the helper, into ahead_; waited for before the
  // file or ahead_ is touched again here.
  void read_ahead();
  size_t wait_ahead();
  std::FILE* file_ = nullptr;
  std::string ahead_;
  std::future<size_t> reading_;
  bool from_memory_ = false;
  bool eof_ = false;
  std::string buffer_;
  size_t start_ = 0;
  size_t end_ = 0;      // the file's bytes in buffer_ end here
  size_t scanned_ = 0;  // bytes after start_ known to hold no line end
  int64_t line_number_ = 0;
  int64_t consumed_ = 0;
  int64_t size_ = 0;
};

}  // namespace cad_io
