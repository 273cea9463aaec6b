// The second-level button bar of the main window.
#include <QCursor>

#include "templates/popup_actions.h"
#include "app/captions.h"
#include "forms/bar_files.h"
#include "forms/designed_captions.h"
#include "app/main_window.h"
#include "forms/forms.h"
#include "forms/side_forms.h"
#include "frame/command_codes.h"
#include "frame/slots.h"
#include "frame/state.h"
#include "frame/texts.h"
#include "commands/panel.h"
#include "commands/state.h"
#include "frame/working_files.h"
#include "platform/dialogs.h"
#include "platform/palette.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "video/combined.h"
#include "video/frame_save.h"

namespace cmd = frame::cmd;

namespace app {

using namespace frame;
using namespace forms;

namespace {

// The bar's own view codes, deliberately not commands::is_execution_view_command:
// 229-231 wait for clicks on the drawing surface, and 221 is an ordinary
// command here.
bool bar_view_code(int code) {
  switch (code) {
    case cmd::kPlan:
    case cmd::kFront:
    case cmd::kSide:
    case cmd::kIsometric:
    case cmd::kRedraw:
    case cmd::kExtents:
    case cmd::kZoomWindowIn:
    case cmd::kZoomWindowOut:
    case cmd::kCentre:
    case cmd::kRotateXMinus:
    case cmd::kRotateYMinus:
    case cmd::kRotateZMinus:
    case cmd::kUp:
    case cmd::kLeft:
    case cmd::kRotateXPlus:
    case cmd::kRotateYPlus:
    case cmd::kRotateZPlus:
    case cmd::kDown:
    case cmd::kRight: return true;
    default:
      return false;
  }
}

void set_background(QPushButton* b, const QColor& c) {
  QPalette p = b->palette();
  p.setColor(QPalette::Button, c);
  b->setPalette(p);
}
}  // namespace

namespace {
// texts: 827
void tell_damaged_file(const Bytes& path) { show_message(text(827) + path); }
}  // namespace

void fill_button_bar(VorlanForm& v) {
  rt::Trap t(text(2701));
  State& s = state();
  Bytes bar, profile;
  // Both files are only read here: an installation on a read-only share
  // reads them as well as any other (a missing one reads as empty).
  t([&] { bar = rt::file_bytes(kBarButtonsPath); });
  // A damaged file gives what it can: the buttons are filled all the same
  // and the user is told once, not once a record.
  const BarFile f = read_bar_file(bar);
  for (int i = 1; i <= kBarButtonCount; ++i) {
    const BarButton& b = f.buttons[size_t(i)];
    s.dos_button_codes[size_t(i)] = b.code;
    // A caption longer than its button takes two lines and a smaller font
    // rather than losing both its ends.
    t([&] { forms::set_wrapped_caption(v.dos[i], b.code == 2998 ? QString() : rt::to_qstring(b.caption)); });
  }
  if (f.damaged) tell_damaged_file(kBarButtonsPath);
  // The panel reads its profile page by page; a damaged one is told here,
  // once for the run.
  t([&] { profile = rt::file_bytes(kPanelProfilePath); });
  if (read_panel_profile(profile).damaged) tell_damaged_file(kPanelProfilePath);
}

void dos_MouseDown(VorlanForm& v, int k, Qt::MouseButton button) {
  State& s = state();
  commands::State& c = commands::state();
  rt::Trap t("dos_MouseDown ");
  if (c.long_operation_state == 1) return;
  t([&] {
    v.lastmensaje->hide();
    v.lastmensajeb->hide();
    v.lastmensajec->hide();
  });
  if (button == Qt::LeftButton) {
    const int code = s.dos_button_codes[size_t(k)];
    // An emptied button (its code before or after a restart) holds no command.
    if (code == 2998 || code == 29982) return;
    if (bar_view_code(code)) {
      c.view_command = code;
    } else {
      // texts: 2417 2448-2458
      const Bytes busy = text(2417);
      if (commands::panel_busy()) {
        t([&] { frame::show_message(busy); });
        return;
      }
      if (c.current_command != 0) {
        const int m = s.app_mode;
        const bool compensation = compensation_mode(m);
        c.pending_command = c.saved_command = c.menu_page = 0;
        c.uno_button_colours[13] = c.uno_button_colours[14] = 0;
        v.masinfo->hide();
        c.current_command = 0;
        t([&] {
          for (int b = 1; b <= 18; ++b) {
            v.uno[b]->show();
            v.uno[b]->setCursor(Qt::ArrowCursor);
          }
          if (compensation) {
            v.uno[6]->hide();
            v.uno[12]->hide();
          }
          const std::pair<int, int> captions[] = {{1, 2448}, {2, 2449},  {3, 2450},  {4, 2451},
                                                  {5, 2452}, {8, 2453},  {9, 2454},  {10, 2455},
                                                  {13, 2456}, {14, 2457}, {15, 2458}};
          for (auto [b, n] : captions) v.uno[b]->setText(rt::to_qstring(text(n)));
          if (m == 17) {
            for (int b : {3, 4, 5}) v.uno[b]->setCursor(Qt::ForbiddenCursor);
          }
          for (int b : {7, 11, 16, 17}) v.uno[b]->hide();
          if (compensation) {
            for (int b : {1, 2, 5, 6, 8, 12, 15}) v.uno[b]->hide();
          }
        });
        c.menu_page = 0;
      }
      c.current_command = code;
    }
    c.arm_from_dos_bar = 1;
    commands::uno_Click(0);
  } else if (button == Qt::RightButton) {
    s.current_dos_button = k;
    // texts: 2459 2460
    t([&] { templates::open_shared_popup(templates::kBarButtonOwner, 0, {{0, text(2459)}, {1, text(2460)}}); });
  }
}

void dos_MouseMove(VorlanForm& v, int k) {
  State& s = state();
  if (commands::state().long_operation_state == 1) return;
  rt::Trap t("dos_MouseMove ");
  if (s.bar_assign_pending == 1) {
    s.current_dos_button = k;
    t([&] { menudos(s.bar_assign_code, k); });
  }
  s.bar_assign_pending = 0;
  t([&] {
    if (s.hovered_dos_button >= 1 && s.hovered_dos_button <= 48)
      set_background(v.dos[s.hovered_dos_button], platform::system_colour(15));
    set_background(v.dos[k], platform::palette_colour(4));
  });
  s.hovered_dos_button = k;
}

void contextual_Click(VorlanForm& v, int index) {
  State& s = state();
  rt::Trap t("contextual_Click ");
  if (s.popup_menu_owner == 1) {
    if (index == 0) {
      int answer = platform::kCancel;
      // texts: 4554
      t([&] {
        answer = frame::show_message(text(4554), int(platform::kOkCancel) | int(platform::kDefault2));
      });
      if (answer == platform::kOk) menudos(30000, s.current_dos_button);
    } else if (index == 1) {
      InputtextForm& f = Inputtext();
      t([&] {
        f.Text1->setPlainText(v.dos[s.current_dos_button]->text());
        const QRect g = v.frameGeometry();
        f.move(g.x() + g.width() * 2 / 3, g.y() + g.height() / 2);
        f.show();
        f.raise();
      });
      commands::state().command_panel_active = 1;
    }
  } else if (const int o = s.popup_menu_owner;
             o == templates::kCombinedDropOwner || o == templates::kCombinedCloseOwner) {
    video::combined_popup_Click(o, index);
  } else if (o <= templates::kFramePictureOwner && o > templates::kFramePictureOwner - templates::kFramePictureCount) {
    video::frame_picture_popup_Click(templates::kFramePictureOwner - o, index);
  } else {
    templates::popup_actions_Click(index);
  }
  s.popup_menu_owner = 0;
}

}  // namespace app
