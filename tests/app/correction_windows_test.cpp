// The correction window and the association panel as windows in the
// curve-correction application: their size, closing, Enter and leaving a
// box, help lines, and the picks and closing of the association panel.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "app/fuzz/correction_inputs.h"
#include "app_fixture.h"
#include "cad_io/file_menu.h"
#include "commands/options.h"
#include "correction/asociar.h"
#include "correction/corr_curv.h"
#include "correction/correction_menus.h"
#include "correction/panel_help.h"
#include "correction/state.h"
#include "frame/command_state.h"
#include "frame/formatting.h"
#include "frame/slots.h"
#include "frame/texts.h"
#include "geometry/model.h"

namespace {

class CorrectionWindows : public AppTest {
 protected:
  CorrectionWindows() {
    correction::menu_state() = {};
    correction::state() = {};
    started = !start(17);
    kept_repaint = frame::upcalls().repaint;
    frame::upcalls().repaint = [this] { ++repaints; };
  }
  ~CorrectionWindows() override { frame::upcalls().repaint = kept_repaint; }
  static rt::Bytes caption(std::map<int, QAction*>& items, int index) { return rt::from_qstring(items.at(index)->text()); }
  static rt::Bytes help_box() { return rt::from_qstring(forms::Vorlan().textoinf->text()); }
  static void move_over(QWidget* w) {
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
  // The help line of a record as the table holds it.
  static rt::Bytes help_record(int record) {
    return frame::help_text(rt::files().get(frame::kPanelHelpTableFile, record));
  }
  // Two straight curves 100 long, 10 apart, read as curves 1 and 2.
  void read_curves() {
    constexpr const char* kFile = "c:\\K_T_R\\temp\\lines.vda";
    drive.write_text(kFile,
                     "LINES = HEADER / 1\n"
                     "two straight curves\n"
                     "C1 = CURVE / 1, 0., 1., 2, 0., 100., 0., 0., 0., 0.\n"
                     "C2 = CURVE / 1, 0., 1., 2, 0., 100., 10., 0., 0., 0.\n");
    drive.boxes().queue(rt::Bytes(kFile));
    cad_io::gesvdb_new();
  }
  // The labels and buttons of a window, where they are and what they say.
  struct Placed {
    QWidget* widget;
    QPoint pos;
    QString full;
  };
  using Captions = std::vector<Placed>;
  static QString caption_text(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) ? static_cast<const QLabel*>(w)->text()
                                          : static_cast<const QPushButton*>(w)->text();
  }
  static Captions captions_of(QWidget& window) {
    Captions out;
    for (QWidget* w : window.findChildren<QWidget*>())
      if (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)) out.push_back({w, w->pos(), caption_text(w)});
    return out;
  }
  // Every caption in its place, whole, and as wide as what of it is visible:
  // up to the first control on top of it on its right, and the window's edge.
  static void expect_whole_at_their_places(QWidget& window, const Captions& placed) {
    for (const Placed& p : placed) {
      QWidget* w = p.widget;
      SCOPED_TRACE(p.full.toStdString());
      int right = w->geometry().right();
      for (QWidget* o : w->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect r = o->geometry();
        if (o != w && r.left() > w->x() && r.top() < w->geometry().bottom() && r.bottom() > w->y())
          right = std::min(right, r.left() - 1);
      }
      right = std::min(right, window.width() - 1 - w->parentWidget()->mapTo(&window, QPoint(0, 0)).x());
      EXPECT_EQ(w->pos(), p.pos);
      EXPECT_EQ(caption_text(w), p.full);
      EXPECT_LE(QFontMetrics(w->font()).horizontalAdvance(p.full), right - w->x() + 1);
    }
  }
  // The same in English, at the same places, and back in Spanish.
  static void expect_whole_in_both_languages(QWidget& window, const Captions& placed) {
    expect_whole_at_their_places(window, placed);
    commands::verdost_Click(1);
    ASSERT_EQ(frame::state().language, 2);
    QCoreApplication::processEvents();  // the captions are fitted when the window is laid out again
    Captions english = placed;
    int changed = 0;
    for (Placed& p : english) {
      // An elided caption keeps its whole text as its tooltip.
      p.full = caption_text(p.widget);
      if (p.full.endsWith(QChar(0x2026))) p.full = p.widget->toolTip();
      changed += p.full != std::find_if(placed.begin(), placed.end(), [&](const Placed& q) {
                             return q.widget == p.widget;
                           })->full;
    }
    EXPECT_GE(changed, 3);  // the captions speak English
    expect_whole_at_their_places(window, english);
    commands::verdost_Click(0);
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    const auto& all = drive.boxes().records();
    for (size_t i = first_box; i < all.size(); ++i)
      if (all[i].kind == platform::ScriptedDialogs::Record::kMessage) out.push_back(all[i].message.text);
    return out;
  }

  bool started = false;
  int repaints = 0;
  size_t first_box = 0;
  std::function<void()> kept_repaint;
};

TEST_F(CorrectionWindows, TheCorrectionWindowKeepsToItsFrameAndHidesWhenClosed) {
  ASSERT_TRUE(started);
  auto& f = correction::Corr_Curv();
  auto& v = forms::Vorlan();
  f.show();
  v.ver_menu.at(0)->setChecked(true);
  const QGroupBox* frame = f.opciones_frame.at(1);
  const int wide = (frame->x() * 15 + frame->width() * 15 + 130) / 15;
  const int tall = (frame->y() * 15 + frame->height() * 15 + 400) / 15;
  f.resize(wide + 200, tall + 300);
  EXPECT_NEAR(f.frameGeometry().width(), wide, 1);
  EXPECT_NEAR(f.frameGeometry().height(), tall, 1);
  f.resize(wide - 60, tall - 90);  // smaller is the user's choice
  EXPECT_EQ(f.width(), wide - 60);
  EXPECT_EQ(f.height(), tall - 90);

  // The title bar's close hides the window and clears the view menu's mark;
  // the boxes keep what they hold.
  f.Text15.at(7)->setText("40");
  bool cancel = false;
  correction::corrcurvForm_QueryUnload(cancel, 0);
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(v.ver_menu.at(0)->isChecked());
  EXPECT_EQ(rt::from_qstring(f.Text15.at(7)->text()), "40");
  // A close by the program goes on.
  cancel = false;
  correction::corrcurvForm_QueryUnload(cancel, 1);
  EXPECT_FALSE(cancel);
}

// Every caption shows whole in the platform's font at its designed place;
// a window made too small elides the captions it cuts, and they come back
// whole when it grows again.
TEST_F(CorrectionWindows, CaptionsAreReadableAtTheirDesignedPlaces) {
  ASSERT_TRUE(started);
  auto& f = correction::Corr_Curv();
  const Captions placed = captions_of(f);
  ASSERT_GE(placed.size(), 25u);
  f.show();
  expect_whole_in_both_languages(f, placed);
  EXPECT_TRUE(f.Command4.at(2)->font().italic());

  // Narrower than the frame: the captions cut by the edge are elided.
  f.resize(160, f.height());
  const QLabel* cut = f.Label10.at(0);  // "Inicio otra curva", on the right
  EXPECT_TRUE(cut->text().endsWith(QChar(0x2026))) << cut->text().toStdString();
  EXPECT_EQ(cut->toolTip(), std::find_if(placed.begin(), placed.end(), [&](const Placed& p) {
                              return p.widget == cut;
                            })->full);
  f.resize(400, f.height());
  for (const Placed& p : placed) EXPECT_EQ(caption_text(p.widget), p.full);
  EXPECT_TRUE(cut->toolTip().isEmpty());
}

// The association panel at its designed places (twips over 15), its
// captions whole in the platform's font.
TEST_F(CorrectionWindows, TheAssociationPanelKeepsItsDesignedPlaces) {
  ASSERT_TRUE(started);
  auto& a = correction::Asociar();
  const std::pair<QWidget*, QRect> designed[] = {
      {a.Command4.at(8), {8, 24, 105, 17}},  {a.Text12.at(2), {120, 24, 89, 19}},
      {a.Text15.at(9), {296, 8, 41, 19}},    {a.Text15.at(1), {296, 56, 41, 19}},
      {a.Text12.at(3), {224, 112, 105, 19}}, {a.Command4.at(2), {192, 144, 89, 25}},
      {a.Command4.at(5), {24, 152, 137, 17}}};
  for (const auto& [w, r] : designed) EXPECT_EQ(w->geometry(), r) << w->objectName().toStdString();
  const Captions placed = captions_of(a);
  ASSERT_EQ(placed.size(), 11u);
  a.show();
  expect_whole_in_both_languages(a, placed);
  a.hide();
}

TEST_F(CorrectionWindows, EnterRunsTheBoxAgainAndLeavingATextBoxRepaints) {
  ASSERT_TRUE(started);
  auto& f = correction::Corr_Curv();
  auto& v = forms::Vorlan();
  f.Text15.at(0)->setText("12.5");
  // The caption is changed behind the box's back; Enter writes it again.
  v.crea_puntos.at(7)->setText("x");
  v.anade_puntos.at(6)->setText("x");
  repaints = 0;
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(f.Text15.at(0), &enter);
  EXPECT_EQ(caption(v.crea_puntos, 7), frame::text(173) + "12.5");
  EXPECT_EQ(caption(v.anade_puntos, 6), frame::text(172) + "12.5");
  EXPECT_EQ(repaints, 1);
  // Another key does nothing; Enter in a tension box runs its change, no repaint.
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(f.Text15.at(0), &other);
  v.curva_corregida.at(3)->setText("x");
  QApplication::sendEvent(f.Text12.at(2), &enter);
  EXPECT_EQ(caption(v.curva_corregida, 3), frame::text(158) + frame::formato(1.0, " ######0.0## "));
  EXPECT_EQ(repaints, 1);
  // Leaving any Text15 box repaints, changed or not.
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(f.Text15.at(4), &out);
  EXPECT_EQ(repaints, 2);
  // The range and add boxes set their parameters as typed.
  f.Text15.at(4)->setText("0.25");
  f.Text15.at(8)->setText("0.75 end");
  EXPECT_EQ(correction::state().range_start_parameter, 0.25);
  EXPECT_EQ(correction::state().add_end_parameter, 0.75);
}

TEST_F(CorrectionWindows, EveryControlShowsItsHelpLineAndAFrameClearsIt) {
  ASSERT_TRUE(started);
  auto& f = correction::Corr_Curv();
  struct Control {
    QWidget* widget;
    int record;
  };
  const Control controls[] = {{f.Check1.at(1), 4},   {f.Command4.at(1), 7},  {f.Command4.at(3), 18},
                              {f.Label10.at(6), 19}, {f.Label10.at(1), 30},  {f.Label11.at(3), 31},
                              {f.Label12.at(1), 34}, {f.Option2.at(4), 37},  {f.Text12.at(1), 40},
                              {f.Text13.at(1), 41},  {f.Text15.at(8), 48},   {f.Command4.at(11), 9}};
  for (const Control& c : controls) {
    SCOPED_TRACE(c.record);
    move_over(c.widget);
    EXPECT_FALSE(help_record(c.record).empty());
    EXPECT_EQ(help_box(), help_record(c.record));
    EXPECT_EQ(commands::state().help_text_shown, 1);
  }
  move_over(f.Frame3.at(1));
  EXPECT_EQ(help_box(), "");
  EXPECT_EQ(commands::state().help_text_shown, 0);
  // Every record of both windows has its line in the table.
  for (int record = 4; record <= 67; ++record) EXPECT_FALSE(help_record(record).empty()) << record;
}

// A help table cut short: the first hover past its end tells the table and
// the record once; later ones show an empty line and no box.
TEST_F(CorrectionWindows, AHelpTableCutShortIsToldOnce) {
  ASSERT_TRUE(started);
  const std::string path = rt::files().path(frame::kPanelHelpTableFile);
  const std::string whole = drive.read(path);
  ASSERT_GE(whole.size(), 48u * frame::kHelpRecord);
  rt::files().close(frame::kPanelHelpTableFile);
  rt::files().close(91);
  rt::files().open_output(91, path);
  rt::files().close(91);
  rt::files().open_binary(91, path);
  rt::files().put_bytes(91, 1, whole.substr(0, 10 * frame::kHelpRecord));
  rt::files().close(91);
  rt::files().open_random(frame::kPanelHelpTableFile, path, frame::kHelpRecord);
  auto& f = correction::Corr_Curv();
  const size_t before = drive.boxes().count();
  move_over(f.Check1.at(1));  // record 4, in the table
  EXPECT_EQ(help_box(), help_record(4));
  for (QWidget* past : {static_cast<QWidget*>(f.Text15.at(8)), static_cast<QWidget*>(f.Command4.at(3))}) {
    move_over(past);
    EXPECT_EQ(help_box(), "");
  }
  ASSERT_EQ(drive.boxes().count(), before + 1);
  const std::string told = drive.boxes().asked(before).text();
  EXPECT_NE(told.find("textvari"), std::string::npos) << told;
  EXPECT_EQ(told.substr(told.size() - 2), "48") << told;
}

TEST_F(CorrectionWindows, TheAssociationPanelsHoverTextsAndClosing) {
  ASSERT_TRUE(started);
  auto& a = correction::Asociar();
  auto& v = forms::Vorlan();
  move_over(a.Command4.at(1));
  EXPECT_EQ(help_box(), help_record(51));
  EXPECT_EQ(rt::from_qstring(a.Command4.at(1)->toolTip()), frame::text(100, 101));
  move_over(a.Text15.at(1));
  EXPECT_EQ(help_box(), help_record(67));
  move_over(&a);
  EXPECT_EQ(help_box(), "");

  // Closing from the title bar while a command waits: text 2417, it stays.
  read_curves();
  auto& cs = correction::state();
  cs.origin_curve = 1, cs.destination_curve = 2;
  auto& g = geometry::model();
  g.curve_table.at(3, 1) = g.curve_table.at(3, 2) = 11;
  a.show();
  v.ver_menu.at(2)->setChecked(true);
  commands::state().command_panel_active = 1;
  frame::command_state().current_command = 51;
  first_box = drive.boxes().count();
  bool cancel = false;
  correction::asociarForm_QueryUnload(cancel, 0);
  EXPECT_TRUE(cancel);
  EXPECT_TRUE(a.isVisible());
  EXPECT_EQ(messages(), std::vector<std::string>{frame::text(2417)});
  // Free: hidden, unmarked, both curves back to colour 10, repainted.
  commands::state().command_panel_active = 0;
  repaints = 0;
  cancel = false;
  correction::asociarForm_QueryUnload(cancel, 0);
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(a.isVisible());
  EXPECT_FALSE(v.ver_menu.at(2)->isChecked());
  EXPECT_EQ(g.curve_table.at(3, 1), 10);
  EXPECT_EQ(g.curve_table.at(3, 2), 10);
  EXPECT_EQ(repaints, 1);
}

}  // namespace

namespace {

// What fuzzing kept of the correction readers' inputs reads without a fault.
TEST(CorrectionFuzzReplay, KeptInputsOfTheThreeReaders) {
  // A failing read is passed over (Ignore), as the fuzzer's throw ends it.
  rt::set_reporter([](int&, std::string&) { return 5; });
  struct Reader {
    const char* folder;
    void (*run)(std::string_view);
  };
  for (const Reader r : {Reader{"point_file", correction_fuzz::point_file},
                         Reader{"sampled_file", correction_fuzz::sampled_file},
                         Reader{"text_block", correction_fuzz::text_block}}) {
    const QDir dir(QStringLiteral(KTR_SOURCE_DIR "/tests/app/fixtures/fuzz/") + r.folder);
    const QStringList names = dir.entryList(QDir::Files);
    EXPECT_FALSE(names.isEmpty()) << r.folder;
    for (const QString& name : names) {
      SCOPED_TRACE(name.toStdString());
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray bytes = f.readAll();
      r.run(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
  }
}

}  // namespace
