#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "installer/installer.h"
#include "support/file_bytes.h"

namespace fs = std::filesystem;
using installer::fitting_matrix_records;

namespace {

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Records of matrices.dat are numbered from 1; blocks are 30 x 30 frames.
long direct(int k, int i, int j) { return 900L * (k - 2) + 30L * (i - 1) + j; }
long transposed(int k, int i, int j) { return 900L * (k + 27) + 30L * (i - 1) + j; }

// The exact conversion entry (-1)^(i-j) C(k-1,i-1) C(i-1,j-1), below the diagonal.
int64_t binomial(int n, int m) {
  int64_t c = 1;
  for (int t = 1; t <= m; ++t) c = c * (n - m + t) / t;
  return c;
}
int64_t exact_entry(int k, int i, int j) {
  const int64_t v = binomial(k - 1, i - 1) * binomial(i - 1, j - 1);
  return (i - j) % 2 == 0 ? v : -v;
}

}  // namespace

TEST(FittingMatrices, StoredValuesOfTheSinglePrecisionConstruction) {
  const std::vector<float> r = fitting_matrix_records();
  ASSERT_EQ(r.size(), 52200u);
  struct Case {
    const char* what;
    long record;
    double value;
  } cases[] = {
      {"record 62: fill from the triangle", 62, 2},
      {"T(30,14) by rounded additions", direct(2, 30, 14), 67863920},
      {"T(30,17) by rounded additions", direct(2, 30, 17), 67863920},
      {"M21(13,5) rounded", direct(21, 13, 5), 62355152},
      {"M21(13,9) rounded", direct(21, 13, 9), 62355152},
      {"M21(17,9) rounded", direct(21, 17, 9), 62355152},
      {"M30(16,8) rounded", direct(30, 16, 8), 499090620416.0},
      {"M30(21,11), largest in the file", direct(30, 21, 11), 1850332282880.0},
      {"M30(2,1)", direct(30, 2, 1), -29},
      {"M30(30,1)", direct(30, 30, 1), -1},
      {"last direct record", 26100, 1},
      {"first transposed record", 26101, 1},
      {"second transposed record", 26102, -1},
      {"order 2 direct (1,2)", direct(2, 1, 2), 0},
      {"order 2 direct (2,1)", direct(2, 2, 1), -1},
      {"order 2 transposed (2,1)", transposed(2, 2, 1), 0},
      {"order 2 transposed (2,2)", transposed(2, 2, 2), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(r[c.record - 1], c.value) << c.what;

  const double order4[4][4] = {{1, 0, 0, 0}, {-3, 3, 0, 0}, {3, -6, 3, 0}, {-1, 3, -3, 1}};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(r[direct(4, i, j) - 1], order4[i - 1][j - 1]) << i << "," << j;
}

TEST(FittingMatrices, RowSumsAndRoundedEntriesByOrder) {
  const std::vector<float> r = fitting_matrix_records();
  for (int k = 2; k <= 21; ++k) {
    int rounded = 0;
    for (int i = 1; i <= k; ++i) {
      double sum = 0;
      for (int j = 1; j <= k; ++j) {
        const double v = r[direct(k, i, j) - 1];
        sum += v;
        if (j <= i && v != static_cast<double>(exact_entry(k, i, j))) ++rounded;
        // The second half holds the transposed corner, zero elsewhere in rows 1..k.
        EXPECT_EQ(r[transposed(k, j, i) - 1], v) << "order " << k;
      }
      // Equal poles give a constant: rows after the first sum to 0 but for rounding.
      double expected = i == 1 ? 1 : 0;
      if (k == 21 && i == 13) expected = 4;
      if (k == 21 && i == 17) expected = 2;
      EXPECT_EQ(sum, expected) << "order " << k << " row " << i;
    }
    EXPECT_EQ(rounded, k == 21 ? 3 : 0) << "order " << k;
  }
}

// One installation from the real data, shared by the checks of its on-disk form.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    installer::make_installation(drive());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path drive() { return fs::path(dir_->path().toStdString()) / "drive_c"; }
  static fs::path data() { return drive() / "K_T_R" / "data"; }
  static std::string record(const std::string& file, int n, int length) {
    return file_bytes(data() / file).substr(static_cast<size_t>(n - 1) * length, length);
  }
  static QTemporaryDir* dir_;
};
QTemporaryDir* Installed::dir_ = nullptr;

TEST_F(Installed, MessageTablesAreRecordsOfNinetyBytesEndedByHash) {
  EXPECT_TRUE(fs::is_directory(drive() / "K_T_R" / "temp"));
  EXPECT_EQ(record("text_gen.dat", 3, 90), "Error#" + std::string(84, ' '));
  EXPECT_EQ(record("text_gen.dat", 1, 90), "#" + std::string(89, ' ')) << "a number without text";
  EXPECT_EQ(record("text_gen.dat", 4942, 90).substr(0, 9), "Medici\xF3n#") << "Windows-1252 o acute";
  EXPECT_EQ(record("text_gen_i.dat", 4942, 90).substr(0, 12), "Measurement#");
  EXPECT_EQ(record("text_gen.dat", 4950, 90).substr(0, 3), "  #") << "blanks before # belong to the text";
  EXPECT_EQ(fs::file_size(data() / "text_gen.dat") % 90, 0u);
  EXPECT_EQ(fs::file_size(data() / "textinfo.dat") % 202, 0u);
  EXPECT_EQ(fs::file_size(data() / "textoinf.dat") % 77, 0u);
}

TEST_F(Installed, TextFilesAreWindows1252WithCrLf) {
  for (const char* name : {"activo.prm", "lisdeapli.dat", "jdatos.dat", "vdatos.dat"}) {
    const std::string bytes = file_bytes(data() / name);
    ASSERT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << name;
    for (size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1))
      ASSERT_EQ(bytes[i - 1], '\r') << name << " byte " << i;
  }
  const std::string activo = file_bytes(data() / "activo.prm");
  EXPECT_EQ(activo.substr(0, 23), "200.0 'par\xE1metro activo");
  int lines = 0;
  for (char c : activo) lines += c == '\n';
  EXPECT_EQ(lines, 16);
}

TEST_F(Installed, MatricesPicturesAndIcon) {
  const std::string m = file_bytes(data() / "matrices.dat");
  ASSERT_EQ(m.size(), 208800u);
  EXPECT_EQ(m.substr(61 * 4, 4), std::string("\x00\x00\x00\x40", 4)) << "record 62, 2.0 little-endian";
  const std::pair<const char*, const char*> pictures[] = {
      {"correcciones.jpg", "correcciones_peq.jpg"}, {"compensacion.jpg", "compensacion_peq.jpg"},
      {"contorneado_grande.jpg", "contorneado_peq.jpg"}, {"plantillas.jpg", "plantillas_peq.jpg"},
      {"Ostiva.jpg", "Ostiva_peq.jpg"}, {"logo.jpg", "logo_peq.jpg"}};
  for (const auto& [large, small] : pictures) {
    EXPECT_EQ(QImage(QString::fromStdString((data() / large).string())).size(), QSize(800, 560)) << large;
    EXPECT_EQ(QImage(QString::fromStdString((data() / small).string())).size(), QSize(400, 280)) << small;
  }
  EXPECT_FALSE(QImage(QString::fromStdString((data() / "aplicacion.ico").string())).isNull());
}

// A small data folder of its own, to show the record layouts and the faults.
class DataFixture : public ::testing::Test {
 protected:
  fs::path root() const { return fs::path(dir_.path().toStdString()); }
  fs::path data() const { return root() / "data"; }
  fs::path out() const { return root() / "c" / "K_T_R" / "data"; }
  void manifest(const std::string& lines) { write_text(data() / "manifest.txt", lines); }
  QTemporaryDir dir_;
};

TEST_F(DataFixture, RecordLayoutsFromTheManifest) {
  manifest(
      "# a note\n"
      "help.dat  records  help.tsv  length=202 at=51 width=149\n"
      "msg.dat   records  msg.tsv   length=10 end=#\n"
      "plain.txt text     plain.txt\n"
      "flags.tad int16    flags.txt\n");
  write_text(data() / "help.tsv", "2\tAyuda\n");
  write_text(data() / "flags.txt", "# shown or hidden\n1\n-1\n\n300\n");
  write_text(data() / "msg.tsv", "# note\n1\t\n2\t ab \n");
  write_text(data() / "plain.txt", "uno\ndos");
  installer::make_installation(root() / "c", data());

  const std::string help = file_bytes(out() / "help.dat");
  EXPECT_EQ(help, std::string(202 + 50, ' ') + "Ayuda" + std::string(202 - 55, ' '));
  EXPECT_EQ(file_bytes(out() / "msg.dat"), "#         " " ab #     ");
  EXPECT_EQ(file_bytes(out() / "plain.txt"), "uno\r\ndos\r\n");
  EXPECT_EQ(file_bytes(out() / "flags.tad"), std::string("\x01\x00\xFF\xFF\x2C\x01", 6));
}

TEST_F(DataFixture, TwoByteNumbersMustBeWholeAndInRange) {
  manifest("flags.tad int16 flags.txt\n");
  for (const char* src : {"1\nuno\n", "1.5\n", "40000\n"}) {
    write_text(data() / "flags.txt", src);
    EXPECT_THROW(installer::make_installation(root() / "c", data()), std::runtime_error) << src;
    EXPECT_FALSE(fs::exists(out() / "flags.tad"));
  }
}

TEST_F(DataFixture, FaultsNameTheSourceLineAndWriteNothing) {
  struct Case {
    const char* tsv;
    const char* message;
  } cases[] = {
      {"1\tok\n2\t1234567890\n", "msg.tsv:2: text 2 has 10 characters; a record of msg.dat holds 9"},
      {"1\tcaf\xC3\xA9 \xE2\x86\x92\n", "msg.tsv:1: character U+2192"},
      {"1\tuno#dos\n", "contains \"#\""},
      {"1\tuno\n1\tdos\n", "msg.tsv:2: text 1 appears twice"},
      {"uno\tdos\n", "msg.tsv:1: text number \"uno\" is not a whole number"},
  };
  manifest("msg.dat records msg.tsv length=10 end=#\n");
  for (const Case& c : cases) {
    write_text(data() / "msg.tsv", c.tsv);
    try {
      installer::make_installation(root() / "c", data());
      ADD_FAILURE() << "no error for " << c.tsv;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(out() / "msg.dat"));
  }
}
