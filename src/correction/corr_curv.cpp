#include "correction/corr_curv.h"

#include <QVBoxLayout>

#include "forms/form_registry.h"
#include "correction/state.h"
#include "geometry/store.h"

namespace correction {

Corr_CurvForm::Corr_CurvForm() : forms::SideForm("Corr_Curv") {
  auto* store = new QPushButton(QStringLiteral("Guarda Curva"), this);
  store->setObjectName("Command4_5");
  store->setEnabled(false);
  Command4[5] = store;
  connect(store, &QPushButton::clicked, this, [] {
    int16_t action = 5;
    corrcurvCommand4_Click(action);
  });
  auto* magnify = new QCheckBox(QStringLiteral("Magnificar"), this);
  magnify->setObjectName("Check1_1");
  Check1[1] = magnify;
  auto* factor = new QLineEdit(QStringLiteral("1"), this);
  factor->setObjectName("Text12_1");
  Text12[1] = factor;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(store);
  layout->addWidget(magnify);
  layout->addWidget(factor);
  for (int i : {4, 5}) {
    Text15[i] = new QLineEdit(this);
    Text15[i]->setObjectName(QStringLiteral("Text15_%1").arg(i));
    layout->addWidget(Text15[i]);
  }
  layout->addStretch();
}

Corr_CurvForm& Corr_Curv() { return forms::detail::form<Corr_CurvForm>("Corr_Curv"); }

void corrcurvCommand4_Click(int16_t& action) {
  if (action == 5) geometry::store_text_block();
}

void corrcurvLabel10_Click(int16_t& /*index*/) { state().correction_points_created = 0; }

bool compute_action_unavailable() {
  const auto& buttons = Corr_Curv().Command4;
  const auto it = buttons.find(2);
  return it != buttons.end() && it->second->font().italic();
}

}  // namespace correction
