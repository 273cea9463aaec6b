#pragma once
// The About texts of the running application in the current language.

namespace app {

// Sets about_title, about_description and about_contact from app_mode and
// language; an application or language without texts leaves them as they are.
void aplicaciones();

}  // namespace app
