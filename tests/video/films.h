#pragma once
// Test films made with the ffmpeg command: every frame carries its number
// as a bar code of 12 stripes across its top (white 1, black 0, lowest bit on
// the left) and as digits below it; ffprobe lists the frames' presentation
// times, the peer that says which frame lies at a position.

#include <QImage>
#include <QString>

#include <string>
#include <vector>

namespace video_test {

struct FilmSpec {
  const char* name;       // file name with its extension
  const char* rate;   // ffmpeg frame rate ("30000/1001"); "vfr" a variable rate
  double seconds;     // length
  const char* codec;  // ffmpeg output options
};

// Makes the film in `folder` (once per process and folder); its path.
std::string make_film(const std::string& folder, const FilmSpec& spec);
// The presentation times (seconds) of the film's frames, in order.
std::vector<double> frame_times(const std::string& film);
// The frame number a picture carries; -1 when it carries none.
int frame_number(const QImage& picture);
// The index of the frame at `position`: the last one not later than it by
// more than 1 µs (-1 before the first).
int frame_index_at(const std::vector<double>& times, double position);
// Runs a shell command; its exit status.
int run(const std::string& command);

// The films most tests use: rates, containers and codecs that differ.
const std::vector<FilmSpec>& standard_films();

}  // namespace video_test
