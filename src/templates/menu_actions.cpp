/*
 * Carries out the options menu's actions on assignments and keeps the list of workbooks to close
 * at exit. The option commands keep a flag and its check mark in step. The sign and delete
 * commands work from the sheet grid to the assignments behind its cells, and set
 * assignments_changed when they alter one. Workbook paths enter the list through
 * anade_file_a_la_lista and leave it when a workbook is closed here; cierra_appworldb compares the
 * open workbooks with what is left.
 */
#include "templates/menu_actions.h"

#include <QAction>
#include <vector>

#include "forms/forms.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "commands/options.h"
#include "forms/flex_grid.h"
#include "frame/texts.h"
#include "platform/dialogs.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "runtime/trap.h"
#include "templates/assignments.h"
#include "templates/report_state.h"
#include "templates/workbook_open.h"

namespace templates {

namespace {
void toggle(int& flag, int item) {
  // The check mark decides, not the old value of the flag: a checked item gives 0 and loses its
  // mark, an unchecked one gives 1. If the two ever differed, one click brings them together.
  QAction* a = forms::Vorlan().verdos.at(item);
  flag = a->isChecked() ? 0 : 1;
  a->setChecked(flag == 1);
}
}  // namespace

void poner_horizontal_Click() { toggle(commands::options().assign_horizontal, 1); }

// The two sign options exclude each other: turning one on turns the other off.
static void sign_option(int& own, int own_item, int& other, int other_item) {
  // Here the flag decides, not the check mark. With own 0 and other 1, a click gives own 1 and
  // other 0; a second click gives 0 and 0, because turning an option off leaves the other one
  // alone.
  auto& v = forms::Vorlan().verdos;
  if (own == 0) {
    v.at(own_item)->setChecked(true);
    own = 1;
    other = 0;
    v.at(other_item)->setChecked(false);
  } else {
    v.at(own_item)->setChecked(false);
    own = 0;
  }
}

void sin_signo_Click() {
  auto& o = commands::options();
  sign_option(o.assign_without_sign, 2, o.assign_inverted_sign, 3);
}

void signo_inverso_Click() {
  auto& o = commands::options();
  sign_option(o.assign_inverted_sign, 3, o.assign_without_sign, 2);
}

void ordena_ficheros_Click() { toggle(frame::state().ordena_ficheros_flag, 9); }
void encadena_celdas_Click() { toggle(frame::state().encadena_celdas_flag, 10); }
void memorizar_orden_pulsacion_Click() { toggle(commands::options().memorize_click_order, 11); }

// The assignments whose sheet cells a press highlighted (colour 2) take the
// sign mode, and their cells show the result as that mode shows it.
static void sign_of_selected(int sign_mode) {
  rt::Trap t("signo_seleccionados ");
  auto& v = forms::Vorlan();
  forms::FlexGrid& sheet = *v.Flex2;
  forms::FlexGrid& results = *v.flex1;
  // The current cells of both grids are noted now and set again after the loop; a negative index
  // means there was none to restore.
  const int sheet_row = sheet.row(), sheet_col = sheet.col();
  const int results_row = results.row(), results_col = results.col();
  constexpr int kSelected = forms::rgb(0, 128, 0);
  for (int k = 1; k <= assignment_count(); ++k) {
    TemplateAssignment& a = assignment(k);
    // An assignment can point past the grid's present size, so the bounds are tested before its
    // cell is asked for a colour.
    if (a.sheet_row >= sheet.rows() || a.sheet_col >= sheet.cols()) continue;
    if (sheet.cell_back_color(a.sheet_row, a.sheet_col) != kSelected) continue;
    t([&] {
      // A result cell outside the results grid counts as an empty result; the assignment still
      // takes the new mode.
      const rt::Bytes result = a.result_row < results.rows() && a.result_col < results.cols()
                                   ? results.text(a.result_row, a.result_col)
                                   : rt::Bytes();
      a.sign_mode = sign_mode;
      sheet.set_text(a.sheet_row, a.sheet_col, marked_sheet_text(result, sign_mode));
      report_state().assignments_changed = 1;
    });
  }
  if (sheet_row >= 0 && sheet_col >= 0) sheet.setCurrentCell(sheet_row, sheet_col);
  if (results_row >= 0 && results_col >= 0) results.setCurrentCell(results_row, results_col);
}

void quitar_signo_Click() { sign_of_selected(1); }
void poner_signo_inverso_Click() { sign_of_selected(2); }
void quitarsinsigno_Click() { sign_of_selected(0); }

void borra_selecccionados() {
  rt::Trap t("borra_selecccionados ");
  auto& v = forms::Vorlan();
  forms::FlexGrid& sheet = *v.Flex2;
  forms::FlexGrid& results = *v.flex1;
  // A selection may have been drawn in either direction: row 7 with row_sel 3 gives r1 = 3 and r2
  // = 7.
  const int r1 = std::min(sheet.row(), sheet.row_sel()), r2 = std::max(sheet.row(), sheet.row_sel());
  const int c1 = std::min(sheet.col(), sheet.col_sel()), c2 = std::max(sheet.col(), sheet.col_sel());
  if (r1 < 0 || c1 < 0) return;
  auto paint = [&](int rgb) {
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) sheet.set_cell_back_color(r, c, rgb);
  };
  // The whole block is coloured before the question, so the user sees what would be deleted. Any
  // answer but kOk sets the block to colour 0 and changes no assignment.
  paint(forms::rgb(128, 0, 0));
  const int answer = frame::tell(4331, platform::kOkCancel + platform::kDefault2);
  if (answer != platform::kOk) {
    paint(0);
    return;
  }
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) {
      sheet.set_cell_back_color(r, c, 0);
      // Assignments count from 1, so 0 means the cell has none. The search runs from the last one
      // down: if 3 and 8 share this cell, 8 is removed. It starts afresh for each cell because a
      // removal changes the count.
      int found = 0;
      for (int i = assignment_count(); i >= 1 && found == 0; --i)
        if (assignment(i).sheet_col == c && assignment(i).sheet_row == r) found = i;
      if (found == 0) continue;
      // The list widget counts from 0, so assignment 5 is its row 4. takeItem hands the item over
      // to the caller, hence the delete. The row and the assignment must go together, or the later
      // numbers no longer match.
      if (found - 1 < v.relacplant->count()) delete v.relacplant->takeItem(found - 1);
      sheet.set_text(r, c, rt::Bytes());
      sheet.set_cell_fore_color(r, c, 0);
      sheet.set_cell_bold(r, c, false);
      // This refers to the stored assignment itself, so every use of it has to come before
      // remove_assignment below.
      const TemplateAssignment& a = assignment(found);
      if (a.result_row < results.rows() && a.result_col < results.cols() &&
          results.cell_back_color(a.result_row, a.result_col) != 0) {
        results.set_cell_back_color(a.result_row, a.result_col, 0);
        results.set_cell_text_style(a.result_row, a.result_col, 0);
      }
      remove_assignment(found);
      // The deletion is a change the user has not saved: the commands that
      // replace the assignments ask before they drop it.
      report_state().assignments_changed = 1;
    }
}

rt::Bytes& sheet_workbook_path() {
  static rt::Bytes path;
  return path;
}

void anade_file_a_la_lista(const rt::Bytes& path) {
  const rt::Bytes p = rt::trim(path);
  auto& list = frame::state().opened_workbooks;
  for (const auto& w : list) {
    // Only the comparison ignores letter case; the list keeps the path as first spelled.
    if (rt::upper(w) == rt::upper(p)) return;
  }
  list.push_back(p);
}

void quita_file_de_la_lista(const rt::Bytes& path) {
  const rt::Bytes p = rt::upper(rt::trim(path));
  // A blank path ends here, so it cannot take a blank entry off the list.
  if (p.empty()) return;
  auto& list = frame::state().opened_workbooks;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (rt::upper(rt::trim(*it)) == p) {
      // Erasing invalidates the iterator, so the loop must end here. One removal is enough for
      // paths added through anade_file_a_la_lista, which refuses a second copy.
      list.erase(it);
      return;
    }
}

void close_workbook_unsaved(platform::Workbook& book) {
  // The name is read while the workbook is still open, since the list entry has to be found after
  // the close.
  const rt::Bytes name = book.FullName();
  book.Close(false);
  quita_file_de_la_lista(name);
}

void close_workbook_unsaved(platform::SpreadsheetApp& xl, const rt::Bytes& path) {
  platform::Workbooks books = xl.Workbooks();
  for (int i = 1; i <= books.Count(); ++i) {
    platform::Workbook w = books.Item(i);
    if (rt::upper(rt::trim(w.FullName())) == rt::upper(rt::trim(path))) {
      // Closing shifts the numbering this loop runs on, so the search stops at the first match.
      close_workbook_unsaved(w);
      return;
    }
  }
  // No open workbook has this name, so only the list entry is left to remove.
  quita_file_de_la_lista(path);
}

void cierra_appworldb() {
  rt::Trap t("cierra_appworldb");
  frame::State& s = frame::state();
  if (!s.excel_app) return;
  platform::SpreadsheetApp& xl = *s.excel_app;
  std::vector<rt::Bytes> ours;
  // Blank entries are left out, so a workbook that reports a blank name cannot match one.
  for (const rt::Bytes& w : s.opened_workbooks)
    if (!rt::trim(w).empty()) ours.push_back(rt::upper(rt::trim(w)));
  int count = 0;
  t([&] { count = xl.Workbooks().Count(); });
  // From the last, so that closing one does not move the ones still to see.
  for (int i = count; i >= 1; --i) {
    t([&] {
      platform::Workbook book = xl.Workbooks().Item(i);
      const rt::Bytes name = rt::upper(rt::trim(book.FullName()));
      for (const rt::Bytes& o : ours)
        if (o == name) {
          book.Close(false);
          break;
        }
    });
  }
  t([&] {
    // Counted again after the closing, since workbooks that are not on the list may still be open.
    if (xl.Workbooks().Count() == 0) xl.Quit();
  });
}

}  // namespace templates
