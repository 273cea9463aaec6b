#pragma once
// Shared state of the result grids and the report files: the report shown in
// the results grid and how it was read, the size of the result table files,
// the filters that act while a report is read, and the flags the report and
// workbook loaders leave for each other. A fresh struct is the program's
// fresh start; a test resets it by assigning one.

#include <array>
#include <vector>

#include "runtime/text.h"

namespace templates {

using rt::Bytes;

struct GridState {
  // Callers that want the current report shown again set these around the call.
  int redisplay_without_dialog = 0;
  int reread_after_filter_change = 0;
  // The names list: 0 none, 1 written, -1 while the report rewritten in its
  // order is parsed again.
  int names_reorder_state = 0;
  // The current template file: the name the list choosers propose.
  Bytes template_path;

  int assignment_count = 0;
  int results_sort_column = 0;
  // The column the results grid's popup sorts by.
  int results_menu_column = 0;
  // 1 when the names list is to be saved with the template.
  int names_list_on = 0;
  int pcdmis_report_loaded = 0, metrolog_report_loaded = 0, tutor_report_loaded = 0;
  int results_page = 1;
  int report_table_rows = 0, report_table_cols = 0, shown_value_columns = 0;
  int results_grid_rows = 0, results_grid_cols = 0;
  int results_loaded = 0, report_opened = 0;
  int output_workbook_loaded = 0, template_run_done = 0;

  // The sheet grid: the workbook shown, its sheet (from 1), the last column
  // and row of the grid (counted from 0), the folder of the last choice.
  Bytes output_workbook_path, workbook_folder;
  int output_sheet_index = 1;
  int sheet_grid_cols = 20, sheet_grid_rows = 20;
  int template_read_running = 0;
  int picked_sheet_column = 0;
  int sheet_sel_col1 = 0, sheet_sel_col2 = 0, sheet_sel_row1 = 0, sheet_sel_row2 = 0;

  // The filters of the templates application, as their editor leaves them.
  int data_filter_on = 0;
  std::array<int, 31> data_filter_flags{};  // entries 1..30; 0 shows the item
  int element_filter_on = 0;
  int element_filter_count = 0;
  std::vector<Bytes> element_filter_names = std::vector<Bytes>(101);  // entries 1..100
  int value_filter_on = 0;
  // Entry (element kind 1..6, characteristic 1..6); below 0 drops the pair.
  std::array<std::array<int, 7>, 7> pcdmis_value_filter{};

  // The value filters of Metrolog and Tutor reports: entry (element kind,
  // characteristic), 1..20 each; below 0 drops the pair.
  std::array<std::array<int, 21>, 21> metrolog_value_filter{}, tutor_value_filter{};
};

GridState& grid_state();

}  // namespace templates
