#pragma once
// The command codes that the program tests or sets, by name: the codes of the
// command panel's buttons, the sub-steps a command goes through, the jobs
// the panel hands to the command runner and the view codes of the
// second-level bar. Everything that reads or writes current_command,
// pending_command, saved_command or view_command compares with these;
// tools/check-command-codes lists a bare code anywhere else. The installation
// data (menudos.dat, menuacti.tad) keeps its codes as numbers.
//
// Button b of command page N arms (N - 1) * 18 + b, named after the
// button's caption; negative codes are sub-steps that no button computes.
// 0 is no command and stays a plain 0.
//
//   if (c.pending_command == cmd::kChain) chain_step(index);
//   c.current_command = c.pending_command = cmd::kSmoothingWait;

namespace frame::cmd {

// The code that button `button` of command page `page` arms.
constexpr int page_code(int page, int button) { return (page - 1) * 18 + button; }

// Page 1, the file page: the NC programs written from the selected tool-path
// elements.
constexpr int kProgram1 = page_code(1, 1);
constexpr int kProgram2 = page_code(1, 2);
constexpr int kProgram3 = page_code(1, 3);
constexpr int kProgram4 = page_code(1, 4);
constexpr int kProgram5 = page_code(1, 5);
constexpr int kProgram6 = page_code(1, 8);
constexpr int kProgram7 = page_code(1, 9);
constexpr int kProgram8 = page_code(1, 10);
constexpr int kProgram9 = page_code(1, 11);
constexpr int kProgram10 = page_code(1, 14);
constexpr int kProgram11 = page_code(1, 15);

// Page 2, curve creation.
constexpr int kPoints = page_code(2, 1);
constexpr int kPathCurve = page_code(2, 3);
constexpr int kLinesThroughPoints = page_code(2, 8);
constexpr int kCurveThroughPoints = page_code(2, 13);
constexpr int kCurveThroughPoles = page_code(2, 15);
// The portion of the working segment between two typed parameter values.
constexpr int kValues = page_code(2, 17);

// Page 3, machining of one contour.
constexpr int kToolDiameter = page_code(3, 1);
constexpr int kRangeStart = page_code(3, 2);
constexpr int kMachine = page_code(3, 3);
constexpr int kReverseElement = page_code(3, 5);
constexpr int kPassLimit1 = page_code(3, 7);
constexpr int kRangeEnd = page_code(3, 8);
constexpr int kMachineNewContour = page_code(3, 9);
constexpr int kAllowance1 = page_code(3, 10);
constexpr int kAllowance2 = page_code(3, 11);
constexpr int kPassLimit2 = page_code(3, 13);
constexpr int kWholeCurve = page_code(3, 14);
constexpr int kMinimisedCurve = page_code(3, 15);
constexpr int kSwitchSide = page_code(3, 16);
constexpr int kReverseDirection = page_code(3, 17);

// Page 4, the machining process lists.
constexpr int kProcesses = page_code(4, 1);
constexpr int kEditProcess = page_code(4, 3);
constexpr int kRenameProcess = page_code(4, 5);
constexpr int kRunProcess = page_code(4, 13);

// Page 7, curve correction.
constexpr int kChooseCurve = page_code(7, 1);
constexpr int kCorrectionRangeStart = page_code(7, 2);
constexpr int kCorrectionRangeEnd = page_code(7, 3);
constexpr int kCreatePoints = page_code(7, 4);
constexpr int kDeletePoints = page_code(7, 5);
constexpr int kStartParameter = page_code(7, 7);
constexpr int kEndParameter = page_code(7, 8);
constexpr int kAddPoints = page_code(7, 9);
constexpr int kAddMeasuredPoints = page_code(7, 10);
constexpr int kAddPoint = page_code(7, 11);
constexpr int kGenerateTheRest = page_code(7, 13);
constexpr int kCalculateCurve = page_code(7, 14);
constexpr int kStoreCurve = page_code(7, 15);

// Page 8, curve management.
constexpr int kStorePoints = page_code(8, 1);
constexpr int kSplit = page_code(8, 3);
constexpr int kSmoothAsLine = page_code(8, 4);
constexpr int kExplodeCurve = page_code(8, 7);
// The smoothing as a straight line by a typed distance.
constexpr int kSmoothByDistance = page_code(8, 10);
constexpr int kChain = page_code(8, 13);

// Page 9, showing and hiding.
constexpr int kHide = page_code(9, 1);
constexpr int kDelete = page_code(9, 2);
constexpr int kHidePaths = page_code(9, 3);
constexpr int kGuides = page_code(9, 5);
constexpr int kShow = page_code(9, 7);
constexpr int kShowPaths = page_code(9, 9);
constexpr int kGuidesB = page_code(9, 11);

// Page 10, the tool-path checks.
constexpr int kCheck = page_code(10, 1);
constexpr int kCheckSegments = page_code(10, 3);
constexpr int kNormals = page_code(10, 5);
constexpr int kCheckTrajectory = page_code(10, 7);
constexpr int kCheckRetract = page_code(10, 8);
constexpr int kCheckElements = page_code(10, 9);
constexpr int kCheckPoint = page_code(10, 11);
constexpr int kZones = page_code(10, 13);
constexpr int kRepasses = page_code(10, 14);
// The segments an interference affects (a hidden button; runs as
// kAffectedSegments).
constexpr int kAffectedSegmentsButton = page_code(10, 15);
constexpr int kSegmentStep = page_code(10, 16);
constexpr int kCheckB = page_code(10, 17);

// Page 11, user coordinate systems.
constexpr int kSystems = page_code(11, 1);
constexpr int kBaseSystem = page_code(11, 2);
constexpr int kListSystems = page_code(11, 3);
constexpr int kCopyToSystem = page_code(11, 7);
constexpr int kDeleteSystem = page_code(11, 13);
constexpr int kSystemBy3Points = page_code(11, 17);

// Page 13, the view; the second-level bar and the keys run the same codes.
constexpr int kPlan = page_code(13, 1);
constexpr int kFront = page_code(13, 2);
constexpr int kSide = page_code(13, 3);
constexpr int kIsometric = page_code(13, 4);
constexpr int kPartPlan = page_code(13, 5);
constexpr int kRedraw = page_code(13, 7);
constexpr int kExtents = page_code(13, 8);
// A window zoom waits for its second corner under the code negated.
constexpr int kZoomWindowIn = page_code(13, 13);
constexpr int kZoomWindowOut = page_code(13, 14);
constexpr int kCentre = page_code(13, 15);

// Page 14, step rotations of the view.
constexpr int kRotateXMinus = page_code(14, 1);
constexpr int kRotateYMinus = page_code(14, 2);
constexpr int kRotateZMinus = page_code(14, 3);
constexpr int kUp = page_code(14, 4);
constexpr int kLeft = page_code(14, 5);
constexpr int kRotateXPlus = page_code(14, 7);
constexpr int kRotateYPlus = page_code(14, 8);
constexpr int kRotateZPlus = page_code(14, 9);
constexpr int kDown = page_code(14, 10);
constexpr int kRight = page_code(14, 11);

// Page 15, measuring.
constexpr int kSurfacePoints = page_code(15, 7);
constexpr int kEdgePoints = page_code(15, 13);
constexpr int kProbe = page_code(15, 14);
constexpr int kEdge = page_code(15, 15);
constexpr int kMeasuringMachine = page_code(15, 16);
constexpr int kPointsOnCurve = page_code(15, 17);

// Sub-steps.
// The job of a confirmed process list, run at once by the command runner.
constexpr int kRunProcessListJob = -67;
// A curve pick that a second-level button arms (its stage: choice and
// explosion of curves).
constexpr int kCurveChoiceStep = -123;
// The view mode in which a pick tells the stored point under the cursor
// and writes it to the result file.
constexpr int kStoredPointReadout = -125;
// The point the drawing surface's popup menu stores.
constexpr int kPopupStoredPoint = -126;
constexpr int kStoredPointsOntoCurve = -127;
// Output of the selection from the file menu.
constexpr int kSelectionAsVdaFs = -128;
constexpr int kSelectionAsIges = -143;
constexpr int kSelectionAsMetrologProgram = -146;
// The origin and the destination curve of the association panel.
constexpr int kAssociationOriginCurve = -130;
constexpr int kAssociationDestinationCurve = -131;
// The points read from a file and stored.
constexpr int kReadPointsStore = -132;
// A check armed from kCheckB or from the checking menu.
constexpr int kMenuCheck = -133;
// Deletion of the selected correction points.
constexpr int kDeleteCorrectionPoints = -134;
// The split of a curve by a picked curve parameter.
constexpr int kSplitCurve = -135;
// Output of results: through the results hook, and to the result files.
constexpr int kResultsOutput = -136;
constexpr int kResultsOutputEnd = -137;
constexpr int kResultsOutputFiles = -138;
constexpr int kZeroLine = -139;
// The split waits under kSplitWait while its steps pick the curve and the
// point.
constexpr int kSplitWait = -140;
constexpr int kSplitPickCurve = -141;
constexpr int kSplitPickPoint = -142;
// The tangent marks of a created curve are shown: start and end tangent.
constexpr int kStartTangent = -144;
constexpr int kEndTangent = -145;
// The smoothing as a straight line waits under kSmoothingWait while its
// steps pick the curve and the two limits.
constexpr int kSmoothingWait = -147;
constexpr int kSmoothingPickCurve = -148;
constexpr int kSmoothingFirstLimit = -149;
constexpr int kSmoothingSecondLimit = -150;
// The segments an interference affects, for a point of the drawing surface.
constexpr int kAffectedSegments = -151;
// Surface points typed in by hand when no measuring machine is selected.
constexpr int kSurfacePointsByHand = -152;

}  // namespace frame::cmd
