#pragma once
// The pick dispatcher of the drawing surface: a click, release or hover is
// interpreted for the armed command as a single-curve pick, a selection
// toggle on the selection files, or a point pick; and the point taker of the
// curve-creation commands.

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
inline constexpr const char* kSelectedCurvesPath = "c:\\K_T_R\\temp\\selec.cur";
inline constexpr const char* kSelectedCurvesBPath = "c:\\K_T_R\\temp\\selecb.cur";
inline constexpr const char* kSelectedPointsPath = "c:\\K_T_R\\temp\\selec.pnt";
inline constexpr const char* kSelectedPathsPath = "c:\\K_T_R\\temp\\selec.mec";
inline constexpr const char* kSelectedGuidesPath = "c:\\K_T_R\\temp\\selec.gui";
inline constexpr const char* kSelectedCorrectionPath = "c:\\K_T_R\\temp\\selec.cor";
inline constexpr const char* kBlankingPath = "c:\\K_T_R\\temp\\enblanco.dat";
// The pick lists: the window's candidates, and the codes handed over.
inline constexpr const char* kCandidateListPath = "c:\\K_T_R\\temp\\popop.pop";
inline constexpr const char* kPickListPath = "c:\\K_T_R\\temp\\popo.pop";

// Forgets the candidate list kept from the last call, so that the next call
// writes it afresh.
void forget_candidate_list();

}  // namespace view
