// The machine and serial-settings dialogs and machine_config.dat.

#include <gtest/gtest.h>

#include "forms/machine_forms.h"
#include "frame/command_state.h"
#include "measurement/machine_config.h"
#include "measurement_fixture.h"

namespace {

using namespace measurement;

constexpr const char* kConfig = "c:\\K_T_R\\data\\machine_config.dat";

class MachineConfig : public MeasurementTest {
 protected:
  // The option buttons checked in conexion.
  std::vector<int> checked() {
    std::vector<int> out;
    for (auto& [n, b] : forms::conexion().Option1)
      if (b->isChecked()) out.push_back(n);
    return out;
  }
};

TEST_F(MachineConfig, SerialDialogStoresTheChosenSettingsAndShowsThemAgain) {
  // No file yet: the message, then the defaults on the buttons.
  config_med_Click(2);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], frame::text(1339, 1340));
  EXPECT_EQ(checked(), (std::vector<int>{0, 4, 6, 10, 12, 17}));
  EXPECT_EQ(frame::command_state().command_panel_active, 1);
  // Com 3, 4800, odd, 7 bits, 2 stop bits, Xon/Xoff; label 8 selects its button.
  forms::ConexionForm& f = forms::conexion();
  for (int n : {2, 5, 9, 13, 16}) f.Option1.at(n)->setChecked(true);
  conexion_Label1_Click(8);
  conexion_Command1_Click(0);
  // The accept that creates the file does not say it is missing again.
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(frame::command_state().command_panel_active, 0);
  EXPECT_FALSE(f.isVisible());
  const std::vector<std::string> file = file_lines(kConfig);
  ASSERT_EQ(file.size(), 12u);
  const std::vector<std::string> settings(file.begin() + 2, file.end());
  EXPECT_EQ(settings, (std::vector<std::string>{" 3 ", " 4800 ", " 3 ", " 7 ", " 2 ", " 2 ", " 0 ", " 0 ", " 0 ", " 0 "}));
  EXPECT_EQ(machine_settings_text(), "4800,o,7,2");
  // Reopened: exactly these buttons.
  config_med_Click(2);
  EXPECT_EQ(checked(), (std::vector<int>{2, 5, 8, 9, 13, 16}));
}

TEST_F(MachineConfig, MachineDialogStoresTheRowAndRefusesNoRow) {
  struct Case {
    int row;
    const char* line1;
    int no_machine;
  };
  for (const Case c : {Case{1, " 1 ", 0}, Case{0, " 0 ", 1}}) {
    config_med_Click(0);
    forms::MaquinasForm& f = forms::maquinas();
    ASSERT_EQ(f.List1->count(), 2);
    EXPECT_TRUE(f.List1->selectedItems().isEmpty());
    f.List1->setCurrentRow(c.row);
    maquinas_Command1_Click(0);
    // No "not found, without a machine" just after a machine was chosen.
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(file_lines(kConfig).at(0), c.line1);
    EXPECT_EQ(frame::state().no_machine, c.no_machine);
    EXPECT_EQ(frame::command_state().command_panel_active, 0);
  }
  // No row: nothing stored, the machine stays, the dialog waits for a row.
  const std::string before = drive.read(kConfig);
  const size_t shown = messages().size();
  config_med_Click(0);
  maquinas_Command1_Click(0);
  EXPECT_EQ(drive.read(kConfig), before);
  EXPECT_EQ(frame::state().no_machine, 1);
  ASSERT_EQ(messages().size(), shown + 1);
  EXPECT_EQ(messages().back(), frame::text(6971));
  EXPECT_TRUE(forms::maquinas().isVisible());
  // Cancel writes nothing and closes.
  maquinas_Command1_Click(1);
  EXPECT_EQ(drive.read(kConfig), before);
  EXPECT_FALSE(forms::maquinas().isVisible());
  EXPECT_EQ(frame::command_state().command_panel_active, 0);
}

TEST_F(MachineConfig, ShortOrDamagedFileIsReportedWithItsLineAndChangesNothing) {
  struct Case {
    std::string content;
    int line;
  };
  const Case cases[] = {{" 1 \r\n 1 \r\n 2 \r\n", 4},
                        {" 1 \r\n 1 \r\n 2 \r\n 9600 \r\n x \r\n", 5},
                        {" 1 \r\n 2.5 \r\n", 2},
                        // Beyond an int's range, and lines ended by CR alone.
                        {" 1 \r 1 \r 9999999999 \r", 3}};
  for (const Case& c : cases) {
    machine() = {};
    machine().machine_index = 7;
    put(kConfig, c.content);
    const size_t shown = messages().size();
    lee_datos_maquina();
    EXPECT_EQ(machine().machine_index, 7) << c.content;
    ASSERT_EQ(messages().size(), shown + 1);
    EXPECT_EQ(messages().back(), frame::text(6909) + kConfig + frame::text(6910) + std::to_string(c.line));
  }
  // A stored speed that no button carries is kept by Aceptar.
  put(kConfig, " 1 \r\n 1 \r\n 1 \r\n 2400 \r\n 1 \r\n 8 \r\n 1 \r\n 3 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
  config_med_Click(2);
  conexion_Command1_Click(0);
  EXPECT_EQ(file_lines(kConfig).at(3), " 2400 ");
}

TEST_F(MachineConfig, AnArmedCommandKeepsTheMenuClosedUnlessItIs38Or44) {
  frame::CommandState& c = frame::command_state();
  for (int command : {5, 38, 44}) {
    c.command_panel_active = 1;
    c.current_command = command;
    forms::maquinas().hide();
    const size_t shown = messages().size();
    config_med_Click(0);
    const bool refused = command == 5;
    EXPECT_EQ(messages().size(), shown + (refused ? 1 : 0));
    if (refused) {
      EXPECT_EQ(messages().back(), frame::text(2417));
    }
    EXPECT_EQ(forms::maquinas().isVisible(), !refused);
  }
}

}  // namespace
