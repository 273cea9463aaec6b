#include "cad_io/lines.h"

#include <cstring>
#include <future>
#include <system_error>
#include <utility>

namespace cad_io {

namespace {
constexpr size_t kChunk = size_t(1) << 20;
}

LineReader::LineReader(const std::filesystem::path& path) {
  file_ = std::fopen(path.string().c_str(), "rb");
  if (!file_) return;
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  size_ = ec ? 0 : int64_t(n);
}

LineReader LineReader::from_text(std::string text) {
  LineReader r;
  r.from_memory_ = true;
  r.eof_ = true;
  r.size_ = int64_t(text.size());
  r.buffer_ = std::move(text);
  r.end_ = r.buffer_.size();
  return r;
}

LineReader::~LineReader() {
  wait_ahead();
  if (file_) std::fclose(file_);
}

// The helper's chunk lies in ahead_'s heap block, which the move keeps.
LineReader::LineReader(LineReader&& o) noexcept
    : file_(std::exchange(o.file_, nullptr)),
      ahead_(std::move(o.ahead_)),
      reading_(std::move(o.reading_)),
      from_memory_(o.from_memory_),
      eof_(o.eof_),
      buffer_(std::move(o.buffer_)),
      start_(o.start_),
      end_(o.end_),
      line_number_(o.line_number_),
      consumed_(o.consumed_),
      size_(o.size_) {}

void LineReader::read_ahead() {
  if (ahead_.size() < kChunk) ahead_.resize(kChunk);
  try {
    reading_ = std::async(std::launch::async, [file = file_, into = ahead_.data()] {
      return std::fread(into, 1, kChunk, file);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the next chunk is read when it is needed.
  }
}

size_t LineReader::wait_ahead() { return reading_.valid() ? reading_.get() : 0; }

bool LineReader::fill() {
  if (eof_ || !file_) return false;
  // Keep the unconsumed rest at the front, then one chunk after it: the
  // first read here, the others as the helper read them meanwhile. The
  // buffer keeps its size from chunk to chunk: it is not zeroed again each time.
  const size_t rest = end_ - start_;
  if (start_ > 0 && rest > 0) std::memmove(buffer_.data(), buffer_.data() + start_, rest);
  start_ = 0;
  end_ = rest;
  if (buffer_.size() < rest + kChunk) buffer_.resize(rest + kChunk);
  size_t got = 0;
  if (reading_.valid()) {
    got = wait_ahead();
    std::memcpy(buffer_.data() + rest, ahead_.data(), got);
  } else {
    got = std::fread(buffer_.data() + rest, 1, kChunk, file_);
  }
  end_ = rest + got;
  if (got < kChunk) eof_ = true;
  else read_ahead();
  return got > 0;
}

bool LineReader::next(std::string_view& line) {
  for (;;) {
    const char* begin = buffer_.data() + start_;
    const size_t avail = end_ - start_;
    // The first CR or LF of what is left.
    // The first LF, then a CR before it (memchr is far faster than a byte loop).
    const char* end = static_cast<const char*>(std::memchr(begin + scanned_, '\n', avail - scanned_));
    const size_t limit = end ? size_t(end - begin) : avail;
    if (const void* cr = std::memchr(begin + scanned_, '\r', limit - scanned_)) end = static_cast<const char*>(cr);
    if (end) {
      size_t len = size_t(end - begin);
      size_t skip = len + 1;
      if (*end == '\r') {
        // A CR at the very end of the buffer may be the first half of CR LF.
        if (len + 1 == avail && !eof_) {
          scanned_ = len;
          if (fill()) continue;
          scanned_ = 0;
        }
        if (len + 1 < avail && begin[len + 1] == '\n') skip = len + 2;
      }
      line = std::string_view(begin, len);
      scanned_ = 0;
      start_ += skip;
      consumed_ += int64_t(skip);
      ++line_number_;
      return true;
    }
    scanned_ = avail;
    if (!eof_ && fill()) continue;
    scanned_ = 0;
    if (avail == 0) return false;
    // The last line without a line end.
    line = std::string_view(buffer_.data() + start_, avail);
    start_ = end_;
    consumed_ += int64_t(avail);
    ++line_number_;
    return true;
  }
}

}  // namespace cad_io
