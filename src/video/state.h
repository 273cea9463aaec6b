#pragma once
// The video utility's shared values: the film open, the current sequence and
// the table of sequences, the step, the position the film was last halted
// at, what the frame capture needs, and the player itself.

#include <array>
#include <memory>

#include "frame/working_files.h"
#include "runtime/text.h"

namespace platform::media {
class Player;
}

namespace video {

using rt::Bytes;

inline constexpr int kSequenceTableSize = 100;
// The photos of the clips window and their limit.
inline constexpr int kPhotoLimit = 9;

// The photos (numbers 1 to 9) and the series previews (number 0).
rt::Bytes clip_path(int number);
inline constexpr frame::TempFile kFrameFileBase{"output"};

struct Sequence {
  int start = 0, end = 0;
};

struct State {
  Bytes film_file_name;
  int film_open = 0;
  int media_length = 1000;
  double sequence_start = 1, sequence_end = 100;
  double position_step = 0;
  int step_initialised = 0;
  double still_position = 0;
  int grab_disabled = 0;
  int open_video_width = 0, open_video_height = 0;
  int video_window_width = 0, video_window_height = 0;
  int frame_size_switch = 0;
  Bytes frame_file_base = kFrameFileBase.path();
  // The base last chosen for a frame series, which its dialog proposes.
  Bytes series_file_base;
  int clip_number = 0, clip_slot = 0, photo_count = 0;
  std::array<Sequence, kSequenceTableSize + 1> sequence_table{};  // entries 1 to 100
  int seek_pending = 0;
  // What the repeat and pause buttons stand for, kept apart from their
  // captions so that a language switch, which captions them afresh, keeps
  // a looping sequence looping. pause_caption is the text record the pause
  // button shows (0: its caption of the window's load).
  int repeat_on = 0;
  int pause_caption = 0;
};

State& state();

// The one player of the utility, made on first use.
platform::media::Player& player();
// Gives the player up (the program's clean-up and tests).
void release_player();

// Number texts: one leading blank before a value that is not negative (" 1"),
// and the plain form without it.
Bytes number_text(double v);
Bytes plain_number(double v);

}  // namespace video
