#pragma once
// The output stage of the command panel: the confirmation shared by the
// selection commands (hide, delete, show, guides, copy into another
// coordinate system, file-page numbering, results) and the output of the
// selection as a VDA-FS file, an IGES file or a Metrolog program.
//
// The stage walks the selection files and the geometry store and hands each
// selected curve and point to an OutputWriter; the file formats themselves
// belong to the writers of cad_io and measurement. A writer is made per
// output by the installed factory.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "commands/panel_parts.h"
#include "frame/working_files.h"
#include "geometry/segments.h"

namespace commands {

// The guide list: the numbers of the selected guides, one a line; and its
// two companions, created empty beside it.
inline constexpr frame::TempFile kGuideListPath{"listdeid.dat"};
inline constexpr frame::TempFile kGuideListTadPath{"listdeid.tad"};
inline constexpr frame::TempFile kGuideListTaePath{"listdeid.tae"};

// A curve as its segments' power-basis coefficients, members of a composite
// curve in order.
using OutputCurve = geometry::CurveSegments;

struct OutputPoint {
  double x = 0, y = 0, z = 0;
  double i = 0, j = 0, k = 0;  // direction
  double value = 0;
  int kind = 0;  // 0 plain, 1 measured with a direction, 2 saved
};

class OutputWriter {
 public:
  virtual ~OutputWriter() = default;
  // Asks for the file and opens the output; false when the user cancelled,
  // and nothing is written then.
  virtual bool open() = 0;
  // The stored element at `base` in a form of the writer's own (a face or
  // a surface); false when it is to be written as a curve.
  virtual bool element(int /*base*/) { return false; }
  // One curve statement or entity; false when the writer cannot take it.
  virtual bool curve(const OutputCurve& segments) = 0;
  virtual void point(const OutputPoint& p) = 0;
  // Finishes and closes the output.
  virtual void close() = 0;
};

// Makes the writer of an output code: -128 VDA-FS, -143 IGES, -146 Metrolog.
using OutputWriterFactory = std::function<std::unique_ptr<OutputWriter>(int code)>;
void set_output_writer_factory(OutputWriterFactory factory);

// The output kind of the stage: 1 curves, points and paths; 2 paths; 3
// guides; 0 none.
int output_kind();

// The output stage on a panel click.
Flow output_stage(int16_t& index);

// The file menu's arming of an output of the selection (code -128 VDA-FS,
// -143 IGES, -146 Metrolog program): empty selections, picks that select,
// the entity toolbar and the message list in front, and the panel's
// select, deselect, perform and cancel buttons; the panel's output stage
// then runs the writer.
void arm_selection_output(int code);

}  // namespace commands
