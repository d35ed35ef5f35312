// The Effects page without widgets: the page's and the settings dialog's controls, the category and
// effect handlers with their CommittedImage rule, Apply with its history step, the settings dialog's
// page choice, the Effects menu entries and the effect catalogue's buttons. The window shows the
// controls and the strips; the macros and the tests drive the same object.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "algorithms/progress.h"
#include "effects/apply.h"
#include "workspace/page_tool.h"

namespace virmeya {

class Studio;
struct MacroTool;

class EffectsTool : public PageTool {
  Q_OBJECT

 public:
  explicit EffectsTool(Studio& studio);
  ~EffectsTool() override;
  // The one tool of a studio (made on first use, a child of the studio).
  static EffectsTool& of(Studio& studio);

  const EffectsPanel& panel() const { return panel_; }
  const FilterSetupValues& setup() const { return setup_; }
  ContentRoot content() const;
  Progress& progress() { return progress_; }

  // ---- the current choice
  int category() const { return panel_.megaTabs; }
  int item() const { return panel_.selectorIndex(panel_.megaTabs); }
  const EffectItem& currentItem() const { return effectItem(category(), item()); }
  // The selected thumbnail of a category's strip (the variant a).
  int stripSelection(int category) const;
  void selectThumbnail(int index);  // a click on a thumbnail of the active strip
  EffectChoice choice() const { return EffectChoice{category(), item(), stripSelection(category())}; }
  // ButSetup is enabled only where the settings dialog has a page for the effect.
  bool setupEnabled() const { return currentItem().setupEnabled(); }
  // The page ButSetupClick shows (0 when the button is disabled).
  int setupPage() const;
  // The panel shown over the active strip, empty when the strip is shown.
  QString visiblePanel() const;

  // ---- handlers of the page
  // MegaTabsChange: CommittedImage := layer 0, then FillCategoryPreviews.
  void selectCategory(int category);
  // The selector handlers (ColorModaChange …): the strip is refilled or the panel shown, ButSetup
  // set, and CommittedImage := layer 0.
  void selectEffect(int item);
  // FillCategoryPreviews: nothing without a photo (current picture narrower than 6 pixels).
  void fillCategoryPreviews();
  // OkFilterClick: Apply with the history step "Отменить применение эффекта". When the effect cannot
  // run (not built yet, a missing mask or overlay) nothing changes and the message says why.
  ApplyOutcome apply();
  // The seed of the random effects' generator for the following Applies; none: the clock.
  void setSeed(std::optional<std::uint64_t> seed) { seed_ = seed; }
  // The window's Apply: the same as the studio's job. render() runs on the executor while every
  // command that would change what it reads is refused (busy()); then finishApply() records the
  // history step on this thread and `done` gets the outcome. A cancelled run changes nothing
  // (outcome.cancelled). False, and nothing starts, while another job runs.
  bool startApply(std::function<void(const ApplyOutcome&)> done = {});
  // The two halves: render() only reads the committed photo and the settings and may run on a
  // worker; finishApply() records the history step and shows the result (or reports the failure).
  ApplyOutcome render(Bitmap& result, Progress* progress);
  ApplyOutcome finishApply(ApplyOutcome outcome, Bitmap& result);
  // A job of the studio is running: the page's commands are refused.
  bool busy() const;
  // "Отмена": the one-step Undo.
  void cancel();
  // The settings dialog closed: with OK Apply runs again; otherwise the values stay as changed.
  ApplyOutcome setupClosed(bool accepted);

  // ---- ways into the page
  // An Effects menu entry or a category button of the catalogue: the Effects page (pending layers of
  // other pages dropped), the tab, CommittedImage := layer 0, FillCategoryPreviews once.
  void openCategory(int category);
  // The catalogue's "Монтаж": the Montage page, no thumbnails.
  void openMontage();

 signals:
  // The page fills the strip of (category, item) from the photo: thumbnails 0 … N − 1.
  void stripRequested(int category, int item);
  void applyFailed(const QString& message);

 protected:
  // MegaTabs and the selectors run their handlers (MegaTabsChange, ColorModaChange, …).
  bool handleControl(std::string_view name, int value) override;

 private:
  void selectorChanged();
  bool hasPhoto() const;

  EffectsPanel panel_;
  FilterSetupValues setup_;
  std::array<int, kCategoryCount> strips_;  // each strip's selected thumbnail; −1: the last one
  Progress progress_;
  std::optional<std::uint64_t> seed_;
};

// The Effects page in the macro language: effect, setup, catalogue, its controls for `set` and its
// fields of `state`.
const MacroTool& effectsMacroTool();

}  // namespace virmeya
