/*
 * Loads a part-program text file into an application object whose commands are then looked up by
 * number. Creation checks the ProgID, settles which file to read and parses it line by line into
 * the command list. A path set beforehand is kept in one static and serves the creations that
 * follow; objects already created keep what they read.
 */
#include "platform/cmm.h"

#include <cstdlib>
#include <fstream>

#include "platform/drive.h"
#include "runtime/errors.h"

namespace platform {

namespace {
Bytes& configured() {
  static Bytes path;
  return path;
}

// Empty fields are kept: "a;;b" gives three fields, and an empty line gives one.
std::vector<Bytes> split(const Bytes& line, char sep) {
  std::vector<Bytes> out(1);
  for (char c : line) {
    if (c == sep) out.emplace_back();
    else out.back().push_back(c);
  }
  return out;
}
}  // namespace

const CmmCommand& CmmCommands::Item(int index) const {
  if (index < 1 || index > Count()) rt::raise(rt::kSubscriptOutOfRange, "part program command " + std::to_string(index));
  return items_[size_t(index - 1)];
}

void set_cmm_part_program(const Bytes& path) { configured() = path; }

Bytes cmm_part_program() {
  // A path that was set wins over the environment variable, and an empty variable counts as unset.
  if (!configured().empty()) return configured();
  if (const char* env = std::getenv("KTR_CMM_PART_PROGRAM"); env && *env) return env;
  return kDefaultPartProgram;
}

std::shared_ptr<CmmApplication> CmmApplication::create(const Bytes& progid, const Bytes& /*server*/) {
  if (rt::upper(rt::trim(progid)) != rt::upper(kCmmProgId)) rt::raise(rt::kCannotCreateObject, progid);
  const Bytes file = cmm_part_program();
  std::ifstream in(map_path(file), std::ios::binary);
  if (!in) rt::raise(rt::kCannotCreateObject, "no CMM software: " + file);
  auto app = std::shared_ptr<CmmApplication>(new CmmApplication());
  app->part_program_.full_name_ = file;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const Bytes t = rt::trim(line);
    if (t.empty() || t[0] == '#') continue;
    auto f = split(t, ';');
    // Exactly nine fields, so indexes 3 to 8 below exist on a short line; surplus fields are
    // dropped.
    f.resize(9);
    CmmCommand c;
    c.name = rt::trim(f[0]);
    c.type = rt::trim(f[1]);
    c.marked = int(rt::read_number(f[2]));
    for (int k = 0; k < 3; ++k) {
      c.nominal[k] = rt::read_number(f[size_t(3 + k)]);
      c.actual[k] = rt::read_number(f[size_t(6 + k)]);
    }
    app->part_program_.commands_.items_.push_back(c);
  }
  return app;
}

}  // namespace platform
