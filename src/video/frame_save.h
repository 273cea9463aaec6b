#pragma once
// Saving the frames the video utility grabbed: one picture of the clips
// window under a name the user chooses, or every grabbed frame under that
// name numbered, never over an existing file; the two items of a picture's
// popup that do it.

#include "runtime/text.h"

namespace video {

// Picture `picture` (0 to 9) alone, or with `all` the frames 1 to the count
// grabbed; the destination comes from the save dialog.
void save_frames(int picture, bool all);

// Item `index` chosen in the popup of picture `picture`: the one captioned
// text 28 saves that picture, the one captioned text 29 every frame.
void frame_picture_popup_Click(int picture, int index);

// The name of frame j of a save-all to `chosen`: its stem (the extension
// dropped only when it has one), j, and "(k)" for the first free k when
// the plain name is taken; `numbered` is set when a "(k)" was needed.
rt::Bytes numbered_frame_name(const rt::Bytes& chosen, int j, bool& numbered);

}  // namespace video
