#include "forms/asociar.h"

#include <QCloseEvent>
#include <QGridLayout>

#include "forms/form_registry.h"

namespace forms {

AsociarForm::AsociarForm() : SideForm("Asociar", "Asociar Curvas") {
  auto* grid = new QGridLayout(this);
  auto button = [&](int index, const char* caption, int row) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QStringLiteral("Command4_%1").arg(index));
    Command4[index] = b;
    grid->addWidget(b, row, 0);
  };
  auto box = [&](int index, const char* text, int row) {
    auto* e = new QLineEdit(QString::fromUtf8(text), this);
    e->setObjectName(QStringLiteral("Text12_%1").arg(index));
    e->setReadOnly(true);
    e->setMinimumWidth(1335 / 15);  // 1335 twips
    Text12[index] = e;
    grid->addWidget(e, row, 1);
  };
  auto label = [&](int index, const char* caption, int row, int column) {
    auto* l = new QLabel(QString::fromUtf8(caption), this);
    l->setObjectName(QStringLiteral("Label10_%1").arg(index));
    Label10[index] = l;
    grid->addWidget(l, row, column);
  };
  button(8, "Curva origen", 0);
  box(2, "", 0);
  label(9, "Parámetro inicio", 0, 2);
  label(8, "Parámetro final", 0, 3);
  button(0, "Curva destino", 1);
  box(0, "", 1);
  label(0, "Parámetro inicio", 1, 2);
  label(1, "Parámetro final", 1, 3);
  button(1, "Seleccionar puntos", 2);
  box(1, "0", 2);
  Text12[1]->setEnabled(false);
  auto parameter = [&](int index, const char* text, int row, int column) {
    auto* e = new QLineEdit(QString::fromUtf8(text), this);
    e->setObjectName(QStringLiteral("Text15_%1").arg(index));
    e->setMaximumWidth(615 / 15);
    Text15[index] = e;
    grid->addWidget(e, row, column);
  };
  parameter(9, "0", 0, 4);
  parameter(8, "1", 0, 5);
  parameter(0, "0", 1, 4);
  parameter(1, "1", 1, 5);
  auto* offset_title = new QPushButton(QStringLiteral("Desplazamiento"), this);
  offset_title->setObjectName(QStringLiteral("Command4_6"));
  Command4[6] = offset_title;
  grid->addWidget(offset_title, 2, 2, 1, 2);
  auto* offset = new QLineEdit(QStringLiteral("0"), this);
  offset->setObjectName(QStringLiteral("Text12_3"));
  Text12[3] = offset;
  grid->addWidget(offset, 2, 4, 1, 2);
  button(4, "NO Invertir", 3);
  button(5, "Visualizar relación", 4);
  auto* associate = new QPushButton(QStringLiteral("Asociar puntos"), this);
  associate->setObjectName(QStringLiteral("Command4_2"));
  Command4[2] = associate;
  grid->addWidget(associate, 4, 2, 1, 2);
  grid->setRowStretch(5, 1);
}

void AsociarForm::closeEvent(QCloseEvent* event) {
  bool cancel = false;
  if (Form_QueryUnload_handler) Form_QueryUnload_handler(cancel, event->spontaneous() ? 0 : 1);
  if (cancel) event->ignore();
  else SideForm::closeEvent(event);
}

AsociarForm& Asociar() { return detail::form<AsociarForm>("Asociar"); }

}  // namespace forms
