// Metrolog result files to two VDA-FS point files and measured points.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "geometry/records.h"
#include "geometry/store.h"
#include "measurement/metrolog_export.h"
#include "measurement/metrolog_results.h"
#include "measurement_fixture.h"
#include "support/write_fault.h"
#include "frame/kept_files.h"

namespace {

using namespace measurement;

// Checks the conversion of Metrolog result files into two VDA-FS point files, nominal in output[0]
// and measured in output[1], together with the list of points to store. Most tests call
// convert_metrolog_results on text in memory and compare the cards that body leaves after the
// header. The later ones run metrolog_a_ascii with queued dialog answers and check the files,
// messages and stored points, also for DMIS input and refused writes. The last test runs the
// conversion in the separate GEO_DUMP program. Cards have 72 columns of content followed by an
// eight-digit number that rises in tens.
class MetrologResults : public MeasurementTest {
 protected:
  // Initialized after the base class constructor has run, so the message table is already open
  // when the texts are fetched.
  MetrologTexts texts = metrolog_texts();

  // With filter 1 a point is stored only if its name or its "En Borde" mark qualifies it; 0 lifts
  // that condition. The cards do not depend on it.
  MetrologConversion convert(const std::string& text, int filter = 1) {
    return convert_metrolog_results(text, texts, filter);
  }
  // The statement cards of an output: what follows the header and its line.
  static std::vector<std::string> body(const std::string& output) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (int n = 0; pos < output.size(); ++n) {
      const size_t end = output.find("\r\n", pos);
      // 21 header cards and the line after them make 22 lines, indexes 0 to 21.
      if (n >= 22) out.push_back(output.substr(pos, end - pos));
      pos = end + 2;
    }
    return out;
  }
  // The content may have at most 72 characters; the number then fills columns 73 to 80.
  static std::string card(const std::string& content, const char* number) {
    return content + std::string(72 - content.size(), ' ') + number;
  }
};

TEST_F(MetrologResults, CompleteElementGivesOneStatementPerOutputAndAStoredPoint) {
  const std::string file =
      "Tipo;Nombre;Caract;Medido;Nominal;Desv;\r\n"
      "Pnt. Sup.;BRD-1;D.N.;0.125;0.0;0.125;;;;En Borde\r\n"
      "Pnt. Sup.;BRD-1;X;10.5;10.4;0.1;\r\n"
      "Pnt. Sup.;BRD-1;Y;20.0;20.1;-0.1;\r\n"
      "Pnt. Sup.;BRD-1;Z;30.25;30.2;0.05;\r\n";
  // In each axis line the fourth field is the measured value and the fifth the nominal one. The
  // D.N. line gives the deviation and puts no number in the statement.
  const MetrologConversion c = convert(file);
  EXPECT_EQ(c.bad_line, 0);
  const std::vector<std::string> nominal = body(c.output[0]), measured = body(c.output[1]);
  ASSERT_EQ(nominal.size(), 3u);
  // The digits are copied as text, so 20.0 stays 20.0 in the measured file. The header ends at
  // 00001200 and one step is left for the line after it, hence 00001220.
  EXPECT_EQ(nominal[0], card("BRD-1" + texts.statement[0] + "10.4,20.1,30.2", "00001220"));
  EXPECT_EQ(measured[0], card("BRD-1" + texts.statement[1] + "10.5,20.0,30.25", "00001220"));
  EXPECT_EQ(nominal[1], texts.closing[0][0] + "00001230");
  EXPECT_EQ(measured[2], texts.closing[1][1] + "00001240");
  ASSERT_EQ(c.points.size(), 1u);
  EXPECT_EQ(c.points[0].name, "BRD-1");
  EXPECT_DOUBLE_EQ(c.points[0].measured[2], 30.25);
  EXPECT_DOUBLE_EQ(c.points[0].nominal[0], 10.4);
  EXPECT_DOUBLE_EQ(c.points[0].deviation, 0.125);
  // The header: 21 cards numbered from 00001000, then the line of text 5052-5053.
  const std::string head = vdafs_point_header();
  EXPECT_EQ(c.output[0].substr(0, head.size()), head);
  // A card is 80 characters and CR LF, 82 bytes in all, so the 21st card starts at 20 * 82.
  EXPECT_EQ(head.substr(0, 82), card("ORVASK = HEADER / 20", "00001000") + "\r\n");
  EXPECT_EQ(head.substr(20 * 82, 80), card(std::string(72, '*'), "00001200"));
}

TEST_F(MetrologResults, StatementsTakeTheAxesOfOneElementOnly) {
  struct Case {
    const char* name;
    std::string lines;
    std::vector<std::string> statements;  // the nominal contents
  };
  const std::string s = texts.statement[0];
  // A statement collects axes only while the name stays the same and they come in the order X, Y,
  // Z. Z, Y, X therefore gives three statements, while X and Z gives one with 0 for the missing Y.
  // An axis that is present with an empty nominal is written 0.0 instead of 0. These inputs end
  // their lines with LF alone and have no heading, so a first line of data counts.
  const Case cases[] = {
      {"X and Y, then an X", "P;A;X;1;1.5;0;\nP;A;Y;1;2.5;0;\nP;B;X;1;3.5;0;\n", {"A" + s + "1.5,2.5,0", "B" + s + "3.5,0,0"}},
      {"Y only", "P;A;Y;1;2.5;0;\n", {"A" + s + "0,2.5,0"}},
      {"X and Z", "P;A;X;1;1;0;\nP;A;Z;1;3;0;\n", {"A" + s + "1,0,3"}},
      {"Z, Y, X", "P;A;Z;1;3;0;\nP;A;Y;1;2;0;\nP;A;X;1;1;0;\n", {"A" + s + "0,0,3", "A" + s + "0,2,0", "A" + s + "1,0,0"}},
      // An element's X, then the next element's Y and Z: two statements,
      // each under its own element's name.
      {"across elements", "P;A;X;1;1;0;\nP;B;Y;1;2;0;\nP;B;Z;1;3;0;\n", {"A" + s + "1,0,0", "B" + s + "0,2,3"}},
      {"skipped element", "P;A;X;1;1;0;\nP;Plano-1;Y;1;2;0;\nP;C;Z;1;3;0;\n", {"A" + s + "1,0,0", "C" + s + "0,0,3"}},
      {"empty nominal", "P;A;X;1;;0;\n", {"A" + s + "0.0,0,0"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> cards = body(convert(c.lines).output[0]);
    // The two extra cards are the closing ones.
    ASSERT_EQ(cards.size(), c.statements.size() + 2) << c.name;
    for (size_t i = 0; i < c.statements.size(); ++i) {
      EXPECT_EQ(cards[i].substr(0, 72), c.statements[i] + std::string(72 - c.statements[i].size(), ' ')) << c.name;
      EXPECT_EQ(cards[i].substr(72), "0000" + std::to_string(1220 + 10 * i)) << c.name;
    }
  }
}

TEST_F(MetrologResults, ContentPastColumn72ContinuesOnTheNextCard) {
  const std::string name(40, 'N');
  const std::string line = "P;" + name + ";X;1;1.123456789012;0;\nP;" + name + ";Y;1;2.123456789012;0;\nP;" + name +
                           ";Z;1;3.123456789012;0;\n";
  // The name takes 40 columns, the statement text 7 and "1.123456789012," 15, which leaves 10. The
  // second number does not fit there, so it moves whole to the next card and the rest stays blank.
  const std::vector<std::string> cards = body(convert(line).output[0]);
  ASSERT_EQ(cards.size(), 4u);
  for (const std::string& c : cards) {
    ASSERT_EQ(c.size(), 80u);
    // From index 72 on there are only digits, so no content has run into the card number.
    EXPECT_EQ(c.find_first_not_of("0123456789", 72), std::string::npos) << c;
  }
  EXPECT_EQ(cards[0].substr(0, 72), name + texts.statement[0] + "1.123456789012," + std::string(10, ' '));
  EXPECT_EQ(cards[1].substr(0, 29), "2.123456789012,3.123456789012");
  EXPECT_EQ(cards[1].substr(72), "00001230");
}

TEST_F(MetrologResults, CardsNeverCutANumberAndCoordinatesMustBeNumbers) {
  // 60 characters of name and 7 of statement text leave 5 columns, too few for "98765.43210,". The
  // first card therefore holds no number, and the second takes all three.
  const std::string name = "EDGE_" + std::string(55, 'L');
  std::string file;
  for (const char* a : {"X", "Y", "Z"}) file += "P;" + name + ";" + a + ";-1234.56789;98765.43210;0;\n";
  const std::vector<std::string> cards = body(convert(file, 0).output[0]);
  ASSERT_EQ(cards.size(), 4u);  // the statement on two cards, the two closing ones
  EXPECT_EQ(cards[0], card(name + texts.statement[0], "00001220"));
  EXPECT_EQ(cards[1], card("98765.43210,98765.43210,98765.43210", "00001230"));
  // A coordinate that is no number, or none a file can hold, is refused
  // with its line and never copied into the cards.
  for (const std::string bad : {"def", "1e999", "1,5", "nan", "2x", "."}) {
    // Only the measured X is bad. Its line is reported and X counts as missing, so the measured
    // statement reads 0,1,1.
    const MetrologConversion c = convert("P;A;X;" + bad + ";1;0;\nP;A;Y;1;1;0;\nP;A;Z;1;1;0;\n", 0);
    EXPECT_EQ(c.bad_line, 1) << bad;
    const std::vector<std::string> b = body(c.output[1]);
    ASSERT_EQ(b.size(), 3u) << bad;  // Y and Z, then the closing cards
    // 13 characters are the name, the 7 of the statement text and "0,1,1".
    EXPECT_EQ(b[0].substr(0, 13), "A" + texts.statement[1] + "0,1,1") << bad;
  }
}

TEST_F(MetrologResults, EmptyFileGivesTheHeaderAndTheTwoClosingCards) {
  const MetrologConversion c = convert("");
  for (int o = 0; o < 2; ++o) {
    EXPECT_EQ(body(c.output[o]), (std::vector<std::string>{texts.closing[o][0] + "00001220", texts.closing[o][1] + "00001230"}));
    // Compares everything after the header, so an extra line or a missing CR LF would show up
    // here, which body alone might hide.
    EXPECT_EQ(c.output[o].substr(vdafs_point_header().size()), texts.after_header[o] + "\r\n" + texts.closing[o][0] +
                                                                     "00001220\r\n" + texts.closing[o][1] + "00001230\r\n");
  }
  EXPECT_TRUE(c.points.empty());
}

TEST_F(MetrologResults, TheStoreFilterAndTheCompleteElementsDecideWhatIsStored) {
  // Builds X, Y and Z lines for one element, with a DN line before them on request; tail is
  // appended to that DN line.
  auto element = [](const std::string& name, bool with_dn, const std::string& tail = "") {
    std::string out = with_dn ? "P;" + name + ";DN;0.5;0;0;" + tail + "\n" : "";
    for (const char* a : {"X", "Y", "Z"}) out += "P;" + name + ";" + a + ";1;1;0;\n";
    return out;
  };
  const std::string file = element("brd-7", true) + element("P1", true) + element("P2", true, ";En Borde") + element("BRD-9", false);
  std::vector<std::string> stored;
  for (const auto& p : convert(file, 1).points) stored.push_back(p.name);
  // brd-7 qualifies by its name, in lower case too, and P2 by "En Borde". BRD-9 has all three axes
  // but no DN line, so neither filter stores it.
  EXPECT_EQ(stored, (std::vector<std::string>{"brd-7", "P2"}));
  stored.clear();
  for (const auto& p : convert(file, 0).points) stored.push_back(p.name);
  EXPECT_EQ(stored, (std::vector<std::string>{"brd-7", "P1", "P2"}));
}

TEST_F(MetrologResults, TheExportedPointListReadsBackAsTheSamePoints) {
  // point takes the measured x, y, z, then the nominal ones, then the deviation. Names are given
  // by position, BRD-1 for the first point.
  MetrologExport list;
  list.point(12.3456, 2, 3, 12, 2.5, 3.25, -0.5);
  list.point(-4, 5.125, 6, -4, 5, 6, 0.25);
  // The value in the measured and deviation fields; three decimals, rounded.
  EXPECT_NE(list.text().find("\r\nPnt. Sup.;BRD-1;D.N.;-0.5;0.0;-0.5;;;;En Borde"), std::string::npos);
  // 12.3456 is rounded to 12.346, the whole number 12 gets a decimal as 12.0, and the deviation of
  // the axis is 0.346.
  EXPECT_NE(list.text().find("\r\nPnt. Sup.;BRD-1;X;12.346;12.0;0.346;;;;\r\n"), std::string::npos);
  const MetrologConversion c = convert(list.text());
  EXPECT_EQ(c.bad_line, 0);
  ASSERT_EQ(c.points.size(), 2u);
  // The first X is expected as 12.346, not 12.3456: the list keeps three decimals, and the other
  // values need no more than that.
  const double expected[2][7] = {{12.346, 2, 3, 12, 2.5, 3.25, -0.5}, {-4, 5.125, 6, -4, 5, 6, 0.25}};
  for (size_t p = 0; p < 2; ++p) {
    EXPECT_EQ(c.points[p].name, "BRD-" + std::to_string(p + 1));
    for (int a = 0; a < 3; ++a) {
      EXPECT_DOUBLE_EQ(c.points[p].measured[a], expected[p][a]);
      EXPECT_DOUBLE_EQ(c.points[p].nominal[a], expected[p][3 + a]);
    }
    EXPECT_DOUBLE_EQ(c.points[p].deviation, expected[p][6]);
  }
  const std::string first = "BRD-1" + texts.statement[0] + "12.0,2.5,3.25";
  // The blank compared after 3.25 proves that the number ends there.
  EXPECT_EQ(body(c.output[0])[0].substr(0, first.size() + 1), first + " ");
}

TEST_F(MetrologResults, MalformedLinesAreToldOnceWithTheFirstLine) {
  const MetrologConversion c = convert("h\nP;A;X;1;1;0;\nP;A;Y;1\nP;A;DN;0.5\nP;B;Y;2;\n");
  EXPECT_EQ(c.bad_line, 3);
  // One statement for the X of A and the two closing cards; B gets none.
  EXPECT_EQ(body(c.output[0]).size(), 3u);
}

TEST_F(MetrologResults, FileMenuItemWritesBothFilesAndStoresThePoints) {
  frame::state().app_mode = 2;
  geometry::model().point_state_table.assign(11, {});
  const std::string in = "c:\\K_T_R\\temp\\run.txt";
  put(in, "Tipo;Nombre;\r\nPnt. Sup.;BRD-1;D.N.;0.5;0.0;0.5;;;;\r\nPnt. Sup.;BRD-1;X;1;1.5;0;\r\n"
          "Pnt. Sup.;BRD-1;Y;2;2.5;0;\r\nPnt. Sup.;BRD-1;Z;3;3.5;0;\r\n");
  const std::string nominal = "c:\\K_T_R\\temp\\run_nom.vda", measured = "c:\\K_T_R\\temp\\run_med.vda";
  put(measured, "old");
  // The answers are used in this order: the result file, the nominal file, the measured file. Only
  // the measured file exists already, so a single confirmation is queued.
  drive.boxes().queue(rt::Bytes(in));
  drive.boxes().queue(rt::Bytes(nominal));
  drive.boxes().queue(rt::Bytes(measured));
  drive.boxes().queue(platform::kYes);  // replace the existing measured file
  metrolog_a_ascii();
  EXPECT_EQ(templates::report_state().current_report_path, in);
  ASSERT_TRUE(drive.exists(nominal));
  // 23 is the length of the content: 5 for the name, 7 for the statement text and 11 for the
  // numbers.
  EXPECT_EQ(file_lines(nominal).at(22).substr(0, 72), "BRD-1" + texts.statement[0] + "1.5,2.5,3.5" + std::string(72 - 23, ' '));
  EXPECT_EQ(file_lines(measured).at(22).substr(0, 17), "BRD-1" + texts.statement[1] + "1,2,3");
  // The proposed names: the result file's stem with texts 3688 and 3696.
  const auto& r = drive.boxes().records();
  EXPECT_EQ(r.at(2).file.file_name, "c:\\K_T_R\\temp\\run" + frame::text(3688));
  EXPECT_EQ(r.at(3).file.file_name, "c:\\K_T_R\\temp\\run" + frame::text(3696));
  EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 1);
  // Channel 92 is closed first so that it can be opened again with the record length used for
  // reading.
  rt::files().close(92);
  rt::files().open_random(92, geometry::kStoredPointsPath, geometry::kPointParamRecord);
  const auto rec = geometry::point_param_layout.decode(rt::files().get(92, 1));
  rt::files().close(92);
  // The record keeps the measured point in its coordinates, the nominal one in first_vector and
  // the deviation in label_value.
  EXPECT_FLOAT_EQ(rec.point_z, 3.0f);
  EXPECT_FLOAT_EQ(rec.first_vector[0], 1.5f);
  EXPECT_FLOAT_EQ(rec.label_value, 0.5f);
  EXPECT_EQ(frame::command_state().current_command, 0);
}

// A DMIS output file through the same menu item: a point line in each
// file for every measured point, the closing lines, and both files read
// back as points by the VDA-FS reader, a 60-character name included.
TEST_F(MetrologResults, ADmisPointFileGivesItsPointAndClosingLinesAndReadsBack) {
  const std::string in = "c:\\K_T_R\\temp\\run.dmo";
  const std::string label = "EDGE_" + std::string(55, 'L');
  put(in, frame::text(3703) + " OUTPUT\r\n"
          "F(P1)=FEAT/POINT,CART,10,20,30,0,0,1\r\n"
          "FA(P1)=FEAT/POINT,CART,10.02,20,30,0,0,1\r\n"
          "F(" + label + ")=FEAT/POINT,CART,-1234.56789,98765.43210,-0.00001234,0,0,1\r\n"
          "FA(" + label + ")=FEAT/POINT,CART,-1234.56788,98765.43211,-0.00001233,0,0,1\r\n"
          "FA(BAD)=FEAT/POINT,CART,1e999,0,0,0,0,1\r\n");
  const std::string nominal = "c:\\K_T_R\\temp\\run_nom.vda", measured = "c:\\K_T_R\\temp\\run_med.vda";
  drive.boxes().queue(rt::Bytes(in));
  drive.boxes().queue(rt::Bytes(nominal));
  drive.boxes().queue(rt::Bytes(measured));
  metrolog_a_ascii();
  // The digits are expected exactly as in the input, so -0.00001234 must not turn into an exponent
  // or be rounded. Here a semicolon closes the statement.
  const std::string numbers[2][3] = {{"10,20,30;", "-1234.56789,98765.43210,-0.00001234;"},
                                     {"10.02,20,30;", "-1234.56788,98765.43211,-0.00001233;"}};
  const std::string tags[2] = {frame::text(741), frame::text(743)};
  const std::string closing[2][2] = {{frame::text(744, 745), frame::text(4955, 4956)},
                                     {frame::text(746, 747), frame::text(4957, 4958)}};
  // o follows the path through the loop: 0 is nominal, 1 measured, as in the three tables above.
  int o = 0;
  for (const std::string& path : {nominal, measured}) {
    SCOPED_TRACE(path);
    const std::vector<std::string> lines = file_lines(path);
    // Five lines after the header part: one card for P1, two for the long name and two closing
    // lines.
    ASSERT_EQ(lines.size(), 22u + 5u);
    EXPECT_EQ(lines[22], card("P1" + tags[o] + numbers[o][0], "00001220"));
    // The long name leaves no room for x on the head's card.
    EXPECT_EQ(lines[23], card(label + tags[o], "00001230"));
    EXPECT_EQ(lines[24], card(numbers[o][1], "00001240"));
    // The closing lines are their texts as given.
    EXPECT_EQ(lines[25], closing[o][0] + "00001250");
    EXPECT_EQ(lines[26], closing[o][1] + "00001260");
    for (size_t k = 22; k < 25; ++k) EXPECT_EQ(lines[k].size(), 80u) << lines[k];
    // Read back by the VDA-FS reader: the two points, names and all.
    QProcess tool;
    // The reader is a separate program that knows nothing of the test drive, so it gets the host
    // path.
    tool.start(GEO_DUMP, {"--vda", QString::fromStdString(drive.host(path).string())});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_EQ(out.count(QStringLiteral("\"kind\":\"point\"")), 2) << out.toStdString();
    EXPECT_TRUE(out.contains(QString::fromStdString("\"name\":\"" + label + "\""))) << out.toStdString();
    ++o;
  }
  // The statement with a number no file can hold is named by its line.
  EXPECT_EQ(messages().back(), frame::text(6909) + "run.dmo" + frame::text(6910) + "6");
}

// The two point files of a DMIS output written over earlier ones, the
// second on a full disk or in a folder that refuses writing: that one
// stays byte for byte with nothing beside it, and its failure is told once.
TEST_F(MetrologResults, ADmisPointFileThatCannotBeWrittenKeepsTheEarlierOne) {
  const std::string in = "c:\\K_T_R\\temp\\run.dmo";
  put(in, frame::text(3703) + " OUTPUT\r\nF(P1)=FEAT/POINT,CART,10,20,30,0,0,1\r\n"
          "FA(P1)=FEAT/POINT,CART,10.02,20,30,0,0,1\r\n");
  const std::string nominal = "c:\\K_T_R\\temp\\run_nom.vda", measured = "c:\\K_T_R\\temp\\run_med.vda";
  // Each system error must lead to its own cause in the message.
  for (const auto& [err, cause] : {std::pair(ENOSPC, rt::kDiskFull), std::pair(EROFS, rt::kPermissionDenied)}) {
    SCOPED_TRACE(err);
    // Both files are written anew for each error, because the pass before has replaced the nominal
    // one.
    put(nominal, "earlier nominal");
    put(measured, "earlier measured");
    const auto shown = testing_support::messages_of_refused_write(
        drive.boxes(), {rt::Bytes(in), rt::Bytes(nominal), platform::kYes, rt::Bytes(measured), platform::kYes},
        drive.host(measured), err, [] { metrolog_a_ascii(); });
    EXPECT_EQ(drive.read(measured), "earlier measured");
    EXPECT_FALSE(testing_support::anything_beside(drive.host(measured)));
    // The nominal file is replaced as usual; only the refused one keeps its earlier content.
    EXPECT_EQ(file_lines(nominal).at(22).substr(0, 2), "P1");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), frame::write_failure_text(measured, cause));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), frame::write_failure_text(measured, cause)), 1);
    // The refused write is told in a message box and must not end up as an error report as well.
    EXPECT_TRUE(error_reports().empty());
  }
}

TEST_F(MetrologResults, CancellingADialogWritesAndStoresNothing) {
  const std::string in = "c:\\K_T_R\\temp\\run.txt";
  put(in, "h\r\nP;BRD-1;DN;0.5;0;0;\r\nP;BRD-1;X;1;1;0;\r\nP;BRD-1;Y;1;1;0;\r\nP;BRD-1;Z;1;1;0;\r\n");
  // Cancelled in the open dialog, the first save dialog, the second.
  for (int answered = 0; answered < 3; ++answered) {
    // Each pass answers one dialog more before the cancel. In the last one a.vda has already been
    // accepted as the nominal file and still must not exist, so writing may begin only after both
    // names are known.
    if (answered >= 1) drive.boxes().queue(rt::Bytes(in));
    if (answered >= 2) drive.boxes().queue(rt::Bytes("c:\\K_T_R\\temp\\a.vda"));
    drive.boxes().queue(rt::Bytes());  // cancel the next dialog
    metrolog_a_ascii();
    EXPECT_FALSE(drive.exists("c:\\K_T_R\\temp\\a.vda"));
    EXPECT_EQ(frame::state().int_settings[frame::kStoredPointCount], 0);
  }
}

}  // namespace

namespace {

class MetrologGeoDump : public MeasurementTest {};

TEST_F(MetrologGeoDump, TheConversionWritesBothFilesAndPrintsTheStoredPoints) {
  // The tool runs as its own process, so its files lie in a real temporary folder and not on the
  // test drive.
  QTemporaryDir dir;
  const std::string in = (dir.path() + "/run.txt").toStdString(), out1 = (dir.path() + "/n.vda").toStdString(),
                    out2 = (dir.path() + "/m.vda").toStdString();
  measurement::MetrologExport list;
  list.point(1, 2, 3, 1.5, 2.5, 3.5, 0.25);
  list.point(4, 5, 6, 4, 5, 6, -0.125);
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // tool starts.
  std::ofstream(in, std::ios::binary) << list.text();
  // An existing output is replaced without a question.
  std::ofstream(out2, std::ios::binary) << "old";
  QProcess tool;
  // The two outputs come first, nominal and then measured, and the input last.
  tool.start(GEO_DUMP, {"--metrolog", QString::fromStdString(out1), QString::fromStdString(out2), QString::fromStdString(in)});
  ASSERT_TRUE(tool.waitForFinished(30000));
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  // One line is printed for each stored point; empty parts are skipped so that the final line end
  // does not count as a third.
  const QStringList points = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(points.size(), 2);
  EXPECT_TRUE(points[0].contains("[1,2,3]")) << points[0].toStdString();
  for (const std::string& path : {out1, out2}) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream all;
    all << f.rdbuf();
    // Looking for the second point shows that the conversion went past the first element in both
    // files.
    EXPECT_NE(all.str().find("BRD-2=POINT/"), std::string::npos) << path;
  }
}

}  // namespace
