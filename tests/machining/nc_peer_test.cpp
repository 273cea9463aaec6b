// The programs the NC output writes, read back by others: every ISO
// program of output kinds 1 and 0 written with the comment block by the
// standalone interpreter rs274 (Debian package linuxcnc-uspace), which must
// make exactly the moves written; every TNC program by our own TNC reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "cad_io/lines.h"
#include "cad_io/nc_read.h"
#include "machining/postprocessor.h"
#include "nc_output_fixture.h"

#include "support/peers.h"

namespace {

struct Move {
  int code;
  std::array<double, 3> xyz;
};

// The moves of the program's own lines: G0 a rapid, G01 and G1 a feed; a
// lift line moves Z alone, the other axes staying where they were.
std::vector<Move> written_moves(const std::string& program, bool tnc) {
  static const std::regex iso(R"(^(?: M03)?G(0|01|1)(?:X(-?[0-9.]+)Y(-?[0-9.]+))?Z(-?[0-9.]+))");
  static const std::regex conv(R"(^\d+ LN?(?:X(-?[0-9.]+)Y(-?[0-9.]+))?Z(-?[0-9.]+)( F9999)?)");
  std::vector<Move> out;
  int code = 1;
  std::array<double, 3> at{};
  auto take = [&](const std::smatch& m, int first) {
    if (m[size_t(first)].matched) at[0] = std::stod(m[size_t(first)]), at[1] = std::stod(m[size_t(first) + 1]);
    at[2] = std::stod(m[size_t(first) + 2]);
    return at;
  };
  for (const std::string& l : nc_test::lines_of(program)) {
    std::smatch m;
    if (!tnc && std::regex_search(l, m, iso)) {
      out.push_back({m[1] == "0" ? 0 : 1, take(m, 2)});
    } else if (tnc && std::regex_search(l, m, conv)) {
      if (m[4].matched) code = 0;
      else if (l.find(" F") != std::string::npos) code = 1;
      out.push_back({code, take(m, 1)});
    }
  }
  return out;
}

bool rs274_available() { return std::system("command -v rs274 >/dev/null 2>&1") == 0; }

// rs274's moves and its messages, up to its first "File ended" line.
struct Reading {
  std::vector<Move> moves;
  std::vector<std::string> messages;
};
Reading rs274(const std::string& host_file) {
  Reading r;
  // rs274 repeats "File ended" without end: once sed has it, this shell's
  // own rs274 is stopped rather than left to the time-out.
  const std::string cmd = "flock \"${TMPDIR:-/tmp}/ktr-rs274.lock\" timeout 60 sh -c 'rs274 -n 0 -g \"" + host_file +
                          "\" 2>&1 | (sed \"/^File ended/q\"; kill $(pgrep -P $$ -x rs274) 2>/dev/null)'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  static const std::regex canon(R"(^\s*\d+ N\.+\s+(\w+)\((.*)\))");
  for (const std::string& l : nc_test::lines_of(std::regex_replace(out, std::regex("\n"), "\r\n"))) {
    std::smatch m;
    if (std::regex_search(l, m, canon)) {
      const std::string name = m[1];
      if (name != "STRAIGHT_TRAVERSE" && name != "STRAIGHT_FEED") continue;
      std::vector<double> v;
      const std::string args = m[2];
      for (size_t at = 0; at < args.size();) {
        size_t e = args.find(',', at);
        if (e == std::string::npos) e = args.size();
        v.push_back(std::stod(args.substr(at, e - at)));
        at = e + 1;
      }
      r.moves.push_back({name == "STRAIGHT_TRAVERSE" ? 0 : 1, {v[0], v[1], v[2]}});
    } else if (l != "executing" && !l.empty()) {
      r.messages.push_back(l);
    }
  }
  return r;
}

class NcPeers : public ::testing::Test, public nc_test::Fixture {
 protected:
  NcPeers() {
    auto& s = frame::state();
    s.auto_file_name = 1;
    s.element_order_mode = 1;
    s.active_param_8 = 1;
    nc_test::PathFiles p;
    // Three elements: two of one tool (the second continues the first
    // one's program), one of another, each with the driver's header lines,
    // surface points round an arc, link points and points within 0.02.
    auto element = [&](double cx, float r, float o) {
      for (const char* h : {"  %1", "  N1 G90 G17", "  TOOL 1", "  G16 INIT=1"}) p.text(h);
      p.point(0, cx + 20, 0, 50);
      p.point(1, cx + 20, 0, -2);
      for (int k = 0; k <= 24; ++k) {
        const double a = k * 3.14159265358979 / 24;
        p.point(29, cx + 20 * std::cos(a), 20 * std::sin(a), -2, 1000 * std::cos(a), 1000 * std::sin(a), 0);
        if (k == 12) p.point(29, cx + 20 * std::cos(a) + 0.01, 20 * std::sin(a), -2, 1000 * std::cos(a),
                             1000 * std::sin(a), 0);
      }
      p.point(77, cx - 30, 5, -2);
      p.point(77, cx - 30, -5, -2);
      p.point(1, cx - 20, -5, -2);
      p.point(0, cx - 20, -5, 50);
      p.element(r, o, 0, 1);
    };
    element(0, 5, 0.2f);
    element(200, 3, 0);
    element(400, 5, 0.2f);
    p.write();
  }
  // Writes the selection with output command `command`; the programs'
  // program paths.
  std::vector<std::string> post(int command) {
    for (int e = 1; e <= 3; ++e) {
      auto x = nc_test::read_element(e);
      x.output_order = int16_t(e);
      std::string idx = drive.read(machining::kToolPathIndexFile);
      idx.replace(size_t(e - 1) * 83, 83, machining::tool_path_index_layout.encode(x));
      rt::replace_file(machining::kToolPathIndexFile, idx);
    }
    commands::state().current_command = command;
    drive.boxes().queue(std::string("c:\\K_T_R\\temp\\K") + std::to_string(command));
    machining::pospro();
    std::vector<std::string> out;
    for (const auto& n : nc_test::lines_of(drive.read(machining::kProgramNamesFile)))
      if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    return out;
  }
};

TEST_F(NcPeers, Rs274MakesExactlyTheMovesOfEveryIsoProgram) {
  KTR_NEED_PEER(rs274_available(), "rs274 (linuxcnc-uspace)");
  for (int command : {3, 6}) {
    const auto programs = post(command);
    ASSERT_EQ(programs.size(), 2u) << command;
    for (const std::string& program : programs) {
      SCOPED_TRACE(program);
      const std::string text = drive.read(program);
      const auto written = written_moves(text, false);
      ASSERT_GT(written.size(), 20u);
      const Reading read = rs274(drive.host(program).string());
      ASSERT_EQ(read.moves.size(), written.size());
      for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(read.moves[i].code, written[i].code) << i;
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(read.moves[i].xyz[k], written[i].xyz[k], 5e-5) << i;
      }
      // Only the "%" of each comment block and the two M codes of M02M30.
      const size_t blocks = size_t(std::count(text.begin(), text.end(), '%'));
      std::vector<std::string> expected;
      for (const std::string& l : nc_test::lines_of(text)) {
        if (l == "%1") expected.insert(expected.end(), {"Bad character '%' used", "%1"});
        if (l == "M02M30") expected.insert(expected.end(), {"Two m codes used from same modal group", "M02M30"});
      }
      EXPECT_EQ(blocks, programs.front() == program ? 2u : 1u);
      ASSERT_FALSE(read.messages.empty());
      EXPECT_EQ(read.messages.back().rfind("File ended", 0), 0u);
      EXPECT_EQ(std::vector<std::string>(read.messages.begin(), read.messages.end() - 1), expected);
    }
  }
}

TEST_F(NcPeers, OurTncReaderReadsThePointsWritten) {
  for (int command : {2, 14}) {
    for (const std::string& program : post(command)) {
      SCOPED_TRACE(program);
      const auto written = written_moves(drive.read(program), true);
      ASSERT_GT(written.size(), 20u);
      cad_io::LineReader in(drive.host(program));
      const cad_io::NcProgram read = cad_io::read_tnc(in, {});
      std::vector<Move> moves;
      for (const auto& m : read.moves)
        if (m.code >= 0) moves.push_back({m.code, m.xyz});
      ASSERT_EQ(moves.size(), written.size());
      for (size_t i = 0; i < moves.size(); ++i)
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(moves[i].xyz[k], written[i].xyz[k], 1e-9) << i;
    }
  }
}

}  // namespace
