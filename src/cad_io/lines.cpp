#include "cad_io/lines.h"

#include <cstring>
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
  if (file_) std::fclose(file_);
}

LineReader::LineReader(LineReader&& o) noexcept
    : file_(std::exchange(o.file_, nullptr)),
      from_memory_(o.from_memory_),
      eof_(o.eof_),
      buffer_(std::move(o.buffer_)),
      start_(o.start_),
      end_(o.end_),
      line_number_(o.line_number_),
      consumed_(o.consumed_),
      size_(o.size_) {}

bool LineReader::fill() {
  if (eof_ || !file_) return false;
  // Keep the unconsumed rest at the front, then read one chunk after it. The
  // buffer keeps its size from chunk to chunk: it is not zeroed again each time.
  const size_t rest = end_ - start_;
  if (start_ > 0 && rest > 0) std::memmove(buffer_.data(), buffer_.data() + start_, rest);
  start_ = 0;
  end_ = rest;
  if (buffer_.size() < rest + kChunk) buffer_.resize(rest + kChunk);
  const size_t got = std::fread(buffer_.data() + rest, 1, kChunk, file_);
  end_ = rest + got;
  if (got < kChunk) eof_ = true;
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
