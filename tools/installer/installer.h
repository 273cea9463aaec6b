#pragma once
// Lays the installation data out on a drive: the readable sources of data/
// become the fixed-length Windows-1252 record tables and CRLF text files of
// K_T_R\data, beside the computed files (fitting matrices, pictures, icon),
// and K_T_R\temp is created.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace installer {

// Writes <drive_c>/K_T_R/data and creates <drive_c>/K_T_R/temp. Existing files
// of the same names are replaced. Throws std::runtime_error naming the source
// file and line of any fault (a text longer than its record, a character that
// Windows-1252 lacks, a malformed line). Drawing the pictures needs a
// QGuiApplication.
void make_installation(const std::filesystem::path& drive_c,
                       const std::filesystem::path& data_dir = KTR_DATA_DIR);

// Lays out a fresh installation in <folder>/drive_c, maps drive c: to it and
// keeps the per-user settings in <folder>/settings: where every test and test
// tool starts. Returns the drive's folder.
std::filesystem::path lay_out_fresh_drive(const std::filesystem::path& folder);

// The 52,200 values of matrices.dat in record order.
std::vector<float> fitting_matrix_records();

// One entry of data/manifest: how a source file of data/ becomes a file of
// K_T_R\data.
struct ManifestEntry {
  enum class Kind { Records, Text, Int16 } kind = Kind::Text;
  std::string output;               // file name in K_T_R\data
  std::filesystem::path source;     // relative to the data folder
  int record_length = 0;            // Records only
  int position = 1;                 // first byte of the text in a record, from 1
  int width = 0;                    // room for the text; 0: to the record's end
  char terminator = 0;              // written right after the text; 0: none
  int line = 0;                     // line of the entry in the manifest
};

std::vector<ManifestEntry> read_manifest(const std::filesystem::path& data_dir);

// A text table source: number -> text (UTF-8), as written in the TSV file.
std::map<int, std::string> read_text_table(const std::filesystem::path& tsv);

// UTF-8 to Windows-1252; throws std::runtime_error (with `where` in front of the
// message) on malformed UTF-8 or a character the code page lacks.
std::string to_cp1252(const std::string& utf8, const std::string& where);

}  // namespace installer
