#include "video/films.h"

#include <QColor>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace video_test {

int run(const std::string& command) { return std::system(command.c_str()); }

std::string make_film(const std::string& folder, const FilmSpec& s) {
  const std::string path = folder + "/" + s.name;
  if (std::filesystem::exists(path)) return path;
  std::ostringstream cmd;
  // 12 stripes of 16 px over the top 40 rows carry the number; the digits
  // below are for the eye. A variable rate joins stretches of 25, 10 and
  // 29.97 frames a second.
  const std::string marks =
      "geq=lum='if(lt(Y\\,40)\\,255*mod(floor(N/pow(2\\,floor(X/16)))\\,2)\\,90)':cb=128:cr=128,"
      "drawtext=text='%{frame_num}':x=8:y=52:fontsize=40:fontcolor=white";
  const std::string variable = "vfr";
  cmd << "ffmpeg -v error -y ";
  if (s.rate == variable) {
    for (const char* r : {"25", "10", "30000/1001"})
      cmd << "-f lavfi -i \"color=c=gray:s=192x112:r=" << r << ":d=" << s.seconds / 3 << "\" ";
    cmd << "-filter_complex \"[0][1][2]concat=n=3:v=1,settb=1/90000," << marks << "\" -fps_mode vfr ";
  } else {
    cmd << "-f lavfi -i \"color=c=gray:s=192x112:r=" << s.rate << ":d=" << s.seconds << "\" -vf \"" << marks
        << "\" ";
  }
  cmd << s.codec << " \"" << path << "\" </dev/null";
  if (run(cmd.str()) != 0) return {};
  return path;
}

std::vector<double> frame_times(const std::string& film) {
  std::vector<double> out;
  const std::string cmd = "ffprobe -v error -select_streams v:0 -show_entries frame=pts_time,best_effort_timestamp_time "
                          "-of csv=p=0 \"" + film + "\"";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return out;
  char line[256];
  while (fgets(line, sizeof line, pipe)) {
    // pts_time, then the best effort time (AVI frames may lack a pts)
    std::string l(line);
    double v = 0;
    const auto comma = l.find(',');
    std::string first = l.substr(0, comma);
    if (first.empty() || first == "N/A") first = comma == std::string::npos ? "" : l.substr(comma + 1);
    if (std::sscanf(first.c_str(), "%lf", &v) == 1) out.push_back(v);
  }
  pclose(pipe);
  std::sort(out.begin(), out.end());
  return out;
}

int frame_number(const QImage& picture) {
  if (picture.isNull()) return -1;
  const QImage img = picture.scaled(192, 112, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  int n = 0;
  for (int bit = 0; bit < 12; ++bit) {
    const int grey = qGray(img.pixel(bit * 16 + 8, 20));
    if (grey > 170) n |= 1 << bit;
    else if (grey > 60) return -1;  // neither white nor black: no code here
  }
  return n;
}

int frame_index_at(const std::vector<double>& times, double position) {
  int at = -1;
  for (size_t i = 0; i < times.size(); ++i)
    if (times[i] <= position + 1e-6 + 1e-9) at = static_cast<int>(i);
  return at;
}

const std::vector<FilmSpec>& standard_films() {
  static const std::vector<FilmSpec> films = {
      {"ntsc.mp4", "30000/1001", 3.0, "-c:v libx264 -pix_fmt yuv420p -g 24 -bf 2"},
      {"film.mov", "24000/1001", 3.0, "-c:v libx264 -pix_fmt yuv420p -g 30"},
      {"pal.avi", "12.5", 4.0, "-c:v mpeg4 -q:v 2 -g 12"},
      {"slow.mp4", "7", 4.0, "-c:v libx264 -pix_fmt yuv420p -g 14"},
      {"fast.mp4", "60000/1001", 2.0, "-c:v libx264 -pix_fmt yuv420p -g 60"},
      // Matroska keeps no length per stream and times in milliseconds.
      {"film.mkv", "24000/1001", 3.0, "-c:v libx264 -pix_fmt yuv420p -g 24"},
      // Stretches of 25, 10 and 29.97 frames a second, a second each.
      {"variable.mp4", "vfr", 3.0, "-c:v libx264 -pix_fmt yuv420p -g 20"},
  };
  return films;
}

}  // namespace video_test
