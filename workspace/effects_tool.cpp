// The Effects page's model and its macro commands.
#include "workspace/effects_tool.h"

#include <QStringList>

#include <ostream>

#include "workspace/macro.h"
#include "workspace/studio.h"

namespace virmeya {

// Registers the page's panel controls and the filter setup controls, then marks every strip with
// −1, meaning no thumbnail chosen yet; stripSelection reads −1 as the last thumbnail.
EffectsTool::EffectsTool(Studio& studio) : PageTool(studio) {
  addControls(panel_, effectsPanelControls());
  addControls(setup_, filterSetupControls());
  strips_.fill(-1);
  // A photo opened while the page shows: its strip shows the new photo, not the last one's.
  connect(&studio, &Studio::photoOpened, this, [this] {
    if (this->studio().page() == Page::Effects) fillCategoryPreviews();
  });
}

EffectsTool::~EffectsTool() = default;

// Looks for an existing tool among the studio's direct children before constructing a new one.
EffectsTool& EffectsTool::of(Studio& studio) {
  if (auto* existing = studio.findChild<EffectsTool*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
  return *new EffectsTool(studio);
}

ContentRoot EffectsTool::content() const { return ContentRoot{studio().contentRoot().toStdString()}; }

// A bitmap narrower than 6 pixels counts as no photo: render refuses it and fillCategoryPreviews
// does nothing.
bool EffectsTool::hasPhoto() const { return studio().image().current().bitmap.width() >= 6; }

// Gives 0 for a category out of range or an effect that shows a panel. Otherwise it gives the
// stored index, falling back to the last thumbnail when nothing valid is stored. For example, with
// 5 thumbnails and −1 or 7 stored, it gives 4.
int EffectsTool::stripSelection(int category) const {
  if (category < 0 || category >= kCategoryCount) return 0;
  const EffectItem& item = effectItem(category, panel_.selectorIndex(category));
  if (item.showsPanel()) return 0;
  const int s = strips_[static_cast<std::size_t>(category)];
  return (s < 0 || s >= item.thumbnailCount) ? item.thumbnailCount - 1 : s;
}

// Ignored while a job runs, for an effect with a panel instead of a strip, or for an index outside
// 0 … thumbnailCount−1.
void EffectsTool::selectThumbnail(int index) {
  if (busy()) return;
  const EffectItem& item = currentItem();
  if (item.showsPanel() || index < 0 || index >= item.thumbnailCount) return;
  strips_[static_cast<std::size_t>(category())] = index;
  emit stateChanged();
}

// SetupPage::None becomes 0; every other page is its enum value.
int EffectsTool::setupPage() const {
  const SetupPage page = currentItem().setupPage;
  return page == SetupPage::None ? 0 : static_cast<int>(page);
}

QString EffectsTool::visiblePanel() const { return QString::fromUtf8(currentItem().panel.data(), static_cast<int>(currentItem().panel.size())); }

// For a strip effect, the choice goes back to the last thumbnail and the window is asked to fill
// the strip. Listeners are told before the pending Apply is committed or discarded.
void EffectsTool::selectorChanged() {
  const EffectItem& effect = currentItem();
  if (!effect.showsPanel()) {
    // The selection rests on the last thumbnail once the strip is filled.
    strips_[static_cast<std::size_t>(category())] = effect.thumbnailCount - 1;
    emit stripRequested(category(), item());
  }
  emit stateChanged();
  // What Apply last showed becomes part of the photo.
  studio().commitOrDiscard();
}

// Does what a selector change does, so it also commits or discards the pending Apply; with no
// photo or a running job, nothing happens.
void EffectsTool::fillCategoryPreviews() {
  if (busy()) return;
  if (!hasPhoto()) return;
  selectorChanged();
}

// The tab changes before the commit and the notification, then the previews are filled.
// fillCategoryPreviews commits a second time through selectorChanged.
void EffectsTool::selectCategory(int category) {
  if (busy()) return;
  if (category < 0 || category >= kCategoryCount) return;
  panel_.megaTabs = category;
  studio().commitOrDiscard();
  emit stateChanged();
  fillCategoryPreviews();
}

void EffectsTool::selectEffect(int item) {
  if (busy()) return;
  const int count = static_cast<int>(effectCategory(category()).items.size());
  if (item < 0 || item >= count) return;
  panel_.setSelectorIndex(category(), item);
  selectorChanged();
}

bool EffectsTool::busy() const { return studio().busy(); }

// Handles "MegaTabs" and the selectors by their names; any other name returns false.
bool EffectsTool::handleControl(std::string_view name, int value) {
  if (name == "MegaTabs") {
    selectCategory(value);
    return true;
  }
  const int selector = findEffectCategory(name);
  // findEffectCategory may match a name that is not the selector's own, so the selector name is
  // checked exactly.
  if (selector < 0 || effectCategory(selector).selectorName != name) return false;
  // A selector of another tab only changes its position; the active one runs its handler.
  if (selector == category()) {
    selectEffect(value);
  } else {
    panel_.setSelectorIndex(selector, value);
    emit stateChanged();
  }
  return true;
}

// Renders the current choice from the studio's committed image, using the panel and setup values,
// the content root, the given progress and the seed. A narrow photo is refused before any work.
ApplyOutcome EffectsTool::render(Bitmap& result, Progress* progress) {
  if (!hasPhoto()) return ApplyOutcome{false, "Нет фотографии для применения эффекта"};
  const ContentRoot root = content();
  const EffectContext context{panel_, setup_, root, progress, seed_};
  return renderEffect(studio().committedImage(), choice(), context, studio().background(), result);
}

// A cancelled run returns with no signal and no change. A failure only emits applyFailed. A
// success replaces the photo as one history step, removes every other layer, and leaves the step
// uncommitted.
ApplyOutcome EffectsTool::finishApply(ApplyOutcome outcome, Bitmap& result) {
  if (outcome.cancelled) return outcome;
  if (!outcome) {
    // Nothing changed: no history step, no half-done picture.
    emit applyFailed(QString::fromStdString(outcome.message));
    return outcome;
  }
  // Layer 0 := CommittedImage, the history step saves it, then the result takes its place: the
  // step saves CommittedImage itself, so layer 0 is not filled with a copy only to be replaced.
  studio().replacePhotoUndoably(QString::fromUtf8(undo_caption::kEffect), result);
  LayeredImage& document = studio().image();
  document.removeAllButPhoto();
  Layer& photo = document.photo();
  // The photo goes back to the origin, and its display follows the new bitmap's size.
  photo.x = photo.y = 0;
  photo.fitDisplayToBitmap();
  // The previous result's storage goes back to the pool now, ready for the next Apply.
  result = Bitmap();
  UndoableOptions options;
  options.commit = false;  // accepted only when the user moves on
  studio().finishUndoable(options);
  return outcome;
}

ApplyOutcome EffectsTool::apply() {
  if (busy()) return ApplyOutcome{false, "Дождитесь окончания текущей операции"};
  Bitmap result;
  ApplyOutcome outcome = render(result, &progress_);
  return finishApply(std::move(outcome), result);
}

// Result and outcome live in shared pointers because both the work and the end callbacks hold them
// after this call returns. Returns false when busy; otherwise it returns whatever the job's start
// gives.
bool EffectsTool::startApply(std::function<void(const ApplyOutcome&)> done) {
  if (busy()) return false;
  // The run's result lives here until its end: the work fills it, the end hands it to the photo.
  auto result = std::make_shared<Bitmap>();
  auto outcome = std::make_shared<ApplyOutcome>();
  return studio().job().start([this, result, outcome](Progress& progress) { *outcome = render(*result, &progress); },
                             [this, result, outcome, done = std::move(done)](bool cancelled) {
                               // A cancelled run becomes a cancelled outcome, so finishApply
                               // leaves the photo untouched.
                               if (cancelled) *outcome = ApplyOutcome{false, {}, true};
                               const ApplyOutcome finished = finishApply(std::move(*outcome), *result);
                               if (done) done(finished);
                             });
}

// Undoes the last history step, but only when no job is running.
void EffectsTool::cancel() {
  if (!busy()) studio().undo();
}

// Dismissing the setup dialog succeeds with nothing changed; OK applies the effect again at once.
ApplyOutcome EffectsTool::setupClosed(bool accepted) {
  if (!accepted) return ApplyOutcome{true, {}};
  return apply();
}

// Works like selectCategory, but shows the Effects page first.
void EffectsTool::openCategory(int category) {
  if (busy()) return;
  if (category < 0 || category >= kCategoryCount) return;
  studio().showEffectsPage();
  panel_.megaTabs = category;
  studio().commitOrDiscard();
  emit stateChanged();
  fillCategoryPreviews();
}

void EffectsTool::openMontage() { studio().showMontagePage(); }

// ---- macros

namespace {

void throwUnlessApplied(const ApplyOutcome& outcome) {
  if (!outcome) throw MacroError(QString::fromStdString(outcome.message));
}

// Both names are resolved before the page is touched, so a bad category or item throws with
// nothing changed. The page, category and effect are then switched only where they differ, since
// each switch commits the pending Apply.
void effectMacro(MacroContext& c, const MacroArgs& a) {
  EffectsTool& tool = EffectsTool::of(c.studio);
  const int category = findEffectCategory(a.option(QStringLiteral("category")).toStdString());
  if (category < 0) throw MacroError(QStringLiteral("category: нет категории «%1»").arg(a.option(QStringLiteral("category"))));
  // With no item option, the first effect of the category is taken.
  const int item = findEffectItem(category, a.option(QStringLiteral("item"), QStringLiteral("0")).toStdString());
  if (item < 0) throw MacroError(QStringLiteral("item: нет эффекта «%1»").arg(a.option(QStringLiteral("item"))));
  if (c.studio.page() != Page::Effects) tool.openCategory(category);
  if (tool.category() != category) tool.selectCategory(category);
  if (tool.item() != item) tool.selectEffect(item);
  const EffectItem& effect = effectItem(category, item);
  if (!effect.showsPanel()) {
    // The variant defaults to the last thumbnail, with range 0 … thumbnailCount−1.
    tool.selectThumbnail(a.intOption(QStringLiteral("variant"), effect.thumbnailCount - 1, 0, effect.thumbnailCount - 1));
  }
  std::optional<std::uint64_t> seed;
  if (a.hasOption(QStringLiteral("seed"))) {
    bool ok = false;
    // toULongLong rejects negative and non-numeric text, and the macro then fails before applying.
    seed = a.option(QStringLiteral("seed")).toULongLong(&ok);
    if (!ok) throw MacroError(QStringLiteral("seed: ожидается неотрицательное целое число"));
  }
  // The seed holds for this Apply only; the window's Applies take the clock.
  tool.setSeed(seed);
  const ApplyOutcome outcome = tool.apply();
  // The seed is cleared before a failed outcome throws, so a refused Apply does not leave the seed
  // for later Applies.
  tool.setSeed(std::nullopt);
  throwUnlessApplied(outcome);
}

void setupMacro(MacroContext& c, const MacroArgs& a) {
  EffectsTool& tool = EffectsTool::of(c.studio);
  // The first word must be exactly "page-ok" or "cancel". Then the effect must have an enabled
  // setup button before the dialog's closing is played.
  const QString how = a.words.value(0);
  if (how != QLatin1String("page-ok") && how != QLatin1String("cancel")) {
    throw MacroError(QStringLiteral("setup: ожидается page-ok или cancel"));
  }
  if (!tool.setupEnabled()) throw MacroError(QStringLiteral("setup: кнопка «Настройка» недоступна для этого эффекта"));
  throwUnlessApplied(tool.setupClosed(how == QLatin1String("page-ok")));
}

void catalogueMacro(MacroContext& c, const MacroArgs& a) {
  EffectsTool& tool = EffectsTool::of(c.studio);
  const QString target = a.words.value(0);
  // "montage" or "Монтаж" opens the montage page instead of a category.
  if (target == QLatin1String("montage") || target == QStringLiteral("Монтаж")) {
    tool.openMontage();
    return;
  }
  int category = findEffectCategory(target.toStdString());
  // A matching button caption overrides the name or number match; if several captions match, the
  // last button wins.
  for (const CatalogueButton& b : catalogueButtons()) {
    if (b.caption == target.toStdString()) category = b.category;
  }
  if (category < 0) throw MacroError(QStringLiteral("catalogue: нет кнопки «%1»").arg(target));
  tool.openCategory(category);
}

// "effects": the choice, the panel shown and every control, once the page has been used.
void effectsState(const Studio& studio, QJsonObject& state) {
  // A studio whose Effects page was never used gets no "effects" entry.
  const auto* tool = studio.findChild<EffectsTool*>(QString(), Qt::FindDirectChildrenOnly);
  if (tool == nullptr) return;
  state.insert(QStringLiteral("effects"), QJsonObject{{QStringLiteral("category"), tool->category()},
                                                     {QStringLiteral("item"), tool->item()},
                                                     {QStringLiteral("variant"), tool->stripSelection(tool->category())},
                                                     {QStringLiteral("panel"), tool->visiblePanel()},
                                                     {QStringLiteral("controls"), tool->controlsJson()}});
}

}  // namespace

const MacroTool& effectsMacroTool() {
  // Built once on first call and shared afterwards; its last entry gives the page tool, making it
  // on demand.
  static const MacroTool tool{
      "effects",
      {
          {"effect", "category=C item=I [variant=A] [seed=N]",
           "выбирает категорию, эффект и миниатюру на странице «Эффекты» и нажимает OK (seed — начало "
           "случайной последовательности шума)", 0, 0, effectMacro,
           "category item variant seed"},
          {"setup", "page-ok|cancel",
           "окно «Настройки эффекта» закрыто кнопкой OK (эффект применяется снова) или «Отменить»", 1, 1, setupMacro},
          {"catalogue", "КНОПКА", "кнопка каталога эффектов: категория (номер или название) или «Монтаж»", 1, 1,
           catalogueMacro},
      },
      effectsState,
      [](Studio& studio) -> PageTool& { return EffectsTool::of(studio); },
  };
  return tool;
}

}  // namespace virmeya
