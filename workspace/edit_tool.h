// The Edit page and the menu "Изображение" without widgets: the page's sliders with their preview
// steps, the angle box, the tabs with the crop selection and its proportions, Apply and Reset; the
// one-click commands of the menu; the resize dialog's merge step and resize; the auto-enhance
// variants. The window shows the controls, the preview and the selection; macros and tests drive the
// same object.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "editing/edit_adjustments.h"
#include "editing/image_commands.h"
#include "editing/resize.h"
#include "effects/controls.h"
#include "workspace/page_tool.h"

namespace virmeya {

class Studio;
struct MacroTool;

// The sliders and the crop tab's choices, each named as its control.
std::span<const Control<EditValues>> editControls();
// The controls of other pages whose change handler is the Edit page's brightness step.
bool sharesEditPreviewHandler(std::string_view name);

// The outcome of a command that may be refused (a size below 1, no photo).
struct EditOutcome {
  bool ok = true;
  QString message;
  explicit operator bool() const { return ok; }
};

// What the `resize` macro asks of the dialog, in a user's order: the check box and the filter when
// given, then the fields typed one after another, then OK (or "Отмена" with `cancel`).
struct ResizeRequest {
  std::optional<bool> keepProportions;
  std::optional<int> filter;
  std::vector<std::pair<bool, int>> typed;  // (width?, value) in the order given
  bool cancel = false;
};

// The window's script runner plays `resize` and `enhance` through its dialogs, so a script does what
// a user does; without it (the command line) the tool does them itself.
struct EditDialogDriver {
  std::function<void(const ResizeRequest&)> resize;  // MacroError when the dialog refuses
  std::function<void(int variant)> enhance;
};

class EditTool : public PageTool {
  Q_OBJECT

 public:
  explicit EditTool(Studio& studio);
  ~EditTool() override;
  // The one tool of a studio (made on first use, a child of the studio).
  static EditTool& of(Studio& studio);

  const EditValues& values() const { return values_; }
  EditTab tab() const { return tab_; }
  // What PrevCB shows.
  const Bitmap& preview() const { return preview_; }
  // The text of the angle box.
  QString angleText() const { return angleText_; }

  // ---- handlers of the page
  // EditPanelChange: a tab entered as a click would (the crop tab selects anew every time).
  void enterTab(EditTab tab);
  // AngleChange: any text; the slider takes it as a whole number, else 0, limited to −180 … 180.
  void typeAngle(const QString& text);
  void turnLeft();   // " 90 влево  "
  void turnRight();  // "90  вправо"
  // "Применить": the active tab at full size, one history step (two for a crop).
  void apply();
  // "Сброс": every slider to 0 in order, each changed one running its preview step.
  void reset();
  // A slider of another page that shares the brightness handler moved.
  void sharedSliderMoved();
  // The angle box is a control too: `Angle` takes any text.
  bool hasControl(const QString& name) const override;
  bool setControlText(const QString& name, const QString& text) override;

  // ---- the crop selection, in bitmap pixels of layer 0 (empty: none)
  PixelRect selection() const { return selection_; }
  // Height per width the selection keeps; negative: free.
  double selectionRatio() const { return cropRatio(values_.props, values_.asPort); }
  // A rectangle drawn by the mouse from (x, y) over (w, h), kept to the proportion. Ignored unless
  // the view selects rectangles.
  bool selectByMouse(int x, int y, int w, int h);
  // A corner or side of the selection dragged by the mouse to (x, y), kept to the proportion. Ignored
  // unless the view selects rectangles and a selection is there.
  bool dragSelectionGrip(SelectionGrip grip, int x, int y);
  // The view reports a selection it made (already kept to the proportion).
  void setSelectionFromView(const PixelRect& rect);

  // ---- the menu "Изображение"
  void runCommand(ImageCommand command);
  // "Изменить размер": the merge step of pending layers; the fields filled from layer 0.
  void openResize();
  ResizeFields& resizeFields() { return resize_; }
  const ResizeFields& resizeFields() const { return resize_; }
  // OK of the dialog at once (macros, tests): refused, with nothing changed, below 1 pixel.
  EditOutcome resize();
  // OK as the window runs it: the resampling as the studio's job; `done` gets the outcome (a
  // cancelled run changes nothing). False, and nothing starts, while another job runs or when refused.
  EditOutcome startResize(std::function<void(bool cancelled)> done = {});
  // A variant of the auto-enhance dialog chosen at full size.
  void applyEnhance(int variant);
  // The `resize` macro without a dialog: the merge step, the fields filled as asked, then OK unless
  // cancelled; refused (nothing resampled) below 1 pixel.
  EditOutcome runResizeRequest(const ResizeRequest& request);
  void setDialogDriver(EditDialogDriver driver) { dialogDriver_ = std::move(driver); }
  const EditDialogDriver& dialogDriver() const { return dialogDriver_; }

 signals:
  void previewChanged();
  void selectionChanged();
  void tabChanged(virmeya::EditTab tab);

 protected:
  bool handleControl(std::string_view name, int value) override;

 private:
  void previewStep(EditTab tab);
  void proportionStep();
  void setAlv(int value);
  void setSelection(const PixelRect& rect);
  void rebuildPreviewFromReference();
  void finishResize(Bitmap& result);
  bool hasPhoto() const;

  EditValues values_;
  EditTab tab_ = EditTab::Brightness;
  QString angleText_ = QStringLiteral("0");
  Bitmap preview_;
  PixelRect selection_;
  ResizeFields resize_;
  EditDialogDriver dialogDriver_;
};

// The Edit page and the menu "Изображение" in the macro language.
const MacroTool& editMacroTool();

}  // namespace virmeya
