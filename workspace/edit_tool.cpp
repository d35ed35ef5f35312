// The Edit page's model, the Image menu's commands and their macros.
#include "workspace/edit_tool.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "editing/enhance.h"
#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/ops/geometry.h"
#include "workspace/macro.h"
#include "workspace/studio.h"

namespace virmeya {

namespace {

// The captions of the eight crop proportions, in table order; the Props choice stores an index
// into them.
constexpr std::string_view kPropsItems[kCropProportionCount] = {
    kCropProportions[0].caption, kCropProportions[1].caption, kCropProportions[2].caption,
    kCropProportions[3].caption, kCropProportions[4].caption, kCropProportions[5].caption,
    kCropProportions[6].caption, kCropProportions[7].caption};

// The groups are the tabs' macro words: the page builds each tab from its group.
constexpr Control<EditValues> kEditControls[] = {
    sliderControl<EditValues>("brightness", "EBrid", "Яркость", -100, 100, 0, &EditValues::eBrid),
    sliderControl<EditValues>("brightness", "ECont", "Контрастность", -100, 100, 0, &EditValues::eCont),
    sliderControl<EditValues>("brightness", "ESat", "Насыщенность", -100, 100, 0, &EditValues::eSat),
    sliderControl<EditValues>("hues", "EHue", "Оттенок", -180, 180, 0, &EditValues::eHue),
    sliderControl<EditValues>("hues", "ELight", "Светлота", -100, 100, 0, &EditValues::eLight),
    sliderControl<EditValues>("balance", "ERed", "Голубой|Красный", -250, 250, 0, &EditValues::eRed),
    sliderControl<EditValues>("balance", "EGreen", "Пурпурный|Зелёный", -250, 250, 0, &EditValues::eGreen),
    sliderControl<EditValues>("balance", "EBlue", "Жёлтый|Синий", -250, 250, 0, &EditValues::eBlue),
    sliderControl<EditValues>("rotate", "ALV", "Угол поворота", -180, 180, 0, &EditValues::alv),
    choiceControl<EditValues>("crop", "Props", "Пропорции", kPropsItems, 0, &EditValues::props),
    checkControl<EditValues>("crop", "AsPort", "Портретные пропорции", false, &EditValues::asPort),
};

// The seventeen sliders of other pages served by the brightness handler.
constexpr std::array<std::string_view, 17> kSharedSliders = {
    "OpasBar", "BlurVal", "NoiseLev", "MosEl",    "MosCont",   "CubPos", "PenDBrid", "WoodBrid", "ComxBrid",
    "ComxHue", "ComxCont", "SGlowCont", "MixOp", "MixPole", "FWid",   "FSat",     "FHue"};

// The slider order of "Сброс".
constexpr std::array<std::string_view, 9> kResetOrder = {"EBrid", "ECont", "ESat", "EHue", "ELight",
                                                         "ERed",  "EGreen", "EBlue", "ALV"};

// Any name not listed falls to Crop; every slider of kEditControls is listed, so the fallback is
// not reached for them.
EditTab tabOfSlider(std::string_view name) {
  if (name == "EBrid" || name == "ECont" || name == "ESat") return EditTab::Brightness;
  if (name == "EHue" || name == "ELight") return EditTab::Hues;
  if (name == "ERed" || name == "EGreen" || name == "EBlue") return EditTab::Balance;
  if (name == "ALV") return EditTab::Rotate;
  return EditTab::Crop;
}

// The same bounds as the ALV slider's range, applied to typed angles as well.
constexpr int kAngleLimit = 180;
constexpr int kQuarterTurn = 90;

}  // namespace

// A view of the static table; it stays valid for the program's lifetime.
std::span<const Control<EditValues>> editControls() { return kEditControls; }

// A linear search of the seventeen names.
bool sharesEditPreviewHandler(std::string_view name) {
  return std::find(kSharedSliders.begin(), kSharedSliders.end(), name) != kSharedSliders.end();
}

EditTool::EditTool(Studio& studio) : PageTool(studio) {
  // Registers the table's controls, each bound to its field in values_.
  addControls(values_, editControls());
  // A new reference picture rebuilds the preview from scratch.
  connect(&studio, &Studio::editPreviewChanged, this, [this] { rebuildPreviewFromReference(); });
  // Entering the page resets the sliders and shows the first tab; leaving it ends a crop selection.
  connect(&studio, &Studio::pageChanged, this, [this](Page page) {
    if (page == Page::Edit) {
      // Sliders are zeroed before the first tab is entered; both do nothing while the studio is
      // busy.
      reset();
      enterTab(EditTab::Brightness);
    } else if (this->studio().mouseMode() == MouseMode::SelectRectangle) {
      setSelection(PixelRect{});
      this->studio().setMouseMode(MouseMode::Scroll);
    }
  });
  // A selection that no longer fits the photo (after an Undo of a crop, an opening) is dropped.
  connect(&studio, &Studio::documentChanged, this, [this] {
    // std::as_const picks the const image() overload, so the check only reads the document.
    const Bitmap& photo = std::as_const(this->studio()).image().photo().bitmap;
    // Example: x = 100 and width 500 on a photo 550 wide ends at 600, past the edge, and the
    // selection is dropped.
    if (!selection_.empty() &&
        (selection_.x + selection_.width > photo.width() || selection_.y + selection_.height > photo.height())) {
      setSelection(PixelRect{});
    }
  });
  connect(&studio, &Studio::sharedPreviewSliderMoved, this, [this] { sharedSliderMoved(); });
  // The preview is ready from construction, before any reference change is signalled.
  rebuildPreviewFromReference();
}

EditTool::~EditTool() = default;

// At most one tool per studio is looked up among its direct children; the first call makes it.
EditTool& EditTool::of(Studio& studio) {
  if (auto* existing = studio.findChild<EditTool*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new EditTool(studio);
}

// A photo counts as present exactly when the studio enables picture commands.
bool EditTool::hasPhoto() const { return studio().pictureCommandsEnabled(); }

// ---- preview

void EditTool::rebuildPreviewFromReference() {
  // The reference is shown as it is recorded: with the contrast adjustment of amount 1.
  preview_.assign(studio().editPreviewReference());
  // Nothing is adjusted when there is no reference picture.
  if (!preview_.empty()) Contrast(preview_, 1);
  emit previewChanged();
}

void EditTool::previewStep(EditTab tab) {
  const Bitmap& reference = studio().editPreviewReference();
  // Each step starts again from the reference, so moving a slider twice never applies its effect
  // twice; the last argument asks for the preview form of the tab's adjustment.
  preview_.assign(reference);
  if (!preview_.empty()) applyEditTab(preview_, tab, values_, studio().background(), true);
  emit previewChanged();
}

// A slider of another page reruns the Brightness tab's step over the reference.
void EditTool::sharedSliderMoved() { previewStep(EditTab::Brightness); }

// ---- controls

bool EditTool::handleControl(std::string_view name, int value) {
  // ALV goes through setAlv, which clamps the angle and keeps the Angle text in step.
  if (name == "ALV") {
    setAlv(value);
    return true;
  }
  const Control<EditValues>* c = findControl(editControls(), name);
  if (c == nullptr) return false;
  // The old value is read first so an unchanged value costs no preview step; stateChanged is still
  // sent.
  const int before = virmeya::controlValue(values_, *c);
  setControlValue(values_, editControls(), *c, value);
  if (before != value) {
    // Sliders preview their own tab; the choice and the check box change the selection's
    // proportion instead.
    if (c->kind == ControlKind::Slider) {
      previewStep(tabOfSlider(name));
    } else {
      proportionStep();  // PropsChange, AsPortClick
    }
  }
  emit stateChanged();
  return true;
}

void EditTool::setAlv(int value) {
  // Example: 200 becomes 180 and -250 becomes -180.
  value = std::clamp(value, -kAngleLimit, kAngleLimit);
  // An unchanged angle returns here, so the Angle text is not rewritten.
  if (value == values_.alv) return;
  values_.alv = value;
  previewStep(EditTab::Rotate);
  // The text is rewritten as the clamped number, so a typed 200 reads 180.
  angleText_ = QString::number(value);
  emit stateChanged();
}

void EditTool::typeAngle(const QString& text) {
  if (studio().busy()) return;
  angleText_ = text;
  // setAlv may return early without signalling when the angle is unchanged; the raw text is kept
  // and stateChanged below still reports it.
  setAlv(angleFromText(text.toStdString()));
  emit stateChanged();
}

// Sets the angle to -90 or +90 outright rather than adding to it, so a second press changes
// nothing.
void EditTool::turnLeft() { typeAngle(QString::number(-kQuarterTurn)); }
void EditTool::turnRight() { typeAngle(QString::number(kQuarterTurn)); }

void EditTool::reset() {
  if (studio().busy()) return;
  // The nine sliders are zeroed one by one in kResetOrder; the crop's proportion and orientation
  // are not reset.
  for (std::string_view name : kResetOrder) {
    const QString q = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    setControl(q, 0);
  }
  emit stateChanged();
}

// ---- tabs and the crop selection

void EditTool::enterTab(EditTab tab) {
  // Tabs cannot be switched while a job is running.
  if (studio().busy()) return;
  tab_ = tab;
  // Any tab but Crop drops the selection and lets the mouse scroll the photo.
  if (tab != EditTab::Crop) {
    setSelection(PixelRect{});
    studio().setMouseMode(MouseMode::Scroll);
  } else {
    studio().setMouseMode(MouseMode::SelectRectangle);
    const Bitmap& photo = std::as_const(studio()).image().photo().bitmap;
    // Crop starts from an initial rectangle for the photo's size, then fits it to the chosen
    // proportion.
    setSelection(initialCropSelection(photo.width(), photo.height()));
    proportionStep();
  }
  emit tabChanged(tab);
  emit stateChanged();
}

void EditTool::proportionStep() {
  // Without a selection there is nothing to fit.
  if (selection_.empty()) return;
  const Bitmap& photo = std::as_const(studio()).image().photo().bitmap;
  setSelection(keepSelectionRatio(selection_, selectionRatio(), photo.width(), photo.height()));
}

void EditTool::setSelection(const PixelRect& rect) {
  // An equal rectangle sends no signal.
  if (rect == selection_) return;
  selection_ = rect;
  emit selectionChanged();
}

bool EditTool::selectByMouse(int x, int y, int w, int h) {
  // False when not selecting or busy, which the select macro reports as an error.
  if (studio().mouseMode() != MouseMode::SelectRectangle || studio().busy()) return false;
  const Bitmap& photo = std::as_const(studio()).image().photo().bitmap;
  // Width and height become the opposite corner; dragSelection keeps the proportion and the
  // photo's bounds.
  setSelection(dragSelection(x, y, x + w, y + h, selectionRatio(), photo.width(), photo.height()));
  emit stateChanged();
  return true;
}

bool EditTool::dragSelectionGrip(SelectionGrip grip, int x, int y) {
  // A grip needs an existing selection to resize.
  if (studio().mouseMode() != MouseMode::SelectRectangle || studio().busy() || selection_.empty()) return false;
  const Bitmap& photo = std::as_const(studio()).image().photo().bitmap;
  setSelection(resizeSelection(selection_, grip, x, y, selectionRatio(), photo.width(), photo.height()));
  emit stateChanged();
  return true;
}

void EditTool::setSelectionFromView(const PixelRect& rect) {
  // The view's rectangle is taken as given, with no proportion applied, and only in selection
  // mode.
  if (studio().mouseMode() != MouseMode::SelectRectangle) return;
  setSelection(rect);
  emit stateChanged();
}

// ---- Apply

void EditTool::apply() {
  // Does nothing while busy or without a photo.
  if (studio().busy() || !hasPhoto()) return;
  Studio& s = studio();
  // The edit step is opened first; the crop opens a second step inside it.
  s.beginUndoable(QString::fromUtf8(undo_caption::kEdit));
  Layer& layer = s.image().current();
  if (tab_ == EditTab::Crop) {
    // The crop's own caption, with a second history step (the same picture is saved again).
    s.beginUndoable(QString::fromUtf8(undo_caption::kCrop));
    const PixelRect r = selection_;
    // With no selection the crop steps are still recorded but the picture is left uncut.
    if (!r.empty()) {
      layer.bitmap = Crop(layer.bitmap, r.x, r.y, r.width, r.height);
      layer.fitDisplayToBitmap();
    }
    setSelection(PixelRect{});
    // Neither scrolling nor selecting until the tab is entered again.
    s.setMouseMode(MouseMode::Off);
  } else {
    // The last argument selects the full adjustment, not the preview form used by previewStep.
    applyEditTab(layer.bitmap, tab_, values_, s.background(), false);
    layer.fitDisplayToBitmap();
  }
  s.notifyImageChanged();
  // The preview is refreshed from the changed picture before reset() moves the sliders back to
  // zero.
  s.refreshEditPreview();
  // Zeroing after applying keeps the same adjustment from being applied again on a second Apply.
  reset();
  UndoableOptions options;
  options.refreshEditPreview = false;  // rebuilt above, before the sliders were reset
  s.finishUndoable(options);
  emit stateChanged();
}

// ---- the menu "Изображение"

void EditTool::runCommand(ImageCommand command) {
  // Does nothing while busy or without a photo.
  if (studio().busy() || !hasPhoto()) return;
  Studio& s = studio();
  const ImageCommandInfo& info = imageCommandInfo(command);
  // Each command's undo caption comes from its entry in the command table.
  s.beginUndoable(QString::fromUtf8(info.undoCaption.data(), static_cast<qsizetype>(info.undoCaption.size())));
  // The current layer is the one changed: a pending layer when one is current, layer 0 otherwise.
  Layer& layer = s.image().current();
  runImageCommand(layer.bitmap, command);
  layer.fitDisplayToBitmap();
  if (command == ImageCommand::Shadow) s.fitToWindow();  // the picture grew
  // A command marked to preview before commit refreshes here, and only in editing mode.
  if (info.previewBeforeCommit && s.mode() == kModeEditing) s.refreshEditPreview();
  UndoableOptions options;
  // A refresh is left to finishUndoable only when the command asks for one and it was not done
  // above.
  options.refreshEditPreview = info.refreshesPreview && !info.previewBeforeCommit;
  s.finishUndoable(options);
}

void EditTool::openResize() {
  if (studio().busy()) return;
  Studio& s = studio();
  LayeredImage& image = s.image();
  // With more than one layer, the layers are merged into the photo before the dialog opens.
  if (image.layerCount() > 1) {
    // The decoration is merged for good; its Undo returns to the photo before it.
    s.beginUndoable(QString::fromUtf8(undo_caption::kDecorate), s.committedImage());
    if (image.layerCount() > 2) image.layer(2).transparency = 255;
    image.mergeAll();
    Layer& photo = image.photo();
    // The merged photo gets no frame, cannot be selected and is locked.
    photo.frameShown = false;
    photo.selectable = false;
    photo.locked = true;
    s.notifyImageChanged();
    emit s.changed();
  }
  const Bitmap& photo = image.photo().bitmap;
  // The dialog's fields start from the photo's size after any merge.
  resize_.open(photo.width(), photo.height());
  emit stateChanged();
}

void EditTool::finishResize(Bitmap& result) {
  Studio& s = studio();
  s.beginUndoable(QString::fromUtf8(undo_caption::kResize));
  Layer& layer = s.image().current();
  // A swap avoids copying the pixel buffer; afterwards `result` holds the old picture.
  std::swap(layer.bitmap, result);
  layer.fitDisplayToBitmap();
  // The picture changed size, so the view is refitted.
  s.fitToWindow();
  UndoableOptions options;
  options.refreshEditPreview = true;
  s.finishUndoable(options);
}

EditOutcome EditTool::resize() {
  if (studio().busy()) return EditOutcome{false, QStringLiteral("Дождитесь окончания текущей операции")};
  // A size the fields do not accept gives its message and changes nothing.
  if (!resize_.sizeAccepted()) return EditOutcome{false, QString::fromUtf8(kResizeTooSmall)};
  const ResizeFilterInfo& f = kResizeFilters[static_cast<std::size_t>(resize_.filter())];
  Bitmap result;
  try {
    // Resamples the current layer; on an ImagingError the picture is left as it was.
    result = Resample(std::as_const(studio()).image().current().bitmap, resize_.width(), resize_.height(), f.filter);
  } catch (const ImagingError& e) {
    return EditOutcome{false, QString::fromUtf8(e.what())};
  }
  finishResize(result);
  // An empty outcome is returned on success.
  return {};
}

EditOutcome EditTool::startResize(std::function<void(bool cancelled)> done) {
  if (studio().busy()) return EditOutcome{false, QStringLiteral("Дождитесь окончания текущей операции")};
  if (!resize_.sizeAccepted()) return EditOutcome{false, QString::fromUtf8(kResizeTooSmall)};
  const ResizeFilterInfo& f = kResizeFilters[static_cast<std::size_t>(resize_.filter())];
  // Shared between the job and its completion handler, so both outlive this call.
  auto result = std::make_shared<Bitmap>();
  auto error = std::make_shared<QString>();
  const int w = resize_.width(), h = resize_.height();
  // The job reads the current layer in place rather than a copy.
  const Bitmap* source = &std::as_const(studio()).image().current().bitmap;
  // A false return means no job was started; it is reported as the busy message.
  const bool started = studio().job().start(
      [source, w, h, f, result, error](Progress& progress) {
        try {
          *result = resizeWithProgress(*source, w, h, f.filter, progress);
        } catch (const ImagingError& e) {
          *error = QString::fromUtf8(e.what());
        }
      },
      [this, result, error, done = std::move(done)](bool cancelled) {
        // The source stayed untouched while the job ran: nothing changes unless it finished.
        const bool ok = !cancelled && error->isEmpty() && !result->empty();
        // Only a finished, error-free, non-empty result replaces the picture.
        if (ok) finishResize(*result);
        // The callback receives true for a cancel, an error or an empty result alike.
        if (done) done(!ok);
      });
  if (!started) return EditOutcome{false, QStringLiteral("Дождитесь окончания текущей операции")};
  return {};
}

EditOutcome EditTool::runResizeRequest(const ResizeRequest& request) {
  // Opening first merges layers and fills the fields from the current photo size, as the dialog
  // would.
  openResize();
  if (request.keepProportions) resize_.setKeepProportions(*request.keepProportions);
  if (request.filter) resize_.setFilter(*request.filter);
  // The fields as a user types them: with the proportion kept, the other follows.
  for (const auto& [width, value] : request.typed) width ? resize_.typeWidth(value) : resize_.typeHeight(value);
  // A cancelled request still fills the fields but leaves the picture unchanged.
  if (request.cancel) return {};
  return resize();
}

void EditTool::applyEnhance(int variant) {
  if (studio().busy() || !hasPhoto()) return;
  Studio& s = studio();
  s.beginUndoable(QString::fromUtf8(undo_caption::kAutoEnhance));
  // The chosen variant changes the current layer in place.
  applyEnhanceVariant(s.image().current().bitmap, variant);
  UndoableOptions options;
  options.refreshEditPreview = true;
  s.finishUndoable(options);
}

// ---- macros

namespace {

// Any other value reads as "scroll".
const char* mouseModeWord(MouseMode mode) {
  switch (mode) {
    case MouseMode::Scroll: return "scroll";
    case MouseMode::SelectRectangle: return "select";
    case MouseMode::MoveLayers: return "layers";
    case MouseMode::Off: return "off";
  }
  return "scroll";
}

void editMacro(MacroContext& c, const MacroArgs& a) {
  EditTab tab;
  // The macro table requires exactly one word, so at(0) always exists.
  if (!editTabFromWord(a.words.at(0).toStdString(), &tab)) {
    throw MacroError(QStringLiteral("edit: ожидается brightness, hues, balance, rotate или crop, а не «%1»").arg(a.words.at(0)));
  }
  // enterTab itself ignores the request while busy.
  EditTool::of(c.studio).enterTab(tab);
}

void editApplyMacro(MacroContext& c, const MacroArgs&) {
  if (!c.studio.pictureCommandsEnabled()) throw MacroError(QStringLiteral("edit-apply: фотография не открыта"));
  EditTool::of(c.studio).apply();
}

void editResetMacro(MacroContext& c, const MacroArgs&) { EditTool::of(c.studio).reset(); }

void selectMacro(MacroContext& c, const MacroArgs& a) {
  // Coordinates are limited to ±1000000.
  constexpr int kFar = 1000000;
  const int x = a.intWord(0, -kFar, kFar), y = a.intWord(1, -kFar, kFar);
  const int w = a.intWord(2, -kFar, kFar), h = a.intWord(3, -kFar, kFar);
  // False when the Crop tab's selection mode is not active or the studio is busy.
  if (!EditTool::of(c.studio).selectByMouse(x, y, w, h)) {
    throw MacroError(QStringLiteral("select: выделение возможно только на вкладке «Кадрировать» (edit crop)"));
  }
}

void gripMacro(MacroContext& c, const MacroArgs& a) {
  // Words for the four sides and four corners of the selection.
  static const std::pair<const char*, SelectionGrip> kGrips[] = {
      {"left", SelectionGrip::Left},         {"top", SelectionGrip::Top},
      {"right", SelectionGrip::Right},       {"bottom", SelectionGrip::Bottom},
      {"top-left", SelectionGrip::TopLeft},  {"top-right", SelectionGrip::TopRight},
      {"bottom-left", SelectionGrip::BottomLeft}, {"bottom-right", SelectionGrip::BottomRight}};
  const auto found = std::find_if(std::begin(kGrips), std::end(kGrips),
                                  [&](const auto& g) { return a.words.at(0) == QLatin1String(g.first); });
  if (found == std::end(kGrips)) {
    throw MacroError(QStringLiteral("grip: ожидается left, top, right, bottom, top-left, top-right, bottom-left или "
                                    "bottom-right, а не «%1»")
                         .arg(a.words.at(0)));
  }
  constexpr int kFar = 1000000;
  // False when there is no selection, no selection mode, or a job is running.
  if (!EditTool::of(c.studio).dragSelectionGrip(found->second, a.intWord(1, -kFar, kFar), a.intWord(2, -kFar, kFar))) {
    throw MacroError(QStringLiteral("grip: нужно выделение на вкладке «Кадрировать» (edit crop)"));
  }
}

void previewMacro(MacroContext& c, const MacroArgs& a) {
  const Bitmap& preview = EditTool::of(c.studio).preview();
  // An empty preview means no photo is open.
  if (preview.empty()) throw MacroError(QStringLiteral("preview: просмотр пуст (фотография не открыта)"));
  try {
    // The path is resolved against the macro's context, and its UTF-16 form keeps non-Latin file
    // names intact.
    writePicture(preview, std::filesystem::path(c.resolve(a.words.at(0)).toStdU16String()));
  } catch (const ImagingError& e) {
    throw MacroError(QStringLiteral("не удалось сохранить файл: ") + QString::fromUtf8(e.what()));
  }
}

void imageMacro(MacroContext& c, const MacroArgs& a) {
  const ImageCommandInfo* info = findImageCommand(a.words.at(0).toStdString());
  if (info == nullptr) {
    throw MacroError(QStringLiteral("image: ожидается mirror, flip, mono, sharpen или shadow, а не «%1»").arg(a.words.at(0)));
  }
  // An unknown command word is reported before a missing photo.
  if (!c.studio.pictureCommandsEnabled()) throw MacroError(QStringLiteral("image: фотография не открыта"));
  EditTool::of(c.studio).runCommand(info->command);
}

void resizeMacro(MacroContext& c, const MacroArgs& a) {
  if (!c.studio.pictureCommandsEnabled()) throw MacroError(QStringLiteral("resize: фотография не открыта"));
  ResizeRequest request;
  // Only "cancel" is accepted as a word; any other word is an error.
  request.cancel = a.words.contains(QStringLiteral("cancel"));
  if (!a.words.isEmpty() && !request.cancel) throw MacroError(QStringLiteral("resize: неизвестное слово «%1»").arg(a.words.at(0)));
  // keep is read as 0 or 1; filter as an index below kResizeFilterCount.
  if (a.hasOption(QStringLiteral("keep"))) request.keepProportions = a.intOption(QStringLiteral("keep"), 1, 0, 1) != 0;
  if (a.hasOption(QStringLiteral("filter"))) request.filter = a.intOption(QStringLiteral("filter"), 0, 0, kResizeFilterCount - 1);
  constexpr int kFar = 1000000;
  // Options are walked in their given order, so width and height are typed in that order.
  for (const auto& [key, value] : a.options) {
    if (key == QLatin1String("width")) request.typed.emplace_back(true, a.intOption(key, 0, -kFar, kFar));
    if (key == QLatin1String("height")) request.typed.emplace_back(false, a.intOption(key, 0, -kFar, kFar));
  }
  EditTool& tool = EditTool::of(c.studio);
  // When a dialog driver handles resizing, the request goes to it and nothing is run here.
  if (tool.dialogDriver().resize) {
    tool.dialogDriver().resize(request);
    return;
  }
  const EditOutcome outcome = tool.runResizeRequest(request);
  // A failed outcome's message becomes the macro's error.
  if (!outcome) throw MacroError(outcome.message);
}

void enhanceMacro(MacroContext& c, const MacroArgs& a) {
  if (!c.studio.pictureCommandsEnabled()) throw MacroError(QStringLiteral("enhance: фотография не открыта"));
  // The variant must lie between 0 and kEnhanceVariantCount - 1.
  const int variant = a.intWord(0, 0, kEnhanceVariantCount - 1);
  EditTool& tool = EditTool::of(c.studio);
  // As with resize, a dialog driver takes the choice when one is set.
  if (tool.dialogDriver().enhance) {
    tool.dialogDriver().enhance(variant);
    return;
  }
  tool.applyEnhance(variant);
}

// The mouse mode is always reported; the rest only when an EditTool exists, since findChild here
// never creates one.
void editState(const Studio& studio, QJsonObject& state) {
  state.insert(QStringLiteral("mouse_mode"), QString::fromLatin1(mouseModeWord(studio.mouseMode())));
  const auto* tool = studio.findChild<EditTool*>(QString(), Qt::FindDirectChildrenOnly);
  if (tool == nullptr) return;
  const std::string_view word = kEditTabWords[static_cast<std::size_t>(tool->tab())];
  state.insert(QStringLiteral("edit_tab"), QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())));
  const PixelRect r = tool->selection();
  // An empty selection is written as null, otherwise as [x, y, width, height].
  state.insert(QStringLiteral("selection"),
               r.empty() ? QJsonValue() : QJsonValue(QJsonArray{r.x, r.y, r.width, r.height}));
  state.insert(QStringLiteral("selection_ratio"), tool->selectionRatio());
  state.insert(QStringLiteral("preview_width"), tool->preview().width());
  state.insert(QStringLiteral("preview_height"), tool->preview().height());
  QJsonObject controls = tool->controlsJson();
  // Angle is a text field outside the control table, so it is added separately.
  controls.insert(QStringLiteral("Angle"), tool->angleText());
  state.insert(QStringLiteral("edit_controls"), controls);
  const ResizeFields& f = tool->resizeFields();
  state.insert(QStringLiteral("resize"), QJsonObject{{QStringLiteral("DW"), f.width()},
                                                     {QStringLiteral("DH"), f.height()},
                                                     {QStringLiteral("Ratio"), f.keepProportions()},
                                                     {QStringLiteral("ResFilter"), f.filter()}});
}

}  // namespace

// Angle is known here in addition to the table's controls.
bool EditTool::hasControl(const QString& name) const {
  return name == QLatin1String("Angle") || PageTool::hasControl(name);
}

bool EditTool::setControlText(const QString& name, const QString& text) {
  if (name == QLatin1String("Angle")) {
    // Typing is refused while busy, and false reports that.
    if (studio().busy()) return false;
    typeAngle(text);
    return true;
  }
  return PageTool::setControlText(name, text);
}

const MacroTool& editMacroTool() {
  // Each entry holds the word, its usage, the description, the least and most words, the handler
  // and, for resize, its options; then come the state writer and the page tool's getter.
  static const MacroTool tool{
      "edit",
      {
          {"edit", "brightness|hues|balance|rotate|crop", "вкладка страницы «Редактирование» (как щелчок по ней)", 1, 1,
           editMacro},
          {"edit-apply", "", "кнопка «Применить» страницы «Редактирование»", 0, 0, editApplyMacro},
          {"edit-reset", "", "кнопка «Сброс» страницы «Редактирование»", 0, 0, editResetMacro},
          {"select", "X Y W H", "выделение мышью на вкладке «Кадрировать» (с сохранением пропорции)", 4, 4, selectMacro},
          {"grip", "SIDE|CORNER X Y",
           "потянуть мышью за сторону (left, top, right, bottom) или угол (top-left, …) выделения до точки X Y", 3, 3,
           gripMacro},
          {"preview", "PATH", "записать просмотр страницы «Редактирование» в файл", 1, 1, previewMacro},
          {"image", "mirror|flip|mono|sharpen|shadow",
           "команда меню «Изображение»: Зеркально, Вертикально, Сделать монохромным, Повысить резкость, Добавить тень",
           1, 1, imageMacro},
          {"resize", "width=W height=H [filter=N] [keep=0|1] [cancel]",
           "Изображение > Изменить размер: поля как их вводит пользователь (при keep=1 второе следует за первым), OK или "
           "cancel",
           0, 1, resizeMacro, "width height filter keep"},
          {"enhance", "N", "Изображение > Автоматическое улучшение: выбрать вариант N (0–5)", 1, 1, enhanceMacro},
      },
      editState,
      [](Studio& studio) -> PageTool& { return EditTool::of(studio); },
  };
  // Built once, on the first call.
  return tool;
}

}  // namespace virmeya
