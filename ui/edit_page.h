// The Edit page: the preview PrevCB, the tabs of EditPanel with their controls, "Применить" and
// "Сброс"; it also binds the menu "Изображение" and owns the resize and auto-enhance dialogs. Every
// value goes to EditTool; the page never computes a pixel.
#pragma once

#include <QWidget>

#include "workspace/edit_tool.h"

class QLineEdit;
class QPushButton;
class QButtonGroup;
class QStackedWidget;

namespace virmeya {

class ControlForm;
class EnhanceDialog;
class ImageView;
class ResizeDialog;

// PrevCB: the reduced preview, always scaled to fit, on the view's background colour.
class PreviewBox : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 313;
  static constexpr int kHeight = 201;
  explicit PreviewBox(QWidget* parent = nullptr);
  void setPicture(const Bitmap& picture);
  void setBackground(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QColor background_{128, 128, 128};
};

class EditPage : public QWidget {
  Q_OBJECT

 public:
  explicit EditPage(Studio& studio, QWidget* parent = nullptr);
  ~EditPage() override;

  EditTool& tool() { return tool_; }
  ResizeDialog* resizeDialog() const { return resizeDialog_; }
  EnhanceDialog* enhanceDialog() const { return enhanceDialog_; }

  // The menu's two dialogs: "Изменить размер" (the merge step first) and "Автоматическое улучшение".
  void openResizeDialog();
  void openEnhanceDialog();

 private:
  QWidget* buildTab(EditTab tab);
  void bindToWindow();
  void syncFromModel();
  void syncSelection();

  Studio& studio_;
  EditTool& tool_;
  ControlForm* form_ = nullptr;
  PreviewBox* prevCB_ = nullptr;
  QWidget* editPanel_ = nullptr;
  QButtonGroup* tabButtons_ = nullptr;
  QStackedWidget* tabPages_ = nullptr;
  QLineEdit* angle_ = nullptr;
  ImageView* view_ = nullptr;
  ResizeDialog* resizeDialog_ = nullptr;
  EnhanceDialog* enhanceDialog_ = nullptr;
  bool syncing_ = false;
};

}  // namespace virmeya
