#pragma once
// The pick dispatcher of the drawing surface: a click, release or hover is
// interpreted for the armed command as a single-curve pick, a selection
// toggle on the selection files, or a point pick; and the point taker of the
// curve-creation commands.

#include <cstdint>

#include "frame/working_files.h"
#include "runtime/record.h"

namespace view {

// The point (x, y) of the drawing surface for the armed command; px, py, pz
// and found are written only by a point pick (the world point, 1 when
// found). point_pick_kind is set from the command. Errors under "gestiona ".
void gestiona(int& point_pick_kind, double x, double y, double& px, double& py, double& pz, int& found);

// Takes the point under mouse_position for the point-taking commands: hands
// it to gestiona and keeps what was found for the armed command.
void coger_punto();

// The plain click of the drawing surface hides the read-out button.
void Picture1_Click();

// The selection files, record number = element number, one 4-byte order
// number per record (0 not selected).
inline constexpr frame::TempFile kSelectedCurvesPath{"selec.cur"};
inline constexpr frame::TempFile kSelectedCurvesBPath{"selecb.cur"};
inline constexpr frame::TempFile kSelectedPointsPath{"selec.pnt"};
inline constexpr frame::TempFile kSelectedPathsPath{"selec.mec"};
inline constexpr frame::TempFile kSelectedGuidesPath{"selec.gui"};
inline constexpr frame::TempFile kSelectedCorrectionPath{"selec.cor"};
inline constexpr int kSelectionSlot = 4;
struct SelectionRecord {
  int32_t order = 0;
};
inline constexpr auto selection_layout =
    rt::record_layout<SelectionRecord, kSelectionSlot>(rt::field(&SelectionRecord::order, 0));
// The blanking marks, record number = element number, one 2-byte mark (1
// set) per kind of element; frame::kBlankingCopy holds the same records.
inline constexpr frame::TempFile kBlankingPath{"enblanco.dat"};
inline constexpr int kBlankingSlot = 6;
struct BlankingRecord {
  int16_t curve = 0, path_element = 0, guide = 0;
};
inline constexpr auto blanking_layout = rt::record_layout<BlankingRecord, kBlankingSlot>(
    rt::field(&BlankingRecord::curve, 0), rt::field(&BlankingRecord::path_element, 2),
    rt::field(&BlankingRecord::guide, 4));
// The pick lists: the window's candidates, and the codes handed over.
inline constexpr frame::TempFile kCandidateListPath{"popop.pop"};
inline constexpr frame::TempFile kPickListPath{"popo.pop"};

// Forgets the candidate list kept from the last call, so that the next call
// writes it afresh.
void forget_candidate_list();

}  // namespace view
