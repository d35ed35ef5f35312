// The two dialogs of the menu "Изображение": "Изменить размер" (TSiza) and "Автоматическое улучшение"
// (TENH). Both read and change the photo only through EditTool.
#pragma once

#include <QDialog>

#include <memory>

#include "imaging/parallel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace virmeya {

class EditTool;
class ThumbnailStrip;

class ResizeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ResizeDialog(EditTool& tool, QWidget* parent = nullptr);

  // OK: refused with a message below 1 pixel, otherwise the resampling runs as the studio's job with
  // the panel "Идёт обработка..." shown; the dialog closes when it ends. "Отмена" (or Esc) while it
  // runs stops it with nothing changed.
  void confirm();
  // Where a refusal goes (a message box unless set).
  void setMessageSink(std::function<void(const QString&)> sink) { messageSink_ = std::move(sink); }

 signals:
  void resizeEnded(bool cancelled);

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void showFields();

  EditTool& tool_;
  QSpinBox* dw_ = nullptr;
  QSpinBox* dh_ = nullptr;
  QCheckBox* ratio_ = nullptr;
  QComboBox* resFilter_ = nullptr;
  QStackedWidget* buttonsOrWait_ = nullptr;
  std::function<void(const QString&)> messageSink_;
  bool filling_ = false;
};

class EnhanceDialog : public QDialog {
  Q_OBJECT

 public:
  explicit EnhanceDialog(EditTool& tool, QWidget* parent = nullptr);
  ~EnhanceDialog() override;

  ThumbnailStrip* strip() const { return mv1_; }
  // Thumbnails not yet shown.
  int pendingThumbnails() const { return pending_; }
  // "Выбрать вариант улучшения" (and a double click): the selected variant at full size, then closes.
  void choose();

 signals:
  void thumbnailsReady();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildThumbnails();

  EditTool& tool_;
  ThumbnailStrip* mv1_ = nullptr;
  QStackedWidget* buttonsOrWait_ = nullptr;
  int pending_ = 0;
  std::shared_ptr<std::atomic<quint64>> generation_;
  TaskGroup jobs_;  // last: destroyed, and so waited for, first
};

}  // namespace virmeya
