// film-probe [--drive DIR] < SCRIPT
//
// Runs the video application offscreen (on drive DIR, laid out when it is
// empty; a fresh temporary drive otherwise) and reads commands from stdin, one
// a line. Each acts through the video window's own handlers and waits until
// the player shows the frame of its position; then one JSON line:
// {"cmd":...,"boxes":[{"text":...,"title":...}]} with the message boxes the
// command showed (each took its default answer). Used by the tests.
//
//   open PATH              the open button, the dialog answering PATH
//   play | pause           the play and pause buttons
//   seek T                 the player's seek
//   release-film V         the film slider set to V and released
//   release-loupe V        the loupe slider set to V and released
//   stepbox TEXT           the step box's text
//   step-forward           the button captioned "Avance"
//   step-back              the button captioned "Retroceso"
//   photo                  the Photo button
//   series A B N PATH      the series window: start A, end B, count N, the dialog answering PATH
//   shown PATH             the frame on show, at the film's size, as a 24-bit BMP
//   state                  adds position, still_position, media_length, film_open,
//                          load_failed, grab_disabled, position_step, sequence_start, sequence_end
//   quit

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "installer/installer.h"
#include "platform/drive.h"
#include "platform/media/player.h"
#include "startup/start.h"
#include "toolkit/json_lines.h"
#include "toolkit/session.h"
#include "video/capture.h"
#include "video/ostiva.h"
#include "video/state.h"

namespace {

using toolkit::Line;

constexpr int kVideo = 19;

// Lets the event loop run until the player shows its position (at most 10 s).
void settle() {
  QElapsedTimer clock;
  clock.start();
  auto& p = video::player();
  do {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  } while (!p.shows_position() && clock.elapsed() < 10000);
}

std::string boxes_json(const toolkit::Session& run, size_t from) {
  std::vector<std::string> items;
  auto& boxes = const_cast<toolkit::Session&>(run);
  for (size_t i = from; i < boxes.boxes().count(); ++i) {
    const auto& r = boxes.boxes().asked(i);
    if (r.kind != platform::ScriptedDialogs::Record::kMessage) continue;
    items.push_back("{\"text\":" + toolkit::json_text(r.message.text) + ",\"title\":" +
                    toolkit::json_text(r.message.title) + "}");
  }
  return toolkit::json_array(items);
}

void release(video::MarkSlider* s, int v) {
  s->setValue(v);
  video::Ostiva().Slider_MouseDown(s, 0);
  video::Ostiva().Slider_MouseUp(s, 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string drive;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--drive" && i + 1 < argc) {
      drive = argv[++i];
    } else {
      std::fprintf(stderr, "usage: film-probe [--drive DIR] < SCRIPT\n");
      return 2;
    }
  }
  toolkit::Session run(argc, argv);
  if (!drive.empty()) {
    namespace fs = std::filesystem;
    fs::create_directories(drive);
    if (fs::is_empty(drive))
      installer::lay_out_fresh_drive(drive);
    else
      platform::set_drive_c_root(fs::path(drive) / "drive_c");
  }
  if (!run.start(kVideo, startup::start_program)) return 1;
  settle();
  video::OstivaForm& o = video::Ostiva();
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd)) continue;
    std::string rest;
    std::getline(in, rest);
    rest = rt::trim(rest);
    const size_t before = run.boxes().count();
    Line out("cmd");
    bool ok = run.run(cmd.c_str(), [&] {
      if (cmd == "open") {
        run.boxes().queue(rt::Bytes(rest));
        o.cmdopen_Click();
      } else if (cmd == "play") {
        o.cmdplay_Click();
      } else if (cmd == "pause") {
        o.cmdpause_Click();
      } else if (cmd == "seek") {
        double t = std::stod(rest);
        video::player().set_position(t);
      } else if (cmd == "release-film") {
        release(o.Slider2, std::stoi(rest));
      } else if (cmd == "release-loupe") {
        release(o.Slider1, std::stoi(rest));
      } else if (cmd == "stepbox") {
        o.Text1[1]->setText(QString::fromStdString(rest));
      } else if (cmd == "step-forward") {
        o.cmdbackward->click();
      } else if (cmd == "step-back") {
        o.cmdforward->click();
      } else if (cmd == "photo") {
        o.Command3[15]->click();
      } else if (cmd == "series") {
        std::istringstream a(rest);
        std::string start, end, count, path;
        a >> start >> end >> count;
        std::getline(a, path);
        o.Command3_Click(16);
        video::CienfotosForm& c = video::cienfotos();
        c.Text1[0]->setText(QString::fromStdString(start));
        c.Text1[1]->setText(QString::fromStdString(end));
        c.Text1[2]->setText(QString::fromStdString(count));
        run.boxes().queue(rt::Bytes(rt::trim(path)));
        c.Command1_Click(2);
      } else if (cmd == "shown") {
        auto& p = video::player();
        settle();
        QImage img = p.shown_image();
        if (!img.isNull() && p.open_size().isValid()) img = img.scaled(p.open_size());
        out.boolean("written", !img.isNull() && img.convertToFormat(QImage::Format_RGB888)
                                                     .save(QString::fromStdString(rest), "BMP"));
        out.number("time", p.shown_time());
      } else if (cmd == "state") {
        const video::State& s = video::state();
        out.number("position", video::player().position())
            .number("still_position", s.still_position)
            .integer("media_length", s.media_length)
            .integer("film_open", s.film_open)
            .integer("load_failed", o.load_failed)
            .integer("grab_disabled", s.grab_disabled)
            .number("position_step", s.position_step)
            .number("sequence_start", s.sequence_start)
            .number("sequence_end", s.sequence_end);
      } else if (cmd == "quit") {
        return;
      } else {
        out.text("error", "unknown command");
      }
    });
    settle();
    out.raw("boxes", boxes_json(run, before));
    std::string text = out.str();
    // The line starts with the command.
    std::printf("{\"cmd\":%s,%s\n", toolkit::json_text(cmd).c_str(), text.substr(text.find(',') + 1).c_str());
    std::fflush(stdout);
    if (!ok || cmd == "quit") break;
  }
  video::release_player();
  return 0;
}
