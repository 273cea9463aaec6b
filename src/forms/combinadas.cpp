/*
 * Builds the grid window with its six buttons and a cell editor that starts hidden, all at fixed
 * places given in twips. It decides nothing itself: resizing and closing are passed to handlers,
 * which may be left unbound.
 */
#include "forms/combinadas.h"

#include <QCloseEvent>
#include <QHeaderView>

#include "forms/form_registry.h"
#include "forms/forms.h"

namespace forms {

CombinadasForm::CombinadasForm() : SideForm("Combinadas") {
  flex1 = new FlexGrid(this);
  flex1->setObjectName("flex1");
  flex1->horizontalHeader()->hide();
  flex1->verticalHeader()->hide();
  flex1->setGeometry(0, 0, 5775 / FlexGrid::kTwips, 4095 / FlexGrid::kTwips);
  // Design places of the buttons (twips): three a row, two rows.
  static constexpr int kLeft[] = {120, 1920, 3720};
  for (int i = 0; i <= 5; ++i) {
    QPushButton* b = Command1[i] = new QPushButton(this);
    name_control(b, "Command1", i);
    // Button 4 falls in column 4 % 3 = 1 and row 4 / 3 = 1, so its corner is at 1920, 4200 + 360 =
    // 4560 twips.
    b->setGeometry(kLeft[i % 3] / FlexGrid::kTwips, (4200 + (i / 3) * 360) / FlexGrid::kTwips, 1695 / FlexGrid::kTwips,
                   255 / FlexGrid::kTwips);
  }
  Text1 = new QLineEdit(this);
  Text1->setObjectName("Text1");
  Text1->setGeometry(8280 / FlexGrid::kTwips, 1680 / FlexGrid::kTwips, 855 / FlexGrid::kTwips, 375 / FlexGrid::kTwips);
  Text1->hide();
}

void CombinadasForm::resizeEvent(QResizeEvent* e) {
  SideForm::resizeEvent(e);
  if (resize_handler) resize_handler();
}

void CombinadasForm::closeEvent(QCloseEvent* e) {
  // With no handler bound, the close goes ahead through the base class.
  if (close_box_handler && close_box_handler()) {
    e->ignore();
    return;
  }
  SideForm::closeEvent(e);
}

CombinadasForm& Combinadas() { return detail::form<CombinadasForm>("Combinadas"); }

}  // namespace forms
