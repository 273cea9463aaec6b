#pragma once
// The IGES writer: curves as rational B-splines (126) of Bezier segments at
// one common degree, and points (116), assembled into the start, global,
// directory, parameter and terminate sections of an 80-column file.
//
// A curve whose segments do not meet end to end, or meet at a corner, is
// written as one entity per smooth run, so no gap is closed silently.
//
//   IgesWriter w(texts);
//   w.curve(segments);            // segment poles, all of one count
//   w.point(x, y, z);
//   std::string file = w.finish();

#include <array>
#include <string>
#include <vector>

namespace cad_io {

// The installation texts the file's fixed lines are made of.
struct IgesWriterTexts {
  std::string start;         // the start section's text (72 columns a line)
  std::string entity_label;  // directory field 8 of the second line
  std::string file_name;     // the file's name for the global section
  std::string date;          // "YYYYMMDD.HHNNSS"
};

// The poles of one segment, pole 1 first; x, y, z.
using SegmentPoles = std::vector<std::array<double, 3>>;

// The poles of a segment of power-basis coefficients (coefficient 1 the
// constant term) at `target` poles: the Bezier poles raised in degree.
SegmentPoles sube_clase_a_n(const std::vector<std::array<double, 3>>& coefficients, int target);

class IgesWriter {
 public:
  explicit IgesWriter(IgesWriterTexts texts);

  // A curve of n segments of m poles each. Runs of segments that meet end to
  // end become one entity each.
  void curve(const std::vector<SegmentPoles>& segments);
  void point(double x, double y, double z);
  // The whole file, lines ended by CR LF.
  std::string finish() const;

  int entity_count() const { return int(entities_.size()); }

 private:
  struct Entity {
    int type, first, count;
  };
  void entity_126(const std::vector<SegmentPoles>& segments, std::vector<double> spans);
  void line(std::string& buffer, int entity);

  IgesWriterTexts texts_;
  std::vector<Entity> entities_;
  std::vector<std::string> param_lines_;
  double max_coordinate_ = 0.0;
};

}  // namespace cad_io
