#include "measurement/customer_menu.h"

#include "measurement/pdf_text.h"
#include "measurement/relation_parameters.h"
#include "measurement/workbook_fill.h"
#include "measurement/workbook_listing.h"

namespace measurement {

void opcionesTrevo_Click(int index) {
  switch (index) {
    case 0: coge_excel_de_pci(); break;
    case 1: organiza_txt_de_pdf(); break;
    case 2: busca_en_excel_de_pci(1); break;
    case 3: busca_en_excel_de_pci(2); break;
    case 4: parametros_relaciones_trevo(); break;
    default: break;
  }
}

}  // namespace measurement
