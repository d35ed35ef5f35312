// The generic page model: controls by name over the registered tables.
#include "workspace/page_tool.h"

#include "workspace/edit_tool.h"
#include "workspace/studio.h"

namespace virmeya {

// The studio is the QObject parent, so the studio deletes the tool.
PageTool::PageTool(Studio& studio) : QObject(&studio), studio_(studio) {}

PageTool::~PageTool() = default;

// By default no control has a handler of its own, so setControl stores the value through its
// table.
bool PageTool::handleControl(std::string_view, int) { return false; }

// Tables are searched in the order they were added; the first one that has the name answers.
const PageTool::Table* PageTool::tableOf(std::string_view name) const {
  for (const Table& t : tables_) {
    if (t.has(name)) return &t;
  }
  return nullptr;
}

bool PageTool::setControl(const QString& name, int value) {
  // A running job reads the controls: nothing changes them until it ends.
  if (studio_.busy()) return false;
  const std::string key = name.toStdString();
  const Table* t = tableOf(key);
  if (t == nullptr || !t->inRange(key, value)) return false;
  // A handled control returns here, so storing the value and emitting stateChanged are left to its
  // handler.
  if (handleControl(key, value)) return true;
  if (!t->set(key, value)) return false;
  emit stateChanged();
  // These sliders' change handler is also the Edit page's brightness step.
  if (sharesEditPreviewHandler(key)) emit studio_.sharedPreviewSliderMoved();
  return true;
}

bool PageTool::setControlText(const QString& name, const QString& text) {
  const std::string key = name.toStdString();
  const Table* t = tableOf(key);
  if (t == nullptr) return false;
  // Unknown names and unparsable text give false before setControl runs. setControl then checks
  // the range and the busy state again.
  const std::optional<int> value = t->parse(key, text.toStdString());
  return value && setControl(name, *value);
}

std::optional<int> PageTool::controlValue(const QString& name) const {
  const std::string key = name.toStdString();
  const Table* t = tableOf(key);
  return t ? t->get(key) : std::nullopt;
}

bool PageTool::hasControl(const QString& name) const { return tableOf(name.toStdString()) != nullptr; }

QStringList PageTool::controlNames() const {
  QStringList names;
  for (const Table& t : tables_) {
    t.each([&](std::string_view name, int) { names << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())); });
  }
  return names;
}

void PageTool::resetControls() {
  // While a job runs, nothing is reset. Otherwise every table is reset and stateChanged is emitted
  // once.
  if (studio_.busy()) return;
  for (const Table& t : tables_) t.reset();
  emit stateChanged();
}

QJsonObject PageTool::controlsJson() const {
  // Were two tables to share a name, the later table's value would replace the earlier one in the
  // object.
  QJsonObject o;
  for (const Table& t : tables_) {
    t.each([&](std::string_view name, int value) {
      o.insert(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), value);
    });
  }
  return o;
}

}  // namespace virmeya
