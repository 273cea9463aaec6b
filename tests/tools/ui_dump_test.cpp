// ui-dump run as a child: the face it prints for an application is the one
// the applications' descriptions give, in either language.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Returns the child's standard output split at newlines. The exit status is not looked at: a run
// that prints nothing and a failed popen both give an empty list, which is why callers assert that
// the list is not empty before reading it. The shell splits args at spaces, so one string carries
// several options.
std::vector<std::string> ui_dump(const std::string& args) {
  std::vector<std::string> lines;
  FILE* p = popen(("QT_QPA_PLATFORM=offscreen " + std::string(UI_DUMP) + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return lines;
  std::string line;
  // c is an int so that EOF stays distinct from every byte value; a char could confuse it with
  // byte 255.
  for (int c; (c = std::fgetc(p)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(char(c));
    }
  }
  pclose(p);
  return lines;
}

bool has(const std::string& line, const std::string& piece) { return line.find(piece) != std::string::npos; }

// Names of the visible menus in the order the dump prints them, so the comparisons in the tests
// check order as well as presence.
std::vector<std::string> shown_menus(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    if (!has(l, R"({"kind":"menu")") || !has(l, R"("visible":true)")) continue;
    // The 8 is the length of the searched piece, "name":" with its quotes, so at lands on the
    // first letter of the name.
    const size_t at = l.find(R"("name":")") + 8;
    out.push_back(l.substr(at, l.find('"', at) - at));
  }
  return out;
}

// The tab belongs to the searched prefix, so 33 does not pick up record 331, and rfind from
// position 0 looks at the start of the line only. Gives an empty string when the record or the
// file is not there.
std::string help_record(int n) {
  std::ifstream in(std::filesystem::path(TEXTS_DIR) / "textinfo.es.tsv");
  for (std::string l; std::getline(in, l);)
    if (l.rfind(std::to_string(n) + "\t", 0) == 0) return l.substr(l.find('\t') + 1);
  return {};
}

TEST(UiDump, CurveCorrectionShowsItsMenusPanelSizesAndHelpLine) {
  const auto lines = ui_dump("--mode 17 --then hover:anadirpuntos");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(shown_menus(lines),
            (std::vector<std::string>{"mnuficheros", "mnuVer", "crearpuntos", "anadirpuntos", "curvacorregida",
                                      "lineacero", "graficos", "verificar_", "opciones", "parametros_",
                                      "cofigu_racion", "mnuHelp"}));
  // Counts the lines that were really examined. The checks sit behind ifs, so without the final
  // count of 3 a dump lacking the form, the global or the help line would pass.
  int checked = 0;
  for (const std::string& l : lines) {
    if (has(l, R"({"kind":"form","name":"misco")")) {
      EXPECT_TRUE(has(l, R"("width_tw":3060)")) << l;
      EXPECT_TRUE(has(l, R"("height_tw":4575)")) << l;
      EXPECT_TRUE(has(l, R"("visible":false)")) << l;
      ++checked;
    }
    if (has(l, R"({"kind":"global","name":"point_pick_mode")")) {
      EXPECT_TRUE(has(l, R"("value":1)")) << l;
      ++checked;
    }
    if (has(l, R"({"kind":"help_line")")) {
      // The fourth menu's title: record 33.
      std::string expected = R"({"kind":"help_line","text":")";
      // The record goes in just as the file has it, with no JSON escaping, and the whole line is
      // then compared, so nothing may follow the text but the closing quote and brace.
      expected += help_record(33);
      expected += R"("})";
      EXPECT_EQ(l, expected);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 3);
}

TEST(UiDump, TheTemplatesApplicationInEnglishShowsItsOwnMenusAndNoBox) {
  const auto lines = ui_dump("--mode 145 --language 2");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(shown_menus(lines), (std::vector<std::string>{"plantillas", "opciones", "filtros_de_entrada",
                                                          "ficheros_filtros", "opciones_trevo", "mnuHelp"}));
  for (const std::string& l : lines) {
    EXPECT_FALSE(has(l, R"({"kind":"box")")) << l;
    // No count is needed for this menu: the list compared above already requires plantillas to be
    // present.
    if (has(l, R"({"kind":"menu","name":"plantillas")")) {
      EXPECT_TRUE(has(l, R"("caption":"Templates")")) << l;
    }
    if (has(l, R"({"kind":"global","name":"element_filter_on")")) {
      EXPECT_TRUE(has(l, R"("value":0)")) << l;
    }
  }
}

// Same lookup as help_record, but in the message file of the given language. The text is not
// trimmed, unlike the entries of message_table.
std::string message_text(int n, const char* language = "es") {
  std::ifstream in(std::filesystem::path(TEXTS_DIR) / ("text_gen." + std::string(language) + ".tsv"));
  for (std::string l; std::getline(in, l);)
    if (l.rfind(std::to_string(n) + "\t", 0) == 0) return l.substr(l.find('\t') + 1);
  return {};
}

// First line beginning with start, or an empty string. A check for a non-empty piece in that
// result then fails, so a line that is absent from the dump cannot pass unnoticed.
std::string line_of(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& l : lines)
    if (l.rfind(start, 0) == 0) return l;
  return {};
}

// A creation-page button dragged onto the bar stays there after a restart,
// and the clear item of its popup empties it.
TEST(UiDump, ABarButtonTakesADraggedPanelButtonKeepsItAndIsCleared) {
  // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters in
  // place.
  char dir[] = "/tmp/ui-dump-drag-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  // All three runs get the same directory. They are separate processes, so it is what carries the
  // button from one run to the next.
  const std::string drive = std::string("--drive ") + dir + " --mode 2";
  // The comma after the 5 closes the number, so index 50 would not match.
  const std::string bar5 = R"({"kind":"button","form":"Vorlan","name":"dos","index":5,)";
  const auto dragged = ui_dump(drive + " --then click:uno:2 --then drag:1:5");
  ASSERT_FALSE(dragged.empty());
  EXPECT_TRUE(has(line_of(dragged, bar5), R"("no_drop":false,"caption":")" + message_text(4373) + "\""))
      << line_of(dragged, bar5);
  EXPECT_TRUE(has(line_of(dragged, R"({"kind":"global","name":"filter_messages_on")"), R"("value":0)"));
  const auto restarted = ui_dump(drive);
  // Compares the complete line, so every printed property of the button must survive the restart.
  // The check on the dragged caption above rules out two empty strings being equal.
  EXPECT_EQ(line_of(restarted, bar5), line_of(dragged, bar5));
  const auto cleared = ui_dump(drive + " --then clear:5");
  EXPECT_TRUE(has(line_of(cleared, bar5), R"("no_drop":true,"caption":"")")) << line_of(cleared, bar5);
  EXPECT_TRUE(has(line_of(cleared, R"({"kind":"box")"), message_text(4554))) << line_of(cleared, R"({"kind":"box")");
  std::filesystem::remove_all(dir);
}

TEST(UiDump, TheVideoApplicationDumpsItsFormsInEnglish) {
  const auto lines = ui_dump("--mode 19 --language 2");
  ASSERT_FALSE(lines.empty());
  // The piece has no closing quote, so the form's caption need only begin with message 4931; the
  // next check closes the quote and wants 5011 exactly.
  EXPECT_TRUE(has(line_of(lines, R"({"kind":"form","name":"Ostiva")"), R"("caption":")" + message_text(4931, "en")));
  EXPECT_TRUE(has(line_of(lines, R"({"kind":"control","form":"Ostiva","name":"cmdopen")"),
                  R"("caption":")" + message_text(5011, "en") + "\""));
  EXPECT_TRUE(has(line_of(lines, R"({"kind":"form","name":"Combinadas")"), message_text(4932, "en")));
  // Each matching line adds 1. The piece names no index, so buttons sharing the name Command1 are
  // counted together, and exactly two must read Reset.
  int resets = 0;
  for (const std::string& l : lines)
    resets += has(l, R"({"kind":"control","form":"cienfotos","name":"Command1")") && has(l, R"("caption":"Reset")");
  EXPECT_EQ(resets, 2);
}

// Every named control of every loaded form is printed, popup items and the
// panel's no-drop marks included: the forms covered, by application.
TEST(UiDump, PrintsTheNamedControlsOfEveryForm) {
  struct Case {
    const char* mode;
    // Beginnings of lines, each looked up with line_of; what follows the given part is left open.
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"17",
       {R"({"kind":"control","form":"Corr_Curv","name":"Command4","index":2,)",
        R"({"kind":"control","form":"cogepun","name":"Label12","index":1,)",
        R"({"kind":"control","form":"aproximacion","name":"Label1","index":1,)",
        R"({"kind":"control","form":"frmAbout","name":"cmdOK",)",
        R"({"kind":"control","form":"Puntosurf","name":"Command1","index":0,)",
        R"({"kind":"control","form":"misco","name":"flex1",)",
        R"({"kind":"control","form":"Vorlan","name":"masinfo",)",
        R"({"kind":"control","form":"Vorlan","name":"opciones_frame","index":1,)",
        R"({"kind":"popup","form":"Vorlan","name":"contextual1"})",
        R"({"kind":"item","name":"contextual","index":0,"parent":"contextual1",)",
        R"({"kind":"button","form":"Vorlan","name":"uno","index":1,)"}},
      {"145",
       {R"({"kind":"control","form":"Vorlan","name":"Command1",)",
        R"({"kind":"control","form":"Vorlan","name":"Command2",)",
        R"({"kind":"control","form":"misco","name":"Command1","index":0,)"}},
      {"19",
       {R"({"kind":"control","form":"cienfotos","name":"Label1","index":0,)",
        R"({"kind":"control","form":"cienfotos","name":"Label1","index":2,)"}},
  };
  for (const auto& c : cases) {
    // Adds the mode to each failure message, since the same checks run for every case.
    SCOPED_TRACE(std::string("mode ") + c.mode);
    const auto lines = ui_dump(std::string("--mode ") + c.mode);
    ASSERT_FALSE(lines.empty());
    for (const std::string& want : c.lines) EXPECT_FALSE(line_of(lines, want).empty()) << want;
    for (const std::string& l : lines) {
      // Stops after the name, so it takes in the buttons of every index. Either value of the mark
      // will do; only its presence is required.
      if (has(l, R"({"kind":"button","form":"Vorlan","name":"uno")")) {
        EXPECT_TRUE(has(l, R"("no_drop":)")) << l;
      }
    }
  }
}

// The value of a JSON text field of a dump line, unescaped; nothing when the
// line has no such field.
std::optional<std::string> field(const std::string& line, const std::string& key) {
  // The opening quote of the value is part of the search, so a numeric field such as "index":5
  // counts as absent. An empty text is found and gives an empty string, which differs from
  // nullopt.
  const std::string open = "\"" + key + "\":\"";
  size_t at = line.find(open);
  if (at == std::string::npos) return std::nullopt;
  std::string out;
  for (at += open.size(); at < line.size() && line[at] != '"'; ++at) {
    // A backslash makes the next character part of the value, so an escaped quote does not end it.
    if (line[at] == '\\' && at + 1 < line.size()) {
      ++at;
      if (line[at] == 'u') {
        out.push_back(char(std::stoi(line.substr(at + 1, 4), nullptr, 16)));
        at += 4;
        continue;
      }
    }
    out.push_back(line[at]);
  }
  return out;
}

std::string trimmed(const std::string& s) {
  // Only spaces are removed. A string of nothing but spaces has no first other character, and
  // returns empty before b is used.
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::map<int, std::string> message_table(const char* language) {
  std::map<int, std::string> table;
  std::string path = TEXTS_DIR;
  path.append("/text_gen.").append(language).append(".tsv");
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) {
    // Comment lines, empty lines and lines without a tab are passed over; stoi then reads the
    // number and stops at the tab.
    if (l.empty() || l[0] == '#' || l.find('\t') == std::string::npos) continue;
    table[std::stoi(l)] = trimmed(l.substr(l.find('\t') + 1));
  }
  return table;
}

// The texts of `mine` that the other table holds in other words and that it
// never uses itself: shown in the other language, such a caption is a text
// the caption passes left untranslated.
std::set<std::string> only_in(const std::map<int, std::string>& mine, const std::map<int, std::string>& other) {
  // Holds the other table's texts whatever their number, since a word may be right in both
  // languages under different numbers.
  std::set<std::string> others;
  for (const auto& [n, t] : other) others.insert(t);
  std::set<std::string> out;
  for (const auto& [n, t] : mine) {
    const auto o = other.find(n);
    // Four ways out: fewer than 3 bytes, no counterpart under this number, the same words there,
    // or the words used elsewhere in the other table. If 10 is "Abrir" in mine and "Open" in the
    // other, "Abrir" is kept unless the other table has "Abrir" under some number.
    if (t.size() < 3 || o == other.end() || o->second == t || others.count(t)) continue;
    out.insert(t);
  }
  return out;
}

// Every caption of every application's dump, in each language, is in that
// language wherever the text tables hold it. The words the applications'
// design fixes in Spanish stay Spanish in English too.
TEST(UiDump, EveryCaptionSpeaksTheChosenLanguage) {
  const auto es = message_table("es"), en = message_table("en");
  const std::set<std::string> spanish = only_in(es, en), english = only_in(en, es);
  // Message files that could not be read would leave this set empty, and the English runs would
  // then have nothing to be checked against.
  ASSERT_FALSE(spanish.empty());
  const std::set<std::string> fixed_spanish = {
      "Ver",           "Estado",      "Elementos",   "Para-Enfoque", "Puntos",    "Rectas",       "Círculos",
      "Curvas",        "Superficies", "Ptos-Med",    "Ptos-Guardados", "Trayect-Mec", "Grupos",   "Todos",
      "Ninguno",       "Tipo",        "Fin",         "Punto",        "Cerca",     "Pantalla",     "Elemento",
      "Tipo-Medición", "Espesor",     "Sin asignar", "Borrar último", "Cancelar", "Terminar",     "Superficie",
      "Borde",         "Punzones"};
  struct Run {
    std::string args;
    int language;  // the language the face ends in
  };
  // Ten modes in two languages make 20 runs, and the language switches below add 3.
  std::vector<Run> runs;
  for (const char* mode : {"2", "3", "14", "17", "18", "19", "20", "21", "22", "145"})
    for (const int language : {1, 2})
      runs.push_back({std::string("--mode ") + mode + " --language " + std::to_string(language), language});
  // A switch made while the application runs, and one back.
  runs.push_back({"--mode 18 --language 1 --then language:2", 2});
  runs.push_back({"--mode 18 --language 1 --then language:2 --then language:1", 1});
  runs.push_back({"--mode 22 --language 2 --then language:1", 1});
  for (const Run& run : runs) {
    {
      const int language = run.language;
      SCOPED_TRACE(run.args);
      const auto lines = ui_dump(run.args);
      ASSERT_FALSE(lines.empty());
      // The set of texts that must not appear: Spanish runs (1) are checked against the
      // English-only texts, English runs (2) against the Spanish-only ones.
      const auto& foreign = language == 1 ? english : spanish;
      for (const std::string& l : lines) {
        const auto caption = field(l, "caption");
        if (!caption) continue;
        // Trimmed like the table entries, otherwise a caption padded with spaces would never equal
        // one. A caption of spaces alone becomes empty, which the digit check below has to exclude
        // itself, as an empty string contains no non-digit either.
        const std::string c = trimmed(*caption);
        // A menu of the bar designed with a number of the built-in texts
        // that was never given its words.
        EXPECT_FALSE(has(l, R"({"kind":"menu")") && !c.empty() && c.find_first_not_of("0123456789") == std::string::npos)
            << l;
        // Applies to English runs only, and comes after the digit check so that a menu is not
        // excused from that one.
        if (language == 2 && fixed_spanish.count(c)) continue;
        EXPECT_FALSE(foreign.count(c)) << l;
      }
    }
  }
}

// The first line gives drag one number where it takes two, as in drag:1:5; the second asks for a
// language other than 1 or 2. Refusal shows as no output at all, so the valid options beside the
// wrong one must not produce a partial dump.
TEST(UiDump, AWrongCommandLineIsRefused) {
  EXPECT_TRUE(ui_dump("--mode 17 --then drag:1").empty());
  EXPECT_TRUE(ui_dump("--language 3 --mode 17").empty());
}

}  // namespace
