#include "app/iges_wiring.h"

#include <QPushButton>
#include <QTableWidget>

#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "cad_io/output_writers.h"
#include "forms/forms.h"

namespace app {

void wire_iges() {
  cad_io::install_output_writers();
  forms::miscoForm& m = forms::misco();
  // The list's button starts a VDA-FS read again while the last one did not
  // end (stopped with Esc, or the file could not be opened), else imports
  // the listed IGES entities.
  QObject::connect(m.Command1[0], &QPushButton::clicked, &m, [] {
    if (cad_io::state().vda_file_loaded == 1)
      cad_io::gesvdb_new_tratam();
    else if (cad_io::iges_session().iges_file_loaded)
      cad_io::iges_import_listed();
  });
  QObject::connect(m.flex1, &QTableWidget::cellClicked, &m, [](int row, int column) {
    if (column == 6 && cad_io::iges_session().iges_file_loaded) cad_io::iges_list_toggle(row);
  });
}

}  // namespace app
