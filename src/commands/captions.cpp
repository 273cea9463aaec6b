// The captions of the main window's menus that the options, parameters,
// graphics, panel and checking menus carry, from the message table of the
// current language; a value item shows its text followed by the value.
#include <QAction>
#include <QMenu>

#include "forms/forms.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/options.h"
#include "runtime/trap.h"

namespace commands {

namespace {
// Only trailing blanks are cut. The blank that print_number puts where a minus sign would stand
// remains, and keeps a non-negative value apart from the caption in front of it.
rt::Bytes value_text(double v) { return rt::rtrim(rt::print_number(v)); }
}  // namespace

// The values go into the captions as plain text, so a menu goes on showing the old number or
// language until this runs again; code that changes one of them has to call it afterwards. Entries
// and texts are paired by index and text number, so moving a menu entry means moving its text
// number too.
void menu_captions() {
  rt::Trap t("captions ");
  forms::VorlanForm& v = forms::Vorlan();
  const frame::State& s = frame::state();
  // Each caption is set as a step of its own under t, so one that fails does not keep the later
  // ones from being set. The text and the menu entry are looked up by the caller, before that step
  // begins.
  auto set = [&](QAction* a, const rt::Bytes& caption) { t([&] { a->setText(rt::to_qstring(caption)); }); };
  auto title = [&](QMenu* m, const rt::Bytes& caption) { t([&] { m->setTitle(rt::to_qstring(caption)); }); };
  // texts: 1613 1614 1615 1618
  title(v.plantillas, frame::text(1614));
  title(v.opciones, frame::text(1615));
  title(v.parametros_, frame::text(1613));
  title(v.mnuHelp, frame::text(1618));
  // Each of these heads an entry in two menus: the first in para_metros_a and verdoswa, the second
  // in para_metros_b and verdosx. Being literals, they stay the same whatever language is current.
  const rt::Bytes output_z = "Sacar trayectoria en cota Z: ", safety_z = "Plano de seguridad en cota Z: ";
  // texts: 1740-1760
  for (int i = 0; i <= 20; ++i) set(v.verdos.at(i), frame::text(1740 + i));
  set(v.verdos.at(21), frame::text(1761, 1762));
  set(v.verdos.at(22), frame::text(1763));
  set(v.verdos.at(23), frame::text(1764) + value_text(s.active_param_9));
  set(v.verdos.at(24), frame::text(1765) + value_text(s.active_param_10));
  set(v.verdos.at(25), frame::text(1766) + value_text(s.active_param_11));
  set(v.verdos.at(26), frame::text(1767));
  set(v.verdos.at(27), frame::text(1768));
  set(v.verdos.at(28), frame::text(1769));
  set(v.verdos.at(29), frame::text(4991));
  set(v.verdos.at(30), frame::text(1770, 1771) + value_text(s.active_param_1));
  set(v.verdos.at(31), frame::text(1772));
  set(v.verdos.at(32), frame::text(1773) + value_text(s.active_param_14));
  set(v.verdos.at(33), frame::text(30));
  set(v.verdos.at(34), frame::text(31));

  set(v.para_metros.at(0), frame::text(1688));
  set(v.para_metros.at(1), frame::text(4990));
  set(v.para_metros.at(2), frame::text(1689, 1690) + value_text(s.active_param_1));
  set(v.para_metros.at(3), frame::text(1691));
  set(v.para_metros.at(4), frame::text(1692));
  set(v.para_metros.at(5), frame::text(1693) + value_text(s.active_param_9));
  set(v.para_metros.at(6), frame::text(1694) + value_text(s.active_param_10));
  set(v.para_metros.at(7), frame::text(1695) + value_text(s.active_param_11));
  set(v.para_metros.at(8), frame::text(1696));
  set(v.para_metros.at(9), frame::text(1697));
  set(v.para_metros.at(10), frame::text(1698) + value_text(s.active_param_14));
  set(v.para_metros_a.at(0), frame::text(1699));
  set(v.para_metros_a.at(1), output_z + value_text(s.path_output_z));
  set(v.para_metros_b.at(0), safety_z + value_text(s.safety_plane_z));
  set(v.para_metros_b.at(1), frame::text(1700) + value_text(s.active_param_3));
  set(v.para_metros_c.at(0), frame::text(1701));
  set(v.para_metros_c.at(1), frame::text(1702));

  set(v.verdoss.at(0), frame::text(1774));
  set(v.verdoss.at(1), frame::text(1775));
  set(v.verdost.at(0), frame::text(1776));
  set(v.verdost.at(1), frame::text(1777));
  set(v.verdosu.at(0), frame::text(1778));
  set(v.verdosu.at(1), frame::text(1779));
  set(v.verdosu.at(2), "3D");
  set(v.verdosv.at(0), "ISO");
  set(v.verdosv.at(1), frame::text(1780));
  set(v.verdosw.at(0), "ISO");
  set(v.verdosw.at(1), frame::text(1781));
  set(v.verdoswa.at(0), frame::text(1782));
  set(v.verdoswa.at(1), output_z + value_text(s.path_output_z));
  set(v.verdosx.at(0), safety_z + value_text(s.safety_plane_z));
  set(v.verdosx.at(1), frame::text(1783) + value_text(s.active_param_3));

  // texts: 1707-1715 1836-1839 1840-1842
  for (int i = 0; i <= 8; ++i) set(v.vista_xy.at(i), frame::text(1707 + i));
  for (int i = 0; i <= 3; ++i) set(v.ver_menu.at(i), frame::text(1836 + i));
  // The text numbers run straight on from the loop above, whose last is 1836 + 3 = 1839. Raising
  // that loop's bound by one would show text 1840, which belongs to entry 0 here.
  for (int i = 0; i <= 2; ++i) set(v.verificaciones.at(i), frame::text(1840 + i));
  // Curve correction names its own top menus.
  // texts: 1875 1880 1881 1882
  if (s.app_mode == 17) {
    title(v.mnuficheros, frame::text(1875));
    title(v.mnuVer, "Ver");
    title(v.graficos, frame::text(1880));
    // Replaces text 1615, set for this menu further up, so this block has to stay after the
    // general titles.
    title(v.opciones, frame::text(1881));
    title(v.verificar_, frame::text(1882));
  }
}

}  // namespace commands
