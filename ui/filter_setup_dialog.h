// "Настройки эффекта": the extra settings of the overlay effects on seven pages, one shown at a time
// without tabs. Its controls change the values at once; OK applies the effect again.
#pragma once

#include <QDialog>

class QTabWidget;

namespace virmeya {

class ControlForm;
class EffectsTool;

class FilterSetupDialog : public QDialog {
  Q_OBJECT

 public:
  FilterSetupDialog(EffectsTool& tool, QWidget* parent = nullptr);

  // Shows page `index` (0 "Lights" … 6 "Atmos") alone.
  void showPage(int index);
  int currentPage() const;
  QWidget* control(const QString& name) const;

 private:
  void syncFromModel();

  EffectsTool& tool_;
  QTabWidget* pages_ = nullptr;
  ControlForm* form_ = nullptr;
};

}  // namespace virmeya
