// The report reader beside readers that share nothing with it: the office
// converting the RTF report to text, and unrtf. Each grid row's values stand
// on one line of their text, rows in the same order, and the names agree
// once accents are folded as the reader's escape table folds them. Skipped
// where a peer is not installed.

#include <gtest/gtest.h>

#include <cctype>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/peers.h"

namespace {

struct Row {
  std::vector<std::string> cells;
};

std::string run(const QString& program, const QStringList& args, int timeout_ms = 180000) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(timeout_ms)) return {};
  return p.readAllStandardOutput().toStdString();
}

// The strings of a JSON array of texts, enough for report-dump's lines.
std::vector<std::string> json_texts(const std::string& line, const std::string& key) {
  std::vector<std::string> out;
  size_t at = line.find("\"" + key + "\":[");
  if (at == std::string::npos) return out;
  at += key.size() + 4;
  while (at < line.size() && line[at] != ']') {
    if (line[at] != '"') {
      ++at;
      continue;
    }
    std::string s;
    for (++at; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] == '\\') ++at;
      s += line[at];
    }
    out.push_back(s);
    ++at;
  }
  return out;
}

std::vector<Row> peer_dump(const std::string& report, const QStringList& extra = {}) {
  QStringList args{"read"};
  args << extra << QString::fromStdString(report);
  std::istringstream in(run(REPORT_DUMP, args));
  std::vector<Row> rows;
  for (std::string line; std::getline(in, line);)
    if (line.find("\"kind\":\"row\"") != std::string::npos) rows.push_back({json_texts(line, "cells")});
  return rows;
}

// Accented letters (UTF-8) to the plain letters of the escape table.
std::string fold(std::string s) {
  static const std::pair<const char*, const char*> table[] = {{"Í", "I"}, {"Ó", "O"}, {"Á", "A"}, {"É", "E"},
                                                              {"Ú", "U"}, {"á", "a"}, {"é", "e"}, {"í", "i"},
                                                              {"ó", "o"}, {"ú", "u"}};
  for (const auto& [from, to] : table)
    for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::string(from).size(), to);
  return s;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Every data row's values on one line of `text`, in order; its name among
// the words of a line above that line.
void expect_rows_in(const std::vector<Row>& rows, const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(fold(text));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  size_t next = 0;
  for (size_t r = 1; r < rows.size(); ++r) {
    const auto& cells = rows[r].cells;
    bool found = false;
    for (size_t i = next; i < lines.size() && !found; ++i) {
      const auto w = words(lines[i]);
      bool all = true;
      for (size_t c = 2; c < cells.size(); ++c)
        if (!cells[c].empty() && std::find(w.begin(), w.end(), cells[c]) == w.end()) all = false;
      if (!all) continue;
      found = true;
      next = i + 1;
      bool named = false;
      for (size_t j = 0; j < i && !named; ++j) named = lines[j].find(cells[1]) != std::string::npos;
      EXPECT_TRUE(named) << "row " << r << " name " << cells[1];
    }
    EXPECT_TRUE(found) << "row " << r << " not in the peer's text in order";
  }
}

class Peers : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(Peers, OfficeAndUnrtfSeeTheSameRows) {
  const std::string fixture = (std::filesystem::path(TEMPLATES_FIXTURES) / GetParam().first).string();
  const std::vector<Row> rows = peer_dump(fixture, {"--language", GetParam().second});
  ASSERT_GT(rows.size(), 10u);
  bool compared = false;
  if (!QStandardPaths::findExecutable("soffice").isEmpty()) {
    QTemporaryDir dir;
    run("soffice", {"-env:UserInstallation=file://" + dir.path() + "/profile", "--headless", "--convert-to",
                    "txt:Text", "--outdir", dir.path(), QString::fromStdString(fixture)});
    const auto txt = std::filesystem::path(dir.path().toStdString()) /
                     std::filesystem::path(fixture).filename().replace_extension(".txt");
    std::ifstream f(txt, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!text.empty()) {
      expect_rows_in(rows, text);
      compared = true;
    }
  }
  if (!QStandardPaths::findExecutable("unrtf").isEmpty()) {
    // unrtf writes the report's own code page (Latin-1), not UTF-8.
    const std::string latin1 = run("unrtf", {"--text", QString::fromStdString(fixture)});
    expect_rows_in(rows, QString::fromLatin1(latin1.data(), qsizetype(latin1.size())).toUtf8().toStdString());
    compared = true;
  }
  KTR_NEED_PEER(compared, "the office and unrtf (libreoffice-calc-nogui, unrtf)");
}

INSTANTIATE_TEST_SUITE_P(Reports, Peers,
                         ::testing::Values(std::pair{"report_en.rtf", "2"}, std::pair{"report_es_lf.rtf", "1"}),
                         [](const auto& info) {
                           std::string name = info.param.first;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
