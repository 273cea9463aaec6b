#include "templates/menu_actions.h"

#include <QAction>

#include "forms/forms.h"
#include "frame/state.h"
#include "commands/options.h"

namespace templates {

namespace {
void toggle(int& flag, int item) {
  QAction* a = forms::Vorlan().verdos.at(item);
  flag = a->isChecked() ? 0 : 1;
  a->setChecked(flag == 1);
}
}  // namespace

void poner_horizontal_Click() { toggle(commands::options().assign_horizontal, 1); }

// The two sign options exclude each other: turning one on turns the other off.
static void sign_option(int& own, int own_item, int& other, int other_item) {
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

// The sheet grid keeps no assignments yet, so no cell is selected for these.
void quitar_signo_Click() {}
void poner_signo_inverso_Click() {}
void quitarsinsigno_Click() {}
void borra_selecccionados() {}

rt::Bytes& sheet_workbook_path() {
  static rt::Bytes path;
  return path;
}

void anade_file_a_la_lista(const rt::Bytes& path) {
  const rt::Bytes p = rt::trim(path);
  auto& list = frame::state().opened_workbooks;
  for (const auto& w : list) {
    if (rt::upper(w) == rt::upper(p)) return;
  }
  list.push_back(p);
}

}  // namespace templates
