#pragma once
// What the options menu asks of the measurement-data templates and the
// result files: the assignment options with their check marks, the sign
// actions on the selected sheet cells, the merge of result files and the
// list of workbooks the program opened. The deletion of the selected
// assignments asks first.

#include "runtime/text.h"

namespace platform {
class SpreadsheetApp;
class Workbook;
}  // namespace platform

namespace templates {

// Toggles with the check mark of verdos(1), verdos(2)/(3) (exclusive),
// verdos(9), (10) and (11).
void poner_horizontal_Click();
void sin_signo_Click();
void signo_inverso_Click();
void ordena_ficheros_Click();
void encadena_celdas_Click();
void memorizar_orden_pulsacion_Click();

// Sign modes of the assignments of the selected sheet cells, and their
// deletion.
void quitar_signo_Click();
void poner_signo_inverso_Click();
void quitarsinsigno_Click();
void borra_selecccionados();

// Merges result files: 1 line by line, 2 field by field (templates/merge.h).
void combina_txt(int kind);

// The workbook the sheet grid works on in the spreadsheet application;
// empty until one has been opened or created for it.
rt::Bytes& sheet_workbook_path();

// Adds a workbook to the list closed at exit: trimmed, once, letter case
// ignored.
void anade_file_a_la_lista(const rt::Bytes& path);
// Takes a workbook off that list (the same comparison); the later entries
// move down. An unlisted path changes nothing.
void quita_file_de_la_lista(const rt::Bytes& path);
// Closes a workbook without saving and takes it off the list; the second
// form closes the open workbook whose full name is `path`, if any.
void close_workbook_unsaved(platform::Workbook& book);
void close_workbook_unsaved(platform::SpreadsheetApp& xl, const rt::Bytes& path);
// At program end: closes, without saving, every workbook of the spreadsheet
// application that is on the list, and quits the application when no
// workbook is left open. The user's own workbooks stay open.
void cierra_appworldb();

}  // namespace templates
