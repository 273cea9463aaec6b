#include "app/about.h"

#include "frame/state.h"
#include "runtime/trap.h"

namespace app {

using namespace frame;

namespace {
// Texts in UTF-8 as written here; the program keeps Windows-1252.
Bytes b(const char* utf8) { return rt::from_utf8(utf8); }

const char* const kContactEs = "Para cualquier consulta, contacte con  soporte@example.invalid";
const char* const kContactEn = "For any comment/question, contact  soporte@example.invalid";

struct AboutRow {
  const char* title;
  const char* spanish;
  const char* english;
};

// The applications' names are our own; so are the product names inside the
// descriptions of the templates and contouring applications.
const AboutRow* row_of(int mode) {
  static const AboutRow templates{"Plantillas de medición",
                                  "Utilidad para gestión de datos de mediciones repetitivas ( TablaMed ) ",
                                  "Utility for measurement data management in repetitive parts (TablaMed) "};
  static const AboutRow general{"", "", nullptr};
  static const AboutRow compensation{"Compensación de herramienta",
                                     "Utilidad para generar trayectorias de mecanizado a partir de una línea cero",
                                     "Utility for generating contouring toolpath from a cero-line contour"};
  static const AboutRow correction{
      "Corrección de curvas",
      "Utilidad para modificar las curvas de corte en función de los errores detectados en la verificación con "
      "máquinas de medición tridimensional ",
      "Utility for curve modification taking into account the errors reported at measuring department "};
  static const AboutRow contouring{"Contorneado",
                                   "Utilidad para calcular trayectorias de mecanizado sobre contornos en 2 1/2 ejes",
                                   "Utility for generating tool paths over contours in 2 1/2 axis (Contorna)"};
  static const AboutRow video{"Vídeo",
                              "Utilidad que permite una gestión ágil de las películas grabadas en el ordenador",
                              "Utility that allows an easy management of the movies saved in the computer"};
  static const AboutRow punches{
      "Punzonado", "Utilidad para gestión de datos de posición de punzonado en diferentes sistemas de referencia",
      "Management of punching information on different reference axis"};
  static const AboutRow checking{
      "Verificación de datos",
      "Utilidad para comprobación de los datos generados por un sistema de verificación tridimensional",
      "Utility for checking measurement data provided by measurement systems"};
  static const AboutRow measurement{"Medición", "Sistema de verificación de piezas sobre máquinas tridimensionales",
                                    "Utility for part verification on tridimensional measurement machines"};
  if (template_mode(mode)) return &templates;
  if (compensation_mode(mode)) return &compensation;
  switch (mode) {
    case 2: return &general;
    case 17: return &correction;
    case 18: return &contouring;
    case 19: return &video;
    case 20: return &punches;
    case 21: return &checking;
    case 22: return &measurement;
    default: return nullptr;
  }
}
}  // namespace

void aplicaciones() {
  rt::Trap t("aplicaciones");
  State& s = state();
  const AboutRow* row = row_of(s.app_mode);
  if (!row) return;
  t([&] {
    if (s.language == 1) {
      s.about_title = b(row->title);
      s.about_description = b(row->spanish) + "\r" + b(kContactEs);
      s.about_contact.clear();
    } else if (s.language == 2) {
      s.about_title = b(row->title);
      s.about_contact.clear();
      // The general application has no English description of its own.
      if (row->english) s.about_description = b(row->english) + "\r" + b(kContactEn);
      else s.about_title.clear();
    }
  });
}

}  // namespace app
