#pragma once
// Section curves from the CMM element list salida.sal: the two point lists
// of a named element (positions; positions with directions) become two
// polylines of segments, each segment with the unit normal of its direction
// in the XY plane: curv2.1mm the second list, curv1.1mm the point-by-point
// difference of the first minus the second.
//
// The reader finds the element's header by text 4086 and its second list by
// text 4089; it stops at the end of the file, and an element that ends
// before its second list writes nothing, and so does one with a number
// beyond a number's range, which is reported with its line.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frame/working_files.h"
#include "runtime/text.h"

namespace measurement {

inline constexpr frame::TempFile kElementListPath{"salida.sal"};
inline constexpr frame::TempFile kSectionPaths[2] = {frame::TempFile{"curv1.1mm"}, frame::TempFile{"curv2.1mm"}};

struct SectionElement {
  bool found = false;
  // Set when the second-list marker came before the end.
  bool complete = false;
  // The 1-based line of a point whose number is beyond a number's range,
  // 0 when none; reading stops there.
  int bad_line = 0;
  std::vector<std::array<double, 3>> list[2];
  std::array<double, 3> min{10000, 10000, 10000}, max{-10000, -10000, -10000};
};
SectionElement read_section_element(std::string_view file, const rt::Bytes& name, const rt::Bytes& header_marker,
                                    const rt::Bytes& second_marker);

// The two files' text (curv1, curv2). Steps shorter than 0.01 are passed
// over where the application allows it; a step of no length is always
// passed over.
std::array<std::string, 2> section_files(const SectionElement& e, int app_mode, double u_signed);

// The names of the section elements of an element list, in file order,
// each once: the text after the first ":" of every line holding the header
// marker (text 4086), trimmed.
std::vector<rt::Bytes> section_names(std::string_view file, const rt::Bytes& header_marker);

// "Read sections from the CMM" (the sections menu's first item): asks for
// an element list file, makes it the element list salida.sal and fills the
// main window's List1 with its section elements, shown; a file without
// any is told and changes nothing.
void lee_secciones_mmc();

void cogesec(const rt::Bytes& name);
// The double click on the main window's element list.
void List1_DblClick();

}  // namespace measurement
