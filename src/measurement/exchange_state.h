#pragma once
// The state the measurement exchange keeps for the run: the dialog memories
// of the geometry files, the DMIS reader and the PDF-text conversion, the
// DMIS feature labels of the punch results.

#include <map>
#include <string>
#include <vector>

#include "runtime/text.h"

namespace measurement {

struct ExchangeState {
  // The geometry-file load dialog's proposed name and folder.
  rt::Bytes filter_file_path, filter_folder;
  // The workbook dialogs' folder and the PDF text chosen last.
  rt::Bytes workbook_folder, pdf_text_last_file, output_workbook_path;
  rt::Bytes current_workbook_path, exchange_file_path, output_save_path;
  // The comments option of the Opciones menu: the filling adds a comment to
  // each cell it writes.
  int comments_option = 0;
  // The labels of the measured circles and slots read from DMIS output, from
  // index 1; kept across files for the whole run.
  int dmis_feature_count = 0;
  std::vector<rt::Bytes> dmis_feature_labels;
  // The same labels by the stored-point number of the punch they came with.
  std::map<int, rt::Bytes> punch_labels;
};
ExchangeState& exchange();

}  // namespace measurement
