/*
 * Parses a curve text block in two passes over the same path: the first counts the marker lines,
 * the second builds the groups of coefficients. The caller's trap reports whether each read
 * completed, and that result decides whether the loop goes on, so the marker count can exceed the
 * number of groups returned.
 */
#include "geometry/text_block_read.h"

#include "runtime/errors.h"
#include "runtime/files.h"

namespace geometry {

TextBlockRead read_text_block(rt::Trap& t, int channel, const std::string& path) {
  rt::FileTable& f = rt::files();
  TextBlockRead out;
  auto readable = [&] { return t.value([&] { return f.is_open(channel) && !f.eof(channel); }); };
  // Count the groups, then read them.
  t([&] { f.close(channel); });
  t([&] { f.open_input(channel, path); });
  while (readable()) {
    if (!t([&] {
          if (f.line_input(channel).find("CURVA VDA") != rt::Bytes::npos) ++out.groups;
        }))
      break;
  }
  t([&] { f.close(channel); });
  if (out.groups < 1) return out;

  t([&] { f.open_input(channel, path); });
  // A statement that did not complete ends the reading: what was read stays
  // short of the block, which its reader refuses as a whole.
  bool whole = true;
  while (whole && readable()) {
    TextBlockGroup grp;
    std::array<double, 4> first{};
    whole = t([&] { f.line_input(channel); }) && t([&] {
              for (double& v : first) v = f.input_number(channel);
            }) && t([&] {
              grp.n = rt::round_half_even(first[0]);
              if (grp.n > 100) rt::raise(rt::kSubscriptOutOfRange, "more than 100 coefficients");
            });
    if (!whole) break;
    grp.c.push_back({first[1], first[2], first[3]});
    if (grp.n < 0) {
      whole = t([&] { f.line_input(channel); });
    } else {
      // The opening row already carries coefficient 1 beside the count, so n = 4 reads three more
      // rows and leaves four entries, c[0] to c[3].
      for (int i = 2; whole && i <= grp.n; ++i) {
        std::array<double, 4> line{};
        whole = t([&] {
          for (double& v : line) v = f.input_number(channel);
        });
        grp.c.push_back({line[1], line[2], line[3]});
      }
    }
    // A group cut short by a failed read is dropped, so the groups kept have all their rows.
    if (whole) out.read.push_back(std::move(grp));
  }
  t([&] { f.close(channel); });
  return out;
}

}  // namespace geometry
