// The generic half of every page's model: its state structs, each with its control table, set as the
// user would set them, read, reset to the tables' initial values, and shown to the macros (`set`)
// and to `state`. A page's tool derives from it, adds its tables once and writes only its own
// handlers and operations.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "effects/controls.h"

namespace virmeya {

class Studio;

class PageTool : public QObject {
  Q_OBJECT

 public:
  explicit PageTool(Studio& studio);
  ~PageTool() override;

  Studio& studio() { return studio_; }
  const Studio& studio() const { return studio_; }

  // Any control of the tool by its name, as the user would set it; false when the name or the value
  // is not accepted, or while a job runs. A control with a handler of its own (handleControl) runs it.
  bool setControl(const QString& name, int value);
  // The value as a user writes it (a number, on/off, an item's caption, RRGGBB), then as above.
  virtual bool setControlText(const QString& name, const QString& text);
  std::optional<int> controlValue(const QString& name) const;
  virtual bool hasControl(const QString& name) const;
  // Every control's name, table by table.
  QStringList controlNames() const;
  // Every control back to its table's initial value.
  void resetControls();
  // { name: value } of every control.
  QJsonObject controlsJson() const;

 signals:
  void stateChanged();  // a control or anything else the page shows changed

 protected:
  // Registers one state struct with its table (the struct starts from the table).
  template <class State>
  void addControls(State& state, std::span<const Control<State>> table);
  // A control whose change is more than storing a value (a tab, a selector): return true when
  // handled. The value is within the control's range.
  virtual bool handleControl(std::string_view name, int value);

 private:
  // One table with its struct, its types erased.
  struct Table {
    std::function<bool(std::string_view)> has;
    std::function<bool(std::string_view, int)> set;
    std::function<std::optional<int>(std::string_view)> get;
    std::function<std::optional<int>(std::string_view, std::string_view)> parse;
    std::function<bool(std::string_view, int)> inRange;
    std::function<void()> reset;
    std::function<void(const std::function<void(std::string_view, int)>&)> each;
  };
  const Table* tableOf(std::string_view name) const;

  Studio& studio_;
  std::vector<Table> tables_;
};

template <class State>
void PageTool::addControls(State& state, std::span<const Control<State>> table) {
  resetToInitial(state, table);
  Table t;
  t.has = [table](std::string_view name) { return findControl(table, name) != nullptr; };
  t.set = [&state, table](std::string_view name, int value) {
    const Control<State>* c = findControl(table, name);
    return c != nullptr && setControlValue(state, table, *c, value);
  };
  t.get = [&state, table](std::string_view name) -> std::optional<int> {
    const Control<State>* c = findControl(table, name);
    if (c == nullptr) return std::nullopt;
    return virmeya::controlValue(state, *c);
  };
  t.parse = [table](std::string_view name, std::string_view text) -> std::optional<int> {
    const Control<State>* c = findControl(table, name);
    if (c == nullptr) return std::nullopt;
    return parseControlValue(*c, text);
  };
  t.inRange = [table](std::string_view name, int value) {
    const Control<State>* c = findControl(table, name);
    return c != nullptr && value >= c->minimum && value <= c->maximum;
  };
  t.reset = [&state, table] { resetToInitial(state, table); };
  t.each = [&state, table](const std::function<void(std::string_view, int)>& visit) {
    for (const Control<State>& c : table) visit(c.name, virmeya::controlValue(state, c));
  };
  tables_.push_back(std::move(t));
}

}  // namespace virmeya
