#include "video/sequence_list.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <fstream>

#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "platform/drive.h"
#include "video/combined.h"
#include "video/ostiva.h"
#include "video/state.h"

namespace video {

using frame::text;

namespace {

QString q(const Bytes& b) { return rt::to_qstring(b); }
Bytes cell(QTableWidget* g, int r, int c) {
  const QTableWidgetItem* it = g->item(r, c);
  return it ? rt::from_qstring(it->text()) : Bytes();
}
void put(QTableWidget* g, int r, int c, const Bytes& t) {
  if (r >= g->rowCount()) g->setRowCount(r + 1);
  g->setItem(r, c, new QTableWidgetItem(q(t)));
}

// Record n of a language's message table, cut at its first "#".
Bytes table_text(int language, int n) {
  std::ifstream in(platform::map_path(frame::message_table_path(language)), std::ios::binary);
  if (!in) return {};
  in.seekg(static_cast<std::streamoff>(n - 1) * frame::kMessageRecord);
  std::string record(frame::kMessageRecord, '\0');
  in.read(record.data(), frame::kMessageRecord);
  record.resize(static_cast<size_t>(in.gcount()));
  const auto hash = record.find('#');
  return hash == std::string::npos ? rt::rtrim(record) : record.substr(0, hash);
}

}  // namespace

// texts: 1271 1272 1273
SequenceListWords sequence_list_words(int language) {
  return {rt::trim(table_text(language, 1271)), rt::trim(table_text(language, 1272)),
          rt::trim(table_text(language, 1273))};
}

std::map<int, std::vector<SequenceItem>>& saved_lists() {
  static std::map<int, std::vector<SequenceItem>> lists;
  return lists;
}

int& sequence_list_current_row() {
  static int row = 0;
  return row;
}

std::vector<SequenceRow> sequence_list_rows() {
  QTableWidget* g = forms::misco().flex1;
  int last = 0;
  for (int r = 1; r < g->rowCount(); ++r)
    for (int c = 1; c <= 4; ++c)
      if (!cell(g, r, c).empty()) last = r;
  std::vector<SequenceRow> rows;
  const Bytes marker = rt::trim(text(1273));
  for (int r = 1; r <= last; ++r) {
    SequenceRow row;
    row.item = {cell(g, r, 1), cell(g, r, 2), cell(g, r, 3), cell(g, r, 4)};
    if (!marker.empty() && row.item.start.find(marker) != Bytes::npos) {
      const int number = static_cast<int>(rt::read_number(row.item.start.size() > 5 ? row.item.start.substr(5) : ""));
      const auto found = saved_lists().find(number);
      if (found != saved_lists().end()) row.list = found->second;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

void fill_grid(const std::vector<SequenceRow>& rows) {
  QTableWidget* g = forms::misco().flex1;
  for (int r = 1; r < g->rowCount(); ++r)
    for (int c = 0; c < g->columnCount(); ++c) delete g->takeItem(r, c);
  g->setRowCount(std::max(8, static_cast<int>(rows.size()) + 1));
  saved_lists().clear();
  const Bytes marker = rt::trim(text(1273));
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& it = rows[i].item;
    const int r = static_cast<int>(i) + 1;
    put(g, r, 1, it.start);
    put(g, r, 2, it.end);
    put(g, r, 3, it.film);
    put(g, r, 4, it.name);
    if (!marker.empty() && it.start.find(marker) != Bytes::npos) {
      const int number = static_cast<int>(rt::read_number(it.start.size() > 5 ? it.start.substr(5) : ""));
      saved_lists()[number] = rows[i].list;
    }
  }
}

int last_used_row(QTableWidget* g) {
  int last = 0;
  for (int r = 1; r < g->rowCount(); ++r)
    if (!cell(g, r, 1).empty() || !cell(g, r, 2).empty()) last = r;
  return last;
}

void put_sequence(QTableWidget* g, int r, int name_text) {
  const State& s = state();
  put(g, r, 1, number_text(s.sequence_start));
  put(g, r, 2, number_text(s.sequence_end));
  put(g, r, 3, s.film_file_name);
  put(g, r, 4, text(name_text));
}

}  // namespace

// texts: 4832 4833 4834 4835 4836 4837 4838 4839 4840 4841 4842 4843
void sequence_list_setup() {
  forms::miscoForm& m = forms::misco();
  QTableWidget* g = m.flex1;
  g->setRowCount(std::max(8, g->rowCount() > 8 ? 8 : g->rowCount()));
  g->setRowCount(8);
  g->setColumnCount(5);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  for (int c = 1; c <= 4; ++c) put(g, 0, c, text(4831 + c));
  g->setColumnWidth(3, 2000 / platform::kTwipsPerPixel);
  g->setColumnWidth(4, 5000 / platform::kTwipsPerPixel);
  g->setSelectionMode(QAbstractItemView::NoSelection);
  for (int i = 0; i <= 6; ++i) {
    QPushButton*& b = m.Command1[i];
    if (!b) b = new QPushButton(&m);
    if (!b->property("sequence_list").toBool()) {
      b->setProperty("sequence_list", true);
      b->disconnect();
      QObject::connect(b, &QPushButton::clicked, b, [i] { sequence_list_click(i); });
      QObject::connect(g, &QTableWidget::cellClicked, b, [](int r, int) { sequence_list_current_row() = r; },
                       Qt::UniqueConnection);
    }
    b->setText(q(text(4836 + i)));
    b->setGeometry(10 + i * 95, 0, 90, 24);
    b->show();
  }
  g->setGeometry(0, 30, 10000 / platform::kTwipsPerPixel, 10000 / platform::kTwipsPerPixel - 40);
  m.setWindowTitle(q(text(4843)));
  if (!m.isMinimized() && !m.isMaximized()) m.resize(10000 / platform::kTwipsPerPixel, 10000 / platform::kTwipsPerPixel);
  m.show();
}

// texts: 1249 1250 1251 1254 1255 1256 1262 1265 1266 1269 1270 4878
void sequence_list_click(int index) {
  QTableWidget* g = forms::misco().flex1;
  int& current = sequence_list_current_row();
  State& s = state();
  switch (index) {
    case 0: {
      int r = current == 0 ? 1 : current;
      const int last = last_used_row(g);
      while (r <= last && !(cell(g, r, 1).empty() && cell(g, r, 2).empty())) ++r;
      if (r > last) r = last + 1;
      put_sequence(g, r, 1249);
      current = r + 1;
      return;
    }
    case 1: {
      if (current == 0) {
        frame::show_message(text(1250));
        return;
      }
      g->insertRow(current);
      put_sequence(g, current, 1251);
      return;
    }
    case 2: {
      platform::FileDialog d;
      d.filter = text(1254, 1255);
      d.cancel_error = false;
      const Bytes chosen = platform::dialogs().file(d);
      if (chosen.empty()) return;
      std::ifstream in(platform::map_path(chosen), std::ios::binary);
      if (!in) {
        frame::show_message(text(1256) + "\r" + chosen);
        return;
      }
      const std::string content((std::istreambuf_iterator<char>(in)), {});
      const SequenceListRead read = read_sequence_list(content, {sequence_list_words(1), sequence_list_words(2)});
      if (read.error_text != 0) {
        // The grid stays as it was.
        frame::show_message(text(read.error_text) + "\r" + chosen + " (" + std::to_string(read.error_line) + ")");
        return;
      }
      fill_grid(read.rows);
      current = 0;
      return;
    }
    case 3: {
      if (current <= 0) return;
      const Bytes first = cell(g, current, 1);
      const Bytes marker = rt::trim(text(1262));
      frame::State& fs = frame::state();
      if (!marker.empty() && first.find(marker) != Bytes::npos) {
        const int number = static_cast<int>(rt::read_number(first.size() > 5 ? first.substr(5) : ""));
        const auto& items = saved_lists()[number];
        int count = static_cast<int>(rt::read_number(cell(g, current, 2)));
        count = std::min<int>(count, static_cast<int>(items.size()));
        if (count > kSequenceTableSize) {
          // The table holds 100 sequences: the first 100 play.
          frame::show_message(text(4878));
          count = kSequenceTableSize;
        }
        if (count < 1) return;
        fs.sequence_count = count;
        for (int k = 1; k <= count; ++k)
          s.sequence_table[k] = {rt::round_half_even(rt::read_number(items[k - 1].start)),
                                 rt::round_half_even(rt::read_number(items[k - 1].end))};
        s.sequence_start = s.sequence_table[1].start;
        s.sequence_end = s.sequence_table[1].end;
      } else {
        fs.sequence_count = 1;
        s.sequence_start = rt::read_number(first);
        s.sequence_end = rt::read_number(cell(g, current, 2));
      }
      OstivaForm& o = Ostiva();
      o.inicial->setText(q(number_text(s.sequence_start)));
      o.ultimo->setText(q(number_text(s.sequence_end)));
      s.seek_pending = 1;
      o.inicial->setFocus();
      o.inicial_GotFocus();
      return;
    }
    case 4: {
      if (current == 0 || current >= g->rowCount()) return;
      g->removeRow(current);
      return;
    }
    case 5: {
      for (;;) {
        platform::FileDialog d;
        d.save = true;
        d.title = text(1265);
        d.filter = text(1266);
        d.cancel_error = false;
        const Bytes chosen = platform::dialogs().file(d);
        if (chosen.empty()) return;
        const auto host = platform::map_path(chosen);
        if (std::filesystem::exists(host) &&
            platform::msgbox(text(1269), platform::kYesNo + platform::kQuestion, text(1270) + chosen) != platform::kYes)
          continue;
        const int language = frame::state().language == 1 ? 1 : 2;
        const std::string content = write_sequence_list(sequence_list_rows(), sequence_list_words(language));
        const std::string temporary = host.string() + ".part";
        {
          std::ofstream out(temporary, std::ios::binary);
          out << content;
        }
        std::error_code ec;
        std::filesystem::rename(temporary, host, ec);
        if (ec) frame::show_message(text(1267, 1268) + "\r" + chosen);
        return;
      }
    }
    case 6:
      open_combined_window();
      return;
    default:
      return;
  }
}

}  // namespace video
