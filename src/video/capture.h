#pragma once
// Frame capture: photos of the frame at the player's position into the clips
// window imagenes, the start and end previews of the series window
// cienfotos, and frame series written to files the user names. A grab never
// reads the screen: it decodes the film file itself, apart from the player.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <map>

#include "forms/designed_captions.h"
#include "platform/media/film_decoder.h"
#include "runtime/text.h"

namespace video {

using rt::Bytes;

enum CaptureMode { kPhoto = 1, kStartPreview = 2, kEndPreview = 3, kSeries = 4 };

// Grabs for `mode` from `film`; shows its own message on failure.
void capture(const Bytes& film, int mode);

// The frame at `seconds` of `film` as the grabber decodes it, from the film
// it keeps open since its last grab of the same unchanged file (invalid when
// none can be decoded); release_grabber lets the file go.
platform::media::Frame grab_frame(const Bytes& film, double seconds);
void release_grabber();

// Says that `film` holds no picture at `seconds` (a file cut short).
void tell_unreadable_position(const Bytes& film, double seconds);
// Places the player at `seconds` (kept within the film); a placed film
// without a picture there says so. False then.
bool place_film(double& seconds);

// The name of series frame i: base, i, "(k)" for the first free k, ".bmp".
Bytes series_file_name(const Bytes& base, int i);
// The base of a chosen series name: cut before its first ".BMP" (any case).
Bytes series_base(const Bytes& chosen);

class ImagenesForm : public QWidget {
  Q_OBJECT
 public:
  ImagenesForm();
  std::map<int, QLabel*> Image1;  // 0 to 8
  void Form_Unload();
  // A click on a picture pops up the main window's shared menu with its
  // two save items.
  void Image1_Click(int index);

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};


class CienfotosForm : public QWidget {
  Q_OBJECT
 public:
  CienfotosForm();
  std::map<int, QLabel*> Image1;        // 0 start, 1 end
  std::map<int, QSlider*> Slider1;      // 0 start, 1 end
  std::map<int, QLineEdit*> Text1;      // 0 start, 1 end, 2 count
  std::map<int, QLabel*> Label1;
  std::map<int, QPushButton*> Command1;  // 0 to 3
  void Form_Load();
  void apply_captions();
  void fit_captions() { captions_.fit(this); }
  void Command1_Click(int index);
  void Slider1_Change(int index);
  void Text1_Change(int index);

 private:
  forms::DesignedCaptions captions_;
};

ImagenesForm& imagenes();
bool imagenes_loaded();
CienfotosForm& cienfotos();

}  // namespace video
