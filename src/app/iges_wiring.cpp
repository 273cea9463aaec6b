#include "app/iges_wiring.h"

#include <QPushButton>
#include <QTableWidget>

#include "cad_io/file_menu.h"
#include "cad_io/iges_menu.h"
#include "cad_io/output_writers.h"
#include "forms/forms.h"
#include "runtime/trap.h"

namespace app {

void wire_iges() {
  cad_io::install_output_writers();
  forms::miscoForm& m = forms::misco();
  // The list's buttons complete a waiting import first (the panel's own
  // handler, bound with the panel); a click on column 6 switches an entity.
  QObject::connect(m.flex1, &QTableWidget::cellClicked, &m, rt::trapped<int, int>("flex1_Click ", [](int row, int column) {
    if (column == 6 && cad_io::iges_session().iges_file_loaded) cad_io::iges_list_toggle(row);
  }));
}

}  // namespace app
