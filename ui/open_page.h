// The Open page (page 0 of MegaTab): links, the recent photos strip and the processing-mode buttons.
#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include "workspace/studio.h"

class QFrame;
class QLabel;
class QPushButton;

namespace virmeya {

class ThumbnailStrip;

// A one-link label whose link colour a skin sets (qproperty-linkColor in its style sheet).
class LinkLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor)

 public:
  LinkLabel(const QString& text, QWidget* parent = nullptr);
  QColor linkColor() const { return linkColor_; }
  void setLinkColor(const QColor& colour);

 private:
  QString caption_;
  QColor linkColor_{0x1f, 0x4f, 0x8f};
};

class OpenPage : public QWidget {
  Q_OBJECT

 public:
  // "Редактировать" and "Оформление" are 145 wide; "Эффекты" and "Монтаж фото" start narrower and
  // take their neighbours' widths while skins are on.
  static constexpr int kModeButtonWidth = 145;
  static constexpr int kNarrowModeButtonWidth = 121;

  explicit OpenPage(QWidget* parent = nullptr);

  ThumbnailStrip* recentStrip() const { return recentPhoto_; }
  QPushButton* openSelectedButton() const { return openSelected_; }
  QFrame* modePanel() const { return mainModa_; }
  // Refills the strip with `files` (the strip decodes them off the user-interface thread).
  void setRecentFiles(const QStringList& files, int selected);
  // "Эффекты" := the width of "Оформление", "Монтаж фото" := the width of "Редактировать".
  void widenModeButtons();

 signals:
  void openNewFileRequested();
  void helpRequested();
  void siteRequested();
  void openSelectedRequested();
  void recentSelected(int index);
  void modeRequested(virmeya::Page page);

 private:
  ThumbnailStrip* recentPhoto_ = nullptr;
  QPushButton* openSelected_ = nullptr;
  QFrame* mainModa_ = nullptr;
  QStringList shownFiles_;
};

}  // namespace virmeya
