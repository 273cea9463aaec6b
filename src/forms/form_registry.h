#pragma once
// The one instance of every form, in load order. A form is created on its
// first use; unloading deletes it, and the next use loads it afresh. A form
// made here gets its handlers from the binder registered under its name
// (app/ registers them at program load): the forms know no handler.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace forms::detail {

struct LoadedForm {
  std::string name;
  std::unique_ptr<QWidget> form;
};
std::vector<LoadedForm>& loaded();
QWidget* find_form(const std::string& name);

// Binds the handlers of a newly made form; registered by name.
using Binder = std::function<void(QWidget& form)>;
void set_binder(const std::string& name, Binder binder);
void bind(const std::string& name, QWidget& form);

template <class F, class Make>
F& form(const char* name, Make make) {
  if (QWidget* w = find_form(name)) return static_cast<F&>(*w);
  std::unique_ptr<F> owned = make();
  F& f = *owned;
  loaded().push_back({name, std::move(owned)});
  bind(name, f);
  return f;
}

template <class F>
F& form(const char* name) {
  return form<F>(name, [] { return std::make_unique<F>(); });
}

}  // namespace forms::detail
