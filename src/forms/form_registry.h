#pragma once
// The one instance of every form, in load order. A form is created on its
// first use; unloading deletes it, and the next use loads it afresh.

#include <QWidget>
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

template <class F, class Make>
F& form(const char* name, Make make) {
  if (QWidget* w = find_form(name)) return static_cast<F&>(*w);
  std::unique_ptr<F> owned = make();
  F& f = *owned;
  loaded().push_back({name, std::move(owned)});
  return f;
}

template <class F>
F& form(const char* name) {
  return form<F>(name, [] { return std::make_unique<F>(); });
}

}  // namespace forms::detail
