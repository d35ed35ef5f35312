// The one way a page, a panel or a dialog page gets its widgets: from the rows of a control table. A
// slider comes with its value label, a check box, a radio button of its group, a drop-down, a colour
// box or a thumbnail list, each named as its control; the few widgets a row cannot describe come from
// named hooks. The form never holds values: it reports what the user does and shows what it is given.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "effects/controls.h"

class QGridLayout;
class QLabel;
class QWidget;

namespace virmeya {

// What a panel or page shows besides its controls.
struct FormDecor {
  QString title;                                     // in bold at the top; empty for none
  std::vector<std::pair<QString, QString>> headings;  // a control's name → the bold heading above it
  QStringList notes;                                  // lines at the bottom
};

// The widgets a row of the table cannot describe, by the control's name.
struct FormHooks {
  // The widget of a control whose kind needs one from the page (a thumbnail list of content
  // pictures); `set` changes the control as the user would. Null: the control gets no widget.
  std::function<QWidget*(const QString& name, QWidget* parent, std::function<void(int)> set)> widget;
  // A widget put beside a control on its row (a "Загрузить" button); null or a null result: none.
  std::function<QWidget*(const QString& name, QWidget* parent)> beside;
};

// One control as the form sees it, whatever state it belongs to.
struct FormRow {
  QString name, label, group, radioGroup;
  ControlKind kind = ControlKind::Slider;
  int minimum = 0, maximum = 0, initial = 0;
  QStringList items;
  bool sameRow = false;
};

class ControlForm : public QObject {
 public:
  // `set` receives every change the user makes (name, value); never while the form shows values.
  ControlForm(std::vector<FormRow> rows, std::function<void(const QString&, int)> set, FormHooks hooks = {},
              QObject* parent = nullptr);

  template <class State>
  static std::vector<FormRow> rowsOf(std::span<const Control<State>> table);

  // Lays out the controls of `group` on `page` (which must have no layout yet): one row each,
  // label | widget | value.
  void build(const QString& group, QWidget* page, const FormDecor& decor = {});

  // Every built widget shows the value `value(name)`, enabled as `enabled(name)` says.
  void show(const std::function<int(const QString&)>& value, const std::function<bool(const QString&)>& enabled);
  template <class State>
  void show(const State& state, std::span<const Control<State>> table);

  // The widget named as the control (nullptr when it was not built). A slider's value label is
  // named "<name>Value".
  QWidget* widget(const QString& name) const;

 private:
  void addRow(const FormRow& row, QWidget* page, QGridLayout* grid, int& line, std::map<QString, QObject*>& radios);

  std::vector<FormRow> rows_;
  std::function<void(const QString&, int)> set_;
  FormHooks hooks_;
  std::map<QString, QWidget*> widgets_;
  std::map<QString, QLabel*> values_;  // the sliders' value labels
  std::map<QString, std::vector<QWidget*>> companions_;  // labels that follow a control's enabling
  bool showing_ = false;
};

template <class State>
std::vector<FormRow> ControlForm::rowsOf(std::span<const Control<State>> table) {
  auto q = [](std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); };
  std::vector<FormRow> rows;
  for (const Control<State>& c : table) {
    FormRow r{q(c.name), q(c.label), q(c.group), q(c.radioGroup), c.kind, c.minimum, c.maximum, c.initial, {}, c.sameRow};
    for (std::string_view item : c.items) r.items << q(item);
    rows.push_back(std::move(r));
  }
  return rows;
}

template <class State>
void ControlForm::show(const State& state, std::span<const Control<State>> table) {
  auto find = [table](const QString& name) { return findControl(table, std::string_view(name.toStdString())); };
  show(
      [&](const QString& name) {
        const Control<State>* c = find(name);
        return c ? controlValue(state, *c) : 0;
      },
      [&](const QString& name) {
        const Control<State>* c = find(name);
        return c == nullptr || controlEnabled(state, *c);
      });
}

}  // namespace virmeya
