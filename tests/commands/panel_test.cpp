// The command panel: pages and paging, arming with its refusals, the confirm
// rows, and the selection files.
#include "panel_fixture.h"

#include <map>

#include "forms/side_forms.h"
#include "commands/panel_parts.h"
#include "forms/puntosurf.h"
#include "view/state.h"

namespace {

using commands::SelectionFile;

TEST(PanelPaging, BackAndForwardFollowThePageTable) {
  // Shown page, back and forward in other modes, back and forward in the
  // skipping group (17, 18, 20).
  const int table[][5] = {{0, 14, 1, 14, 1},   {1, 14, 2, 14, 2},   {2, 1, 3, 1, 7},     {3, 2, 4, 2, 7},
                          {4, 3, 7, 2, 7},     {7, 4, 8, 2, 8},     {8, 7, 9, 7, 9},     {9, 8, 10, 8, 10},
                          {10, 9, 11, 9, 11},  {11, 10, 13, 10, 13}, {13, 11, 14, 11, 14}, {14, 13, 15, 13, 15},
                          {15, 14, 1, 14, 1},  {16, 14, 1, 14, 1},  {17, 14, 1, 14, 1}};
  for (const auto& row : table) {
    SCOPED_TRACE(row[0]);
    EXPECT_EQ(commands::page_back(row[0], 2), row[1]);
    EXPECT_EQ(commands::page_forward(row[0], 2), row[2]);
    EXPECT_EQ(commands::page_back(row[0], 18), row[3]);
    EXPECT_EQ(commands::page_forward(row[0], 18), row[4]);
  }
}

TEST_F(PanelTest, EveryPageOpensFromTheGeneralPageAndPagesWithoutArming) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  for (int page : {1, 2, 3, 4, 7, 8, 9, 10, 11, 13, 14, 15}) {
    SCOPED_TRACE(page);
    click(18);
    ASSERT_EQ(c.menu_page, 0);
    click(page == 4 ? 12 : page);  // general-page button 4 is unavailable
    if (page == 4) {
      click(12), click(12), click(12);  // 1 -> 2 -> 3 -> 4
    }
    EXPECT_EQ(c.menu_page, page);
    EXPECT_EQ(c.current_command, 0);
    EXPECT_EQ(c.pending_command, 0);
  }
  // Page 7 hides button 17; page 9 in the general application shows 3, 5, 9, 11.
  open_page(7);
  EXPECT_EQ(shown().count(17), 0u);
  EXPECT_EQ(caption(1), text_of(3477));
  open_page(9);
  EXPECT_EQ(shown(), (std::set<int>{1, 2, 3, 5, 6, 7, 9, 11, 12, 18}));
  // Button 5 of the general page opens nothing.
  click(18);
  click(5);
  EXPECT_EQ(c.menu_page, 0);
  EXPECT_EQ(caption(1), text_of(4349));
}

// Every button a command page shows in the general application, with the
// text the page table gives it, whose words name what its code does, and the
// code the panel then echoes (the arming turns some into the code of their
// first step). No other button of a page shows but the paging three.
TEST_F(PanelTest, EveryPageButtonsCaptionNamesTheCommandItArms) {
  ASSERT_TRUE(started);
  const struct {
    int page, button;
    int text;  // 0: a caption the page sets as it is
    const char* caption;
    int armed;  // 0: nothing echoed
  } rows[] = {
      {1, 1, 4362, "Programa 1", 1}, {1, 2, 4363, "Programa 2", 2}, {1, 3, 4364, "Programa 3", 3},
      {1, 4, 4365, "Programa 4", 4}, {1, 5, 4366, "Programa 5", 5}, {1, 8, 4367, "Programa 6", 8},
      {1, 9, 4368, "Programa 7", 9}, {1, 10, 4369, "Programa 8", 10}, {1, 11, 4370, "Programa 9", 11},
      {1, 14, 4371, "Programa 10", 14}, {1, 15, 4372, "Programa 11", 15}, {2, 1, 4373, "Puntos", 19},
      {2, 3, 4374, "Curva de trayect.", 21}, {2, 8, 4375, "Rectas por puntos", 26}, {2, 13, 4376, "Curva por puntos", 31},
      {2, 15, 4377, "Curva por polos", 33}, {2, 17, 4378, "Valores", 35}, {3, 1, 0, "Util", 37},
      {3, 2, 3462, "Inicio rango", 38}, {3, 3, 3463, "Mecanizar", 0}, {3, 5, 3464, "Invertir elemento", 41},
      {3, 7, 3465, "Límite pasada 1", 43}, {3, 8, 0, "Fin", 44}, {3, 9, 3466, "Mecanizar contorno nuevo", 45},
      {3, 10, 3467, "Sobreespesor 1", 46}, {3, 11, 0, "EP", 47}, {3, 13, 3468, "Límite pasada 2", 49},
      {3, 14, 3469, "Curva entera", 50}, {3, 15, 3470, "Elegir curva", 51}, {3, 16, 3471, "Cambiar lado", 52},
      {3, 17, 3472, "Invertir sentido", 53}, {4, 1, 3473, "Procesos", 55}, {4, 3, 3474, "Editar proceso", 57},
      {4, 5, 3475, "Renombrar proceso", 59}, {4, 13, 3476, "Ejecutar proceso", 67}, {7, 1, 3477, "Elegir curva", 51},
      {7, 2, 3478, "Inicio rango", 38}, {7, 3, 3479, "Final rango", 44}, {7, 4, 3480, "Crear puntos", 0},
      {7, 5, 3481, "Borrar puntos", 113}, {7, 7, 3482, "Parámetro inicio", 115}, {7, 8, 3483, "Parámetro final", 116},
      {7, 9, 3484, "Añadir puntos", 117}, {7, 10, 3485, "Añadir pts medidos", 118}, {7, 11, 3486, "Añadir punto", 119},
      {7, 13, 3487, "Generar resto", 121}, {7, 14, 3488, "Calcular curva", 122}, {7, 15, 3489, "Guardar curva", 123},
      {7, 16, 3490, "-", 124}, {8, 1, 4379, "Guardar puntos", 127}, {8, 3, 4382, "Partir", -141},
      {8, 4, 4383, "Suavizar recta", -148}, {8, 7, 4380, "Explotar curva", 133}, {8, 10, 5074, "Redondear con arco", -148},
      {8, 13, 4381, "Encadenar", 139}, {9, 1, 3491, "Ocultar", 145}, {9, 2, 3492, "Borrar", 146},
      {9, 3, 3494, "Ocultar trayect.", 147}, {9, 5, 3495, "Guías", 149}, {9, 7, 3493, "Mostrar", 151},
      {9, 9, 3496, "Mostrar trayect.", 153}, {9, 11, 3497, "Guías b", 155}, {10, 1, 3498, "Verificar", 163},
      {10, 3, 3499, "Segmentos", 165}, {10, 5, 3500, "Normales", 167}, {10, 7, 3501, "Trayectoria", 169},
      {10, 8, 3502, "Retroceso", 170}, {10, 9, 3503, "Elementos", 171}, {10, 11, 3504, "Punto", 173},
      {10, 13, 3505, "Zonas", 175}, {10, 14, 3506, "Repasos", 176}, {10, 16, 3507, "Paso segmentos", 178},
      {11, 1, 3509, "Sistemas", 181}, {11, 2, 3510, "Sistema base", 182}, {11, 3, 3511, "Listar sistemas", 183},
      {11, 7, 3512, "Copiar a sistema", 187}, {11, 13, 3513, "Borrar sistema", 193}, {11, 17, 3514, "Sistema por 3 ptos", 197},
      {13, 1, 3515, "Planta", 217}, {13, 2, 3516, "Alzado", 218}, {13, 3, 3517, "Perfil", 219},
      {13, 4, 3518, "Isométrica", 220}, {13, 5, 3519, "Planta pieza", 221}, {13, 7, 3520, "Redibujar", 223},
      {13, 8, 3521, "Encuadrar", 224}, {13, 9, 3522, "-", 225}, {13, 13, 3523, "Zoom ventana +", 229},
      {13, 14, 3524, "Zoom ventana -", 230}, {13, 15, 3525, "Centrar", 231}, {13, 16, 3526, "-", 232},
      {13, 17, 3527, "-", 233}, {14, 1, 3528, "Girar X-", 235}, {14, 2, 3529, "Girar Y-", 236},
      {14, 3, 3530, "Girar Z-", 237}, {14, 4, 0, "Up", 238}, {14, 5, 0, "Left", 239},
      {14, 7, 3531, "Girar X+", 241}, {14, 8, 3532, "Girar Y+", 242}, {14, 9, 3533, "Girar Z+", 243},
      {14, 10, 0, "Down", 244}, {14, 11, 3534, "Derecha", 245}, {15, 7, 4384, "Puntos superficie", -152},
      {15, 13, 5075, "Puntos de borde", 265}, {15, 14, 5076, "Palpador", 266}, {15, 15, 4385, "Borde", 267},
      {15, 16, 5077, "Máquina", 268}, {15, 17, 4386, "Puntos en curva", 269},
  };
  auto& c = commands::state();
  std::map<int, std::set<int>> shown_on;
  for (const auto& r : rows) shown_on[r.page].insert(r.button);
  for (auto& [page, buttons] : shown_on) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    c = {};
    click(18);
    open_page(page);
    ASSERT_EQ(c.menu_page, page);
    buttons.insert({6, 12, 18});
    EXPECT_EQ(shown(), buttons);
  }
  add_curve({{{0, 0, 0}, {10, 0, 0}}});  // the current curve, which the range and point commands ask for
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "page " << r.page << " button " << r.button);
    c = {};
    frame::state().int_settings[frame::kRegisteredCurveCount] = 1;
    frame::state().int_settings[frame::kCurrentCurve] = 1;
    frame::state().int_settings[frame::kCurrentCurveClosed] = 1;  // the whole curve's second value
    click(18);
    open_page(r.page);
    ASSERT_EQ(c.menu_page, r.page);
    EXPECT_FALSE(forms::Vorlan().uno.at(r.button)->isHidden());
    EXPECT_EQ(caption(r.button), QString::fromUtf8(r.caption));
    if (r.text != 0) {
      EXPECT_EQ(caption(r.button), text_of(r.text));
    }
    click(r.button);
    if (r.armed != 0) {
      EXPECT_EQ(forms::Vorlan().textoinf->text().trimmed(), QString::number(r.armed));
    }
    c.command_panel_active = 0;
  }
}

// The view page does what its captions say: a redraw keeps the view, the
// fit fills the surface with the drawing, the window zooms and the re-centre
// wait for picks, and the part plan is a standard view.
TEST_F(PanelTest, TheViewPageButtonsDoWhatTheirCaptionsSay) {
  ASSERT_TRUE(started);
  add_curve({{{0, 0, 0}, {10, 0, 0}}});
  auto& c = commands::state();
  view::State& v = view::state();
  auto press = [&](int b) {
    c = {};
    open_page(13);
    click(b);
  };
  press(1);  // the plan, fitted to the curve
  const double fitted = v.view_scale_x;
  v.view_scale_x *= 0.25, v.view_scale_y *= 0.25, v.view_origin_x += 3;
  const double scale = v.view_scale_x, origin = v.view_origin_x;
  press(7);  // "Redibujar"
  EXPECT_EQ(v.view_scale_x, scale);
  EXPECT_EQ(v.view_origin_x, origin);
  press(8);  // "Encuadrar"
  EXPECT_NEAR(v.view_scale_x, fitted, 1e-2 * fitted);
  const double now = v.view_scale_x;
  for (int b : {13, 14, 15}) {  // "Zoom ventana +", "Zoom ventana -", "Centrar"
    press(b);
    EXPECT_EQ(c.current_command, 216 + b);
    EXPECT_EQ(v.view_scale_x, now);
  }
  frame::state().standard_view = 2;
  press(5);  // "Planta pieza"
  EXPECT_EQ(frame::state().standard_view, 4);
  EXPECT_NEAR(v.view_scale_x, fitted, 1e-2 * fitted);
}

TEST_F(PanelTest, TheCorrectionApplicationSkipsPagesThreeAndFour) {
  forms::unload_all_forms();
  frame::state() = {};
  commands::state() = {};
  ASSERT_FALSE(start(17));
  auto& c = commands::state();
  click(18);
  EXPECT_TRUE(commands::unavailable(3));
  EXPECT_TRUE(forms::Vorlan().uno.at(15)->isHidden());
  click(3);  // unavailable: ignored
  EXPECT_EQ(c.menu_page, 0);
  click(2);
  click(12);
  EXPECT_EQ(c.menu_page, 7);
  click(6);
  EXPECT_EQ(c.menu_page, 2);
  open_page(10);
  EXPECT_EQ(shown(), (std::set<int>{1, 5, 6, 11, 12, 17, 18}));
  EXPECT_EQ(caption(17), text_of(3508));
}

TEST_F(PanelTest, ACorrectionRangeWithoutACurveIsRefusedAndNothingStaysArmed) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  // Page 3 button 2 (38) and page 7 button 2 (110, run as 38) alike.
  for (auto [page, b] : {std::pair{3, 2}, std::pair{7, 2}, std::pair{7, 3}}) {
    SCOPED_TRACE(page * 100 + b);
    const size_t before = boxes_with(4438);
    arm(page, b);
    EXPECT_EQ(boxes_with(4438), before + 1);
    EXPECT_EQ(c.current_command, 0);
    EXPECT_EQ(c.pending_command, 0);
    EXPECT_EQ(c.menu_page, page);
  }
  // A refused bar hand-over leaves no hand-over flag behind.
  c.current_command = 44;
  c.arm_from_dos_bar = 1;
  click(0);
  EXPECT_EQ(c.arm_from_dos_bar, 0);
  EXPECT_EQ(c.current_command, 0);
  // With a curve the range arms with its single confirm button.
  frame::state().int_settings[frame::kCurrentCurve] = 3;
  arm(3, 2);
  EXPECT_EQ(c.pending_command, 38);
  EXPECT_EQ(shown(), (std::set<int>{15}));
  EXPECT_EQ(caption(15), text_of(4501));
}

TEST_F(PanelTest, ArmingTheSelectionCommandsLaysOutTheirRowAndClearsExactlyTheCountedRecords) {
  ASSERT_TRUE(started);
  auto& s = frame::state();
  auto& c = commands::state();
  add_curve({{{0, 0, 0}, {10, 0, 0}}});
  add_curve({{{0, 0, 0}, {0, 10, 0}}});
  s.int_settings[frame::kRegisteredCurveCount] = 2;
  s.int_settings[frame::kStoredPointCount] = 3;
  s.int_settings[frame::kToolPathElementCount] = 4;
  select(SelectionFile::Curves, {5, 6, 7, 8, 9, 10, 11, 12});  // longer than the count
  select(SelectionFile::CurvesB, {1, 2});
  select(SelectionFile::Points, {1, 0, 3});
  select(SelectionFile::Paths, {1, 1, 1, 1, 1});
  select(SelectionFile::Guides, {4, 4});
  c.selection_mode = -1;
  arm(9, 1);  // 145, hide the selection
  EXPECT_EQ(c.current_command, 145);
  EXPECT_EQ(c.pending_command, 145);
  EXPECT_EQ(c.command_panel_active, 1);
  EXPECT_EQ(c.selection_mode, 1);
  EXPECT_EQ(selection(SelectionFile::Curves), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(selection(SelectionFile::CurvesB), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(selection(SelectionFile::Points), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(selection(SelectionFile::Paths), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_TRUE(selection(SelectionFile::Guides).empty());
  EXPECT_EQ(shown(), (std::set<int>{13, 14, 16, 17}));
  EXPECT_EQ(caption(16), text_of(4514));
  EXPECT_EQ(face(13), platform::palette_colour(14));
  EXPECT_EQ(face(14), platform::palette_colour(7));
  EXPECT_TRUE(forms::Selem().isVisible());
  // Button 14 deselects and swaps the marks; button 17 returns to page 9.
  click(14);
  EXPECT_EQ(c.selection_mode, -1);
  EXPECT_EQ(c.uno_button_colours[14], 14);
  click(17);
  EXPECT_EQ(c.menu_page, 9);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.uno_button_colours[13], 0);
}

TEST_F(PanelTest, TheCurveStepperButtonsAreAvailableWhereTheirStagesUseThem) {
  ASSERT_TRUE(started);
  arm(3, 15);  // 51, curve after minimisation
  EXPECT_EQ(commands::state().pending_command, 51);
  EXPECT_FALSE(commands::unavailable(15));
  EXPECT_FALSE(commands::unavailable(16));
  arm(18, 0);
  open_page(3);
  commands::state() = {};
  open_page(9);
  click(1);
  EXPECT_TRUE(commands::unavailable(15) || forms::Vorlan().uno.at(15)->isHidden());
}

TEST_F(PanelTest, TheSplitAndTheSmoothingWaitUnderTheirOwnCodes) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  arm(8, 3);  // 129
  EXPECT_EQ(c.current_command, -141);
  EXPECT_EQ(c.pending_command, -140);
  EXPECT_EQ(face(13), platform::palette_colour(14));
  EXPECT_EQ(caption(15), text_of(4478));
  c = {};
  c.line_smoothing_distance = 0.005;
  arm(8, 10);  // 136, smoothing by a distance
  EXPECT_EQ(c.current_command, -148);
  EXPECT_EQ(c.pending_command, -147);
  EXPECT_EQ(c.line_smoothing_mode, 2);
  EXPECT_EQ(forms::Entradadatos().Text1.at(0)->text(), QStringLiteral("5.0"));
  EXPECT_EQ(shown(), (std::set<int>{13, 14, 15, 16, 17, 18}));
  EXPECT_EQ(caption(18), text_of(4485));
}

TEST_F(PanelTest, ASecondLevelCommandArmsAtOnceAndEchoesItsCode) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  c.current_command = 145;
  c.arm_from_dos_bar = 1;
  c.menu_page = 3;  // whatever page is shown
  click(0);
  EXPECT_EQ(c.current_command, 145);
  EXPECT_EQ(c.pending_command, 145);
  EXPECT_EQ(c.arm_from_dos_bar, 0);
  EXPECT_TRUE(forms::Vorlan().textoinf->text().contains("145"));
  // A button no stage takes reaches the main menu, which refuses it while a
  // command is armed.
  c = {};
  arm(2, 1);  // 19, picked points
  EXPECT_EQ(c.pending_command, 19);
  click(13);
  EXPECT_EQ(boxes_with(2417), 1u);
  EXPECT_EQ(c.pending_command, 19);
  click(15);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.menu_page, 2);
  // A check command without a confirmation of its own still cancels.
  arm(10, 3);  // 165
  ASSERT_EQ(c.pending_command, 165);
  click(17);
  EXPECT_EQ(c.pending_command, 0);
  EXPECT_EQ(c.command_panel_active, 0);
  EXPECT_EQ(c.menu_page, 10);
}

TEST_F(PanelTest, ButtonEighteenResetsTheCodesButNotUnderTheSmoothing) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  c.current_command = c.pending_command = c.saved_command = 147;
  c.command_panel_active = 0;
  click(18);
  EXPECT_EQ(c.current_command, 0);
  EXPECT_EQ(c.pending_command, 0);
  c.current_command = -148;
  c.pending_command = -147;
  c.command_panel_active = 1;
  click(18);
  EXPECT_EQ(c.pending_command, -147);
  c.long_operation_state = 1;
  c.pending_command = 0;
  click(18);
  EXPECT_EQ(c.current_command, -148);
}

TEST_F(PanelTest, HoverShowsTheItemsTextAndKeepsAMarkedButtonsColour) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  open_page(2);
  commands::uno_MouseMove(3);
  EXPECT_EQ(c.last_hovered_button, 3);
  EXPECT_EQ(face(3), platform::palette_colour(4));
  c.uno_button_colours[13] = 14;
  commands::uno_MouseMove(13);
  EXPECT_EQ(face(13), platform::palette_colour(14));
  EXPECT_EQ(face(3), platform::system_colour(15));
  // Esc during a long computation: "No" asks it to stop.
  c.long_operation_state = 1;
  drive.boxes().queue(platform::kNo);
  commands::uno_KeyDown(1, 27);
  EXPECT_EQ(c.long_operation_state, -1);
}

}  // namespace

namespace {

TEST_F(PanelTest, MeasuringSurfacePointsOpensItsFormsOnTheSurfacePointWithTheCounterAtZero) {
  ASSERT_TRUE(started);
  auto& c = commands::state();
  forms::PuntosurfForm& p = forms::Puntosurf();
  p.Combo1->setCurrentIndex(1);  // edge points the last time
  p.MorphDisplay1->display(7);
  arm(15, 7);  // 259
  EXPECT_TRUE(c.current_command == 259 || c.current_command == -152);
  EXPECT_EQ(c.measurement_type, 1);
  EXPECT_TRUE(p.isVisible());
  EXPECT_TRUE(forms::Sin_Maquina().isVisible());
  EXPECT_TRUE(forms::resultados().isVisible());
  EXPECT_EQ(p.Combo1->currentIndex(), 0);
  EXPECT_EQ(p.MorphDisplay1->intValue(), 0);
  EXPECT_EQ(p.MorphDisplay1->digitCount(), 2);
}

// In the contouring application the path-check page arms the affected
// segments under the pointer (-151) from its button 15.
TEST_F(PanelTest, ThePathCheckPageArmsTheAffectedSegments) {
  ASSERT_TRUE(started);
  frame::state().app_mode = 18;
  open_page(10);
  ASSERT_TRUE(shown().count(15));
  EXPECT_EQ(caption(15), text_of(7760));
  click(15);
  EXPECT_EQ(commands::state().current_command, -151);
}

}  // namespace
