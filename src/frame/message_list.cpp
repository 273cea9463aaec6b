#include "app/message_list.h"

#include "app/forms.h"
#include "app/state.h"
#include "runtime/trap.h"

namespace app {

namespace {
void write_line(QListWidget* list, int index, const Bytes& text) {
  const QString s = rt::to_qstring(text);
  if (index == list->count()) list->addItem(s);
  else list->item(index)->setText(s);
  list->setCurrentRow(index);
}
}  // namespace

void ges_masinfo(const int& key) {
  rt::Trap t("ges_masinfo ");
  State& s = state();
  QListWidget* list = Vorlan().masinfo;
  if (key == -1) {
    t([&] {
      for (int i = 0; i < list->count(); ++i) list->item(i)->setText(QStringLiteral(" "));
    });
    s.message_last_key = 50;
    return;
  }
  if (key != 1 && key == s.message_last_key) {
    // Nothing to overwrite yet: the line is appended instead.
    const int line = std::max(0, std::min(s.message_list_count, list->count()));
    if (s.message_list_count < 0) s.message_list_count = 0;
    t([&] { write_line(list, line, s.message_text); });
  } else if (s.message_list_count < 50) {
    ++s.message_list_count;
    // Lines blanked by a clear stay above; the index never passes the list's end.
    t([&] { write_line(list, std::min(s.message_list_count, list->count()), s.message_text); });
  } else {
    t([&] {
      for (int j = 0; j < 50; ++j) list->item(j)->setText(list->item(j + 1)->text());
      write_line(list, 50, s.message_text);
    });
  }
  s.message_last_key = key;
}

}  // namespace app
