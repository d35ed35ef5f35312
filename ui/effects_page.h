// The Effects page: processing area and opacity, the seven category tabs with their selectors,
// thumbnail strips and parameter panels, and the buttons OK, "Отмена" and "Настройка". The strips are
// computed on the executor and fill one thumbnail at a time; Apply runs as the studio's job; the state
// lives in EffectsTool.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <map>

#include "imaging/parallel.h"
#include "workspace/effects_tool.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace virmeya {

class FilterSetupDialog;
class EffectCatalogueDialog;
class MainWindow;
class ControlForm;
class ThumbnailStrip;

class EffectsPage : public QWidget {
  Q_OBJECT

 public:
  explicit EffectsPage(Studio& studio, QWidget* parent = nullptr);
  ~EffectsPage() override;

  EffectsTool& tool() { return tool_; }
  ThumbnailStrip* strip(int category) const { return strips_[static_cast<std::size_t>(category)]; }
  // Thumbnails of the current fill not yet shown.
  int pendingThumbnails() const { return pending_; }
  FilterSetupDialog* setupDialog() const { return setupDialog_; }
  EffectCatalogueDialog* catalogueDialog() const { return catalogue_; }

  // Messages (an effect that could not be applied) go to a box, or here when set (tests).
  void setMessageSink(std::function<void(const QString&)> sink) { messageSink_ = std::move(sink); }

  // The page's commands.
  void applyEffect();        // OK, a double click on a thumbnail: starts the job (refused while one runs)
  void openSetupDialog();    // "Настройка"
  void openCatalogue();      // toolbar and menu "Каталог эффектов"

 signals:
  void stripFilled(int category);  // every thumbnail of the current fill is shown
  void applyEnded();               // an Apply started here has ended (done, failed or cancelled)

 private:
  void buildCategory(int category, QWidget* page);
  QWidget* woodTextures(QWidget* parent, std::function<void(int)> set);
  void bindToWindow();
  void fillWhenIdle();
  void fillStrip(int category, int item);
  void thumbnailDone(quint64 generation, int category, int index, const QImage& picture, const QString& error);
  void syncFromModel();
  void report(const QString& message);

  Studio& studio_;
  EffectsTool& tool_;
  ControlForm* form_ = nullptr;
  QPushButton* loadPText_ = nullptr;
  QButtonGroup* tabButtons_ = nullptr;
  QStackedWidget* tabPages_ = nullptr;
  QPushButton* okFilter_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* butSetup_ = nullptr;
  std::array<QComboBox*, kCategoryCount> selectors_{};
  std::array<ThumbnailStrip*, kCategoryCount> strips_{};
  std::array<QStackedWidget*, kCategoryCount> stripAreas_{};
  std::map<QString, QWidget*> panels_;
  FilterSetupDialog* setupDialog_ = nullptr;
  EffectCatalogueDialog* catalogue_ = nullptr;
  std::function<void(const QString&)> messageSink_;
  bool syncing_ = false;

  // Thumbnail computing: a new fill raises the generation and cancels the older fill's jobs.
  std::shared_ptr<std::atomic<quint64>> generation_;
  int pending_ = 0;
  bool stripErrorShown_ = false;
  TaskGroup thumbnailJobs_;  // last: destroyed, and so waited for, first
};

}  // namespace virmeya
