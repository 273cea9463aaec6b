#pragma once
// The entries of the numbered settings tables (State::int_settings from
// jdatos.dat, State::real_settings from vdatos.dat) that the program reads or
// writes, by name. Only the loaders walk the tables by number. Entries whose
// holder is a point or a vector are named by their first element; the next
// two hold y and z.

#include <cstddef>

namespace frame {

// Entries of State::int_settings.
enum IntSetting : size_t {
  // Cleared with kContourPointsCurrent when the current curve falls back to
  // curve 1 after a curve check.
  kCurveFallbackValue = 4,
  // 1 when the current curve is closed (its curve_state_table field 7): the
  // contour point list is then curv1.crd, and command 50 needs it.
  kCurrentCurveClosed = 11,
  // A working value of the current curve, cleared whenever a curve is
  // accepted or a point is picked on it.
  kCurvePickValue = 15,
  // 1 when a machining operation failed; the job driver ends the job.
  kMachiningFailed = 18,
  // The current curve, signed: its absolute value is the curve number, 0 none.
  kCurrentCurve = 19,
  // The number of curve parameter records (the registered curves), the upper
  // bound of the scans over curvas.par; the store step requires it non-zero.
  kRegisteredCurveCount = 20,
  // The arc tracing mode: 1 coarse (at least 25 points), 5 read as 2, other
  // values standard.
  kArcTraceMode = 23,
  // The curve that the curve check works on.
  kCheckedCurve = 30,
  // The contour's contour_option (1 reverses the normals).
  kContourOption = 43,
  // 1 while an arc is only drawn: a full circle is accepted, no segment
  // record is written.
  kArcDrawOnly = 44,
  // The search class of the armed command (1 centre pick, 2 path point,
  // 3 and 4 path element, 5 path segment; 0 none).
  kPickSearchClass = 46,
  // 1 runs the gouge check on every arc step after the first.
  kArcSegmentCheck = 47,
  // The path element picked before the last one and the last one.
  kPreviousPickedElement = 48,
  kLastPickedElement = 49,
  // The 0 or 1 option that command 178 asks; 1 also silences the element
  // message of the path element picks. Cleared when kLastPickedElement changes.
  kSegmentPickOption = 50,
  // The contour's end_option: the largest element number its contour code
  // wrote.
  kContourEndOption = 51,
  // The element number that the last pick found (0 none).
  kPickedElement = 52,
  // The records of reg44.dat and of regs44.dat (the tool-path elements).
  kToolPathRecordCount = 54,
  kToolPathElementCount = 55,
  // Cleared at the start of every command run and pick dispatch.
  kRunStartValue = 59,
  // 1 while the tool drawing erases (draws in colour 0).
  kToolDrawingErase = 60,
  // Repaint switches: path segments of tramos.dat, drawing points of
  // puntos.dib.
  kDrawPathSegments = 61,
  kDrawDrawingPoints = 62,
  // 1 while the contour points of the current curve are up to date; 0 makes
  // the next machining job extract the contour again.
  kContourPointsCurrent = 63,
  // 1 makes the element message of the path element picks show the element
  // before the last one.
  kElementMessageOneBack = 64,
  // Repaint switch: the contour points of paradib.num.
  kDrawContourPoints = 65,
  // The machining element that the last pick highlighted, plus 100000 (0 none).
  kHighlightedPathElement = 67,
  // The curve whose contour was taken last (a copy of kCurrentCurve).
  kContourCurve = 69,
  // The number of stored points of puntos.par.
  kStoredPointCount = 70,
  // Repaint switch: the preliminary tool path.
  kDrawPreliminaryPath = 73,
  // 1 traces every arc with exactly four points.
  kArcFourPoints = 75,
  // 1 asks for a tool radius an NC program does not give (and reports a file
  // too short to convert).
  kAskToolRadius = 78,
  // 1 draws the laser points and lets the main window empty their files.
  kLaserPoints = 81,
  // The preliminary records the first run over the path segments wrote; the
  // repaint draws the records beyond them red.
  kPreliminaryFirstRunCount = 82,
  // 1 makes command 178 take its segments from regs44prev.dat.
  kSegmentsFromPreliminaryPath = 83,
  // Repaint switch: the grid cells of regs44prev.rrr.
  kDrawGridCells = 84,
  // 1 makes command 178 clear the drawing surface before each highlight.
  kClearBeforeSegmentHighlight = 88,
  // 1 switches the tool drawing off.
  kToolDrawingOff = 89,
  // 0 in tool compensation 35: leading blocks at the origin write nothing.
  kKeepLeadingOriginBlocks = 94,
  // 1 makes the curve layer draw one curve number beyond curve_count (a
  // tentative replacement curve).
  kDrawPendingCurve = 101,
  // 1 prompts for every contour point the repaint draws.
  kContourPointPrompt = 150,

  // Switches of the arc tracing besides kArcTraceMode, kArcDrawOnly,
  // kArcSegmentCheck and kArcFourPoints: 1 draws the traced points; 1 draws
  // them in colour 0 (the entry of kToolDrawingErase); 1 tells the user of a
  // gouge (the entry of kAskToolRadius, which the NC readers read).
  kArcDrawPoints = 24,
  kArcDrawBlack = 60,
  kArcAnnounceGouge = 78,

  // The tool-path checks: 0 makes the job driver check the trajectory of
  // every element an operation wrote; 1 makes the retract check mark every
  // point it checks.
  kSkipElementChecks = 33,
  kMarkRetractPoints = 85,

  // Switches of the final path assembly: 1 circles the start of every clear
  // link; 1 circles the points the clean-up removes or keeps at a reversal;
  // 1 shows the clean-up's counts at the end; 1 stops at every reversal.
  kMarkClearLinks = 77,
  kMarkReversalPoints = 86,
  kShowCleanupCounts = 87,
  kShowReversals = 91,

  // The tool path of one operation: raised by 1 on every run; 1 draws every
  // contour record of the pass placement and lists the path segments; 1
  // lists the contour segments examined in trusados.lis; 1 asks whether the
  // affected segments are shown; the contour segment of the path segment
  // under check; 1 logs and shows the placement's summaries.
  kOperationRunCount = 10,
  kDrawPassRecords = 27,
  kListCheckedSegments = 90,
  kAskAffectedSegments = 92,
  kCheckedContourSegment = 93,
  kShowPlacementSummary = 78,
  // 1 makes a template run write the values that read as numbers as
  // numbers; otherwise every value goes to the workbook as text.
  kRunNumbersAsNumbers = 99,
  // The longest wait for a measured point from the machine, in seconds
  // (0: 30).
  kMachinePointTimeout = 144,
};

// Entries of State::real_settings.
enum RealSetting : size_t {
  // The longest step between consecutive sampled points (mm).
  kLongestPointStep = 13,
  // The picked centre of a centre pick (search class 1), x y z.
  kPickedCentre = 35,
  // The drawing-surface coordinates x1 y1 x2 y2 of the offset marker line.
  kMarkerLine = 39,
  // Used in place of a vanishing length, and the shortest chord for which a
  // perpendicular distance is measured.
  kVanishingLength = 43,
  // How far beyond the tool radius a corner join may reach.
  kCornerJoinTolerance = 44,
  // The first derivative dP/du of the last segment evaluation, x y z.
  kLastDerivative = 50,
  // Where the corrected curve starts on another curve and the foot of that
  // pick on the current curve, x y z each (their directions follow each).
  kStartOnOtherCurve = 54,
  kStartOnCurrentCurve = 60,
  // The same for the end of the corrected curve.
  kEndOnOtherCurve = 66,
  kEndOnCurrentCurve = 72,
  // The last nearest-point search: the foot point, the unit normal in the XY
  // plane there (x y z each) and the foot's local parameter.
  kFootPoint = 78,
  kFootNormal = 81,
  kFootParameter = 84,
  // The radius of curvature and the signed side value at the foot (command
  // 173).
  kFootCurvatureRadius = 88,
  kFootSideValue = 89,

  // The tool move the gouge check measures, from x y (3, 4) to x y (5, 6),
  // the least distance from the contour it found, and how far inside the
  // offset radius a move may come before it gouges.
  kCheckedMoveStart = 3,
  kCheckedMoveEnd = 5,
  kCheckedMoveClearance = 20,
  kGougeTolerance = 25,

  // The base margin of a curve's box (the grid check widens the contour
  // curve's box by twice this plus 50, or by 2R + 50 for a larger radius).
  kCurveBoxMargin = 10,

  // The tool path of one operation: the cell size of its working box, and
  // the start and end Z of the move the new-segment check measures.
  kWorkingBoxCell = 14,
  kCheckedMoveStartZ = 86,
  kCheckedMoveEndZ = 87,

  // The job driver's re-pass bookkeeping: each re-pass operation clears
  // entry 45 and counts itself in entry 9, and clears entry 1 before its
  // path is generated.
  kRepassPathFlag = 1,
  kRepassOperationsRun = 9,
  kRepassStartFlag = 45,
};

}  // namespace frame
