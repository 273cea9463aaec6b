#pragma once
// The pictures of the application chooser and the program icon, drawn here
// rather than kept as binary files in data/.

#include <string>
#include <utility>
#include <vector>

namespace installer {

// (file name, encoded bytes) of every picture of K_T_R\data: for each chooser
// picture a large (800 x 560) and a small ("_peq", 400 x 280) JPEG, and the
// icon aplicacion.ico. Drawn once per process; needs a QGuiApplication.
const std::vector<std::pair<std::string, std::string>>& picture_files();

}  // namespace installer
