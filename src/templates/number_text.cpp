/*
 * Applies the sign modes to a cell text, with the runtime's number parser deciding which texts
 * mode 2 may touch.
 */
#include "templates/number_text.h"

#include "runtime/typed_number.h"

namespace templates {

std::optional<double> number_of_text(std::string_view text) { return rt::one_number(text); }

rt::Bytes signed_text(std::string_view text, int sign_mode) {
  rt::Bytes s(text);
  if (sign_mode == 1) {
    if (!s.empty() && s[0] == '-') s[0] = ' ';
  } else if (sign_mode == 2 && number_of_text(s)) {
    // "-1.5" becomes " 1.5", and "1.5" becomes "-1.5".
    if (!s.empty() && s[0] == '-') s[0] = ' ';
    else s.insert(0, 1, '-');
  }
  return s;
}

}  // namespace templates
