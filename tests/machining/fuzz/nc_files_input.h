#pragma once
// The NC output's readers of outside files, run on arbitrary bytes: the
// process catalogue (every process's lines, their fields read and
// rewritten), a continued program and a counter file. Each checks what it
// can of its own result; shared by the fuzzer and the replay test.

#include <cstdlib>
#include <string_view>

#include "commands/process_catalogue.h"
#include "machining/program_files.h"

namespace nc_files_fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline void process_catalogue(std::string_view bytes) {
  for (int process = -1; process < 4; ++process) {
    int64_t stopped = -1;
    for (rt::Bytes line : commands::process_lines(bytes, process, stopped)) {
      check(line.size() == 73);
      (void)commands::line_value(line, "DIAM");
      (void)commands::line_value(line, line.substr(0, 3));
      commands::put_field(line, 24, 10, "12.5");
      check(line.substr(23, 4) == "12.5");
    }
    check(stopped >= 0 && stopped <= int64_t(bytes.size() / commands::kProcessSlot) + 1);
  }
}

inline void continued_program(std::string_view bytes) {
  const machining::ContinuedProgram c = machining::continued_program(bytes);
  check(c.line_number >= 0);
  check(c.kept.size() <= 2 * bytes.size() + 2);
  check(c.kept.find(',') == rt::Bytes::npos);
  check(!c.complete || c.kept.find("M30") == rt::Bytes::npos);
}

inline void counter(std::string_view bytes) {
  const auto n = machining::parse_counter(bytes);
  if (n) check(*n > -1000000000 && *n < 1000000000);
}

}  // namespace nc_files_fuzz
