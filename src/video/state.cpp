#include "video/state.h"

#include <memory>

#include "platform/media/player.h"

namespace video {

namespace {
std::unique_ptr<platform::media::Player>& held_player() {
  static std::unique_ptr<platform::media::Player> p;
  return p;
}
}  // namespace

State& state() {
  static State s;
  return s;
}

platform::media::Player& player() {
  auto& p = held_player();
  if (!p) p = std::make_unique<platform::media::Player>();
  return *p;
}

void release_player() { held_player().reset(); }

Bytes clip_path(int number) { return kFrameFileBase.path() + std::to_string(number) + ".bmp"; }

Bytes number_text(double v) { return rt::rtrim(rt::print_number(v)); }

Bytes plain_number(double v) { return rt::trim(rt::print_number(v)); }

}  // namespace video
