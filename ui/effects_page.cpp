// The Effects page's widgets; every value goes to EffectsTool and every pixel is computed below it.
#include "ui/effects_page.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "effects/thumbnails.h"
#include "ui/control_form.h"
#include "ui/effect_catalogue_dialog.h"
#include "ui/filter_setup_dialog.h"
#include "ui/main_window.h"
#include "ui/page_header.h"
#include "ui/thumbnail_strip.h"

namespace virmeya {

namespace {

// Builds the QString from the view's pointer and explicit length, so a view that is not
// null-terminated still converts exactly its own bytes.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// What a panel shows besides its controls: its title, headings placed before some controls, and
// notes at the bottom.
FormDecor panelDecor(const QString& panel) {
  // Built once, on the first call. It maps a panel name to its title, to headings keyed by the
  // control they stand before, and to note lines; ComixPanel has no title but two headings.
  static const std::map<QString, FormDecor> decor = {
      {QStringLiteral("BlurPana"), {QStringLiteral("Параметры размытия"), {}, {}}},
      {QStringLiteral("NoisePana"), {QStringLiteral("Параметры шума"), {}, {}}},
      {QStringLiteral("MosPanel"),
       {QStringLiteral("Параметры мозаики"),
        {{QStringLiteral("MosQ"), QStringLiteral("Форма ячеек:")}, {QStringLiteral("MosAA"), QStringLiteral("Дополнительно")}},
        {QStringLiteral("Для более точной оценки результатов используйте"),
         QStringLiteral("масштаб 100% или полноэкранный просмотр")}}},
      {QStringLiteral("CubPanel"),
       {QStringLiteral("Параметры фильтра Кубизм"), {},
        {QStringLiteral("Примечание:"), QStringLiteral("Каждый раз картина генерируется случайным образом")}}},
      {QStringLiteral("PenPan"),
       {QStringLiteral("Настройки рисования:"), {{QStringLiteral("PenDColor"), QStringLiteral("Заливка холста:")}},
        {QStringLiteral("Примечание:"),
         QStringLiteral("Для точной оценки результата просматривайте изображение в масштабе 100%.")}}},
      {QStringLiteral("ComixPanel"),
       {{},
        {{QStringLiteral("ComxBrid"), QStringLiteral("Параметры картинки")},
         {QStringLiteral("ComxCont"), QStringLiteral("Параметры контуров")}},
        {}}},
      {QStringLiteral("GlowSPanel"), {QStringLiteral("Параметры контуров"), {}, {}}},
  };
  const auto it = decor.find(panel);
  // Any panel not listed here gets an empty FormDecor: no title, no headings and no notes.
  return it == decor.end() ? FormDecor{} : it->second;
}

// The small picture beside a mosaic shape button: a patch of that lattice, dark lines on light cells.
QLabel* cellShapePicture(const QString& shape, QWidget* parent) {
  // The picture is 36 × 24 pixels, filled light before the dark lines are drawn over it.
  constexpr int kWidth = 36, kHeight = 24;
  QPixmap picture(kWidth, kHeight);
  picture.fill(QColor(236, 214, 170));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(60, 45, 30), 1.2));
  if (shape == QLatin1String("MosSe")) {
    // Hexagons with flat tops, side 6.
    const double s = 6, q = s * 0.866;
    for (int col = -1; col < 5; ++col) {
      for (int row = -1; row < 4; ++row) {
        // Columns step 1.5 × s = 9 pixels, and odd columns, including col = -1 where col % 2 is
        // -1, drop by q ≈ 5.2, so neighbouring columns interlock. Starting the loops at -1 puts
        // partial cells on the top and left edges.
        const double x = col * 1.5 * s, y = row * 2 * q + (col % 2 != 0 ? q : 0);
        const QPointF hexagon[] = {{x + s / 2, y}, {x + 1.5 * s, y}, {x + 2 * s, y + q}, {x + 1.5 * s, y + 2 * q},
                                   {x + s / 2, y + 2 * q}, {x, y + q}};
        painter.drawPolygon(hexagon, 6);
      }
    }
  } else {
    if (shape == QLatin1String("MosR")) {
      // For MosR the lattice is turned 45° about the picture's centre, so the square cells show as
      // diamonds.
      painter.translate(kWidth / 2.0, kHeight / 2.0);
      painter.rotate(45);
      painter.translate(-kWidth, -kWidth);
    }
    // Lines run every 8 pixels from -36 to 68 in both directions, reaching well past the 36 × 24
    // picture on every side.
    for (int i = -kWidth; i < 2 * kWidth; i += 8) {
      painter.drawLine(QPointF(i, -kWidth), QPointF(i, 2 * kWidth));
      painter.drawLine(QPointF(-kWidth, i), QPointF(2 * kWidth, i));
    }
  }
  // The painter is ended before the pixmap is handed to the label.
  painter.end();
  auto* label = new QLabel(parent);
  // The label is named after the shape; for example, "MosR" gives "MosRPicture".
  label->setObjectName(shape + QStringLiteral("Picture"));
  label->setPixmap(picture);
  return label;
}

}  // namespace

EffectsPage::EffectsPage(Studio& studio, QWidget* parent)
    : QWidget(parent), studio_(studio), tool_(EffectsTool::of(studio)),
      generation_(std::make_shared<std::atomic<quint64>>(0)) {
  setObjectName(QStringLiteral("EffectsPage"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(makePageHeader(QStringLiteral("Эффекты и фильтры"), this));

  // Every control of the table but the tabs and selectors comes from the form; the page adds the
  // wood textures and the "Загрузить" button through its hooks.
  FormHooks hooks;
  hooks.widget = [this](const QString& name, QWidget* parent, std::function<void(int)> set) -> QWidget* {
    // Only WoodBase is replaced, by the wood texture strip; for any other name the hook returns
    // nullptr and leaves the control to the form.
    return name == QLatin1String("WoodBase") ? woodTextures(parent, std::move(set)) : nullptr;
  };
  hooks.beside = [this](const QString& name, QWidget* parent) -> QWidget* {
    if (name == QLatin1String("MosQ") || name == QLatin1String("MosR") || name == QLatin1String("MosSe")) {
      return cellShapePicture(name, parent);
    }
    if (name != QLatin1String("PenDText")) return nullptr;
    // loadPText_ is kept so that syncFromModel can enable or disable the button.
    loadPText_ = new QPushButton(QStringLiteral("Загрузить"), parent);
    loadPText_->setObjectName(QStringLiteral("LoadPText"));
    return loadPText_;
  };
  // form_ must exist before the category loop, because buildCategory builds each panel through it.
  form_ = new ControlForm(ControlForm::rowsOf(effectsPanelControls()),
                          [this](const QString& name, int value) { tool_.setControl(name, value); }, hooks, this);
  auto* pageControls = new QWidget(this);
  // Builds the form's "page" group, the controls that sit above the category tabs.
  form_->build(QStringLiteral("page"), pageControls);
  pageControls->layout()->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pageControls);

  // MegaTabs: the seven category tabs on two rows of buttons over the pages.
  auto* tabs = new QWidget(this);
  tabs->setObjectName(QStringLiteral("MegaTabs"));
  auto* tabsLayout = new QVBoxLayout(tabs);
  tabsLayout->setContentsMargins(0, 0, 0, 0);
  tabsLayout->setSpacing(0);
  // Rows of three and four tabs, each tab as wide as its caption needs.
  QHBoxLayout* tabRows[2] = {new QHBoxLayout, new QHBoxLayout};
  for (QHBoxLayout* row : tabRows) row->setSpacing(1);
  tabButtons_ = new QButtonGroup(tabs);
  tabPages_ = new QStackedWidget(tabs);
  tabPages_->setFrameShape(QFrame::StyledPanel);
  for (int c = 0; c < kCategoryCount; ++c) {
    auto* b = new QToolButton(tabs);
    b->setText(text(effectCategory(c).caption));
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setObjectName(QStringLiteral("MegaTab%1").arg(c));
    tabButtons_->addButton(b, c);
    // Categories 0–2 go on the first row and the rest on the second; with seven categories that
    // makes 3 + 4.
    tabRows[c < 3 ? 0 : 1]->addWidget(b);
    auto* page = new QWidget(tabPages_);
    // buildCategory also fills this category's entries in selectors_, strips_ and stripAreas_.
    buildCategory(c, page);
    tabPages_->addWidget(page);
  }
  tabsLayout->addLayout(tabRows[0]);
  tabsLayout->addLayout(tabRows[1]);
  // Stretch 1 here and when the tabs are added to the page gives the category pages the spare
  // height.
  tabsLayout->addWidget(tabPages_, 1);
  layout->addWidget(tabs, 1);

  auto* buttons = new QHBoxLayout;
  okFilter_ = new QPushButton(QStringLiteral("OK"), this);
  okFilter_->setObjectName(QStringLiteral("OkFilter"));
  cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
  cancel_->setObjectName(QStringLiteral("CancelFilter"));
  butSetup_ = new QPushButton(QStringLiteral("Настройка"), this);
  butSetup_->setObjectName(QStringLiteral("ButSetup"));
  buttons->addWidget(okFilter_);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  buttons->addWidget(butSetup_);
  layout->addLayout(buttons);

  setupDialog_ = new FilterSetupDialog(tool_, this);
  catalogue_ = new EffectCatalogueDialog(tool_, this);

  connect(tabButtons_, &QButtonGroup::idClicked, this, [this](int c) {
    // A click on the already active category is ignored, as is any click while syncing_ is set.
    if (!syncing_ && c != tool_.category()) tool_.selectCategory(c);
  });
  connect(okFilter_, &QPushButton::clicked, this, [this] { applyEffect(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { tool_.cancel(); });
  connect(butSetup_, &QPushButton::clicked, this, [this] { openSetupDialog(); });
  connect(&tool_, &EffectsTool::stateChanged, this, [this] { syncFromModel(); });
  connect(&tool_, &EffectsTool::stripRequested, this, [this](int c, int i) { fillStrip(c, i); });
  // Entering the page fills the active category's strip (once the page command has finished).
  connect(&studio_, &Studio::pageChanged, this, [this](Page page) {
    // The zero-delay timer runs the fill after the page change has finished.
    if (page == Page::Effects) QTimer::singleShot(0, this, [this] { fillWhenIdle(); });
  });
  syncFromModel();
  QTimer::singleShot(0, this, [this] { bindToWindow(); });
}

EffectsPage::~EffectsPage() {
  // Raising the counter makes every job that has not started yet return at once. cancel() and
  // wait() then ensure no job is still running when the members go away.
  generation_->fetch_add(1);
  thumbnailJobs_.cancel();
  thumbnailJobs_.wait();
}

void EffectsPage::buildCategory(int category, QWidget* page) {
  const EffectCategory& c = effectCategory(category);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(4, 4, 4, 4);
  auto* selector = new QComboBox(page);
  selector->setObjectName(text(c.selectorName));
  QFont big = selector->font();
  // The selector's font is 1.3 times its default size; 9 pt becomes 11.7 pt.
  big.setPointSizeF(big.pointSizeF() * 1.3);
  selector->setFont(big);
  for (std::string_view item : selectorCaptions(category)) selector->addItem(text(item));
  selectors_[static_cast<std::size_t>(category)] = selector;
  v->addWidget(selector);

  auto* area = new QStackedWidget(page);
  auto* strip = new ThumbnailStrip(area);
  strip->setObjectName(text(c.stripName));
  strip->setCellSize(QSize(kStripCellWidth, kStripCellHeight));
  strip->setSpacing(kStripSpacingX, kStripSpacingY);
  strip->setThumbnailFrame(true);
  // The strip is the area's first page; the category's panels are added after it.
  area->addWidget(strip);
  strips_[static_cast<std::size_t>(category)] = strip;
  stripAreas_[static_cast<std::size_t>(category)] = area;
  for (const EffectItem& item : c.items) {
    const QString name = text(item.panel);
    // panels_ is shared by all categories, so a panel name already built is not built again. Each
    // panel widget exists once, in the area of the first category that lists it.
    if (item.showsPanel() && !panels_.count(name)) {
      auto* panel = new QWidget(area);
      panel->setObjectName(name);
      form_->build(name, panel, panelDecor(name));
      panels_[name] = panel;
      area->addWidget(panel);
    }
  }
  v->addWidget(area, 1);

  connect(selector, &QComboBox::currentIndexChanged, this, [this, category](int i) {
    // Ignored while syncing_ is set, because syncFromModel sets every selector's index. Also
    // ignored for any category other than the active one.
    if (!syncing_ && category == tool_.category()) tool_.selectEffect(i);
  });
  connect(strip, &ThumbnailStrip::selectionChanged, this, [this, category](int i) {
    if (!syncing_ && category == tool_.category()) tool_.selectThumbnail(i);
  });
  connect(strip, &ThumbnailStrip::activated, this, [this, category](int i) {
    // An activation is not gated by syncing_, only by the category: it selects the thumbnail and
    // then applies the effect.
    if (category != tool_.category()) return;
    tool_.selectThumbnail(i);
    applyEffect();
  });
}

QWidget* EffectsPage::woodTextures(QWidget* parent, std::function<void(int)> set) {
  // The wood textures (cells 138 × 90); a double click applies.
  auto* wood = new ThumbnailStrip(parent);
  wood->setCellSize(QSize(138, 90));
  wood->setSpacing(kStripSpacingX, kStripSpacingY);
  const ContentRoot root = tool_.content();
  // Reads 0.jpg, 1.jpg and so on until the first missing file. If 0–4 exist, the strip gets five
  // cells; if 2.jpg is missing, it stops after two.
  for (int i = 0;; ++i) {
    const auto path = root.dir / "Data" / "Small" / "Wood" / (std::to_string(i) + ".jpg");
    if (!std::filesystem::exists(path)) break;
    wood->addFile(QString::fromStdString(path.string()));
  }
  // set is captured by value into both handlers: a selection only sets the value, an activation
  // also applies the effect.
  connect(wood, &ThumbnailStrip::selectionChanged, this, [set](int i) { set(i); });
  connect(wood, &ThumbnailStrip::activated, this, [this, set](int i) {
    set(i);
    applyEffect();
  });
  return wood;
}

void EffectsPage::fillWhenIdle() {
  // A running job reads CommittedImage, which filling would replace: fill once it has ended.
  if (studio_.busy()) {
    // SingleShotConnection drops the link after the first finished signal; the retry then checks
    // busy() again and waits once more if another job has started.
    connect(&studio_.job(), &Job::finished, this, [this] { fillWhenIdle(); }, Qt::SingleShotConnection);
    return;
  }
  tool_.fillCategoryPreviews();
}

void EffectsPage::bindToWindow() {
  auto* w = qobject_cast<MainWindow*>(window());
  if (!w) return;
  for (const EffectsMenuEntry& e : effectsMenuEntries()) {
    const int c = e.category;
    // Separator entries get no command; the catalogue entry opens the dialog, and every other
    // entry opens its category.
    if (c == kMenuSeparator) continue;
    w->bindCommand(text(e.command), [this, c] {
      if (c == kCatalogueEntry) {
        openCatalogue();
      } else {
        tool_.openCategory(c);
      }
    });
  }
}

void EffectsPage::fillStrip(int category, int item) {
  // fetch_add returns the old value, so the new generation is old + 1; for example, 4 becomes 5.
  // Jobs and results still carrying 4 then fail their generation checks.
  const quint64 generation = generation_->fetch_add(1) + 1;
  thumbnailJobs_.cancel();
  stripErrorShown_ = false;
  ThumbnailStrip* strip = strips_[static_cast<std::size_t>(category)];
  const EffectItem& effect = effectItem(category, item);
  strip->clear();
  const Bitmap& photo = std::as_const(studio_).image().current().bitmap;
  // A photo narrower than 6 pixels, or an effect that shows a panel, leaves the strip empty and
  // starts no jobs.
  if (photo.width() < 6 || effect.showsPanel()) return;
  // The 200-pixel copy every thumbnail starts from; each slot shows it until its own is ready.
  auto base = std::make_shared<const Bitmap>(thumbnailBase(photo));
  // Each slot first shows the shared base picture, so the strip has every cell before any job has
  // finished.
  for (int j = 0; j < effect.thumbnailCount; ++j) strip->addPicture(*base);
  syncing_ = true;
  // syncing_ keeps this programmatic choice from reaching tool_.selectThumbnail. The last slot is
  // selected; with 8 thumbnails that is index 7.
  strip->setSelectedIndex(effect.thumbnailCount - 1);
  syncing_ = false;
  // thumbnailDone counts this down and emits stripFilled when it reaches zero.
  pending_ = effect.thumbnailCount;
  // Each job gets its own copy of the settings the routines read.
  auto panel = std::make_shared<const EffectsPanel>(tool_.panel());
  auto setup = std::make_shared<const FilterSetupValues>(tool_.setup());
  // These copies are taken on the GUI thread, so later changes to the panel do not reach jobs
  // already queued.
  auto content = std::make_shared<const ContentRoot>(tool_.content());
  auto counter = generation_;
  for (int j = 0; j < effect.thumbnailCount; ++j) {
    thumbnailJobs_.run([this, counter, generation, category, item, j, base, panel, setup, content] {
      // A job that starts after a newer fill has begun returns without computing.
      if (counter->load() != generation) return;
      QImage picture;
      QString error;
      try {
        const Bitmap t = makeThumbnail(*base, category, item, j, EffectContext{*panel, *setup, *content});
        // copy() makes the QImage own its pixels, so it outlives the Bitmap t that is destroyed at
        // the end of the try block.
        picture = QImage(t.data(), t.width(), t.height(), static_cast<qsizetype>(t.stride()), QImage::Format_BGR888).copy();
      } catch (const Cancelled&) {
        return;  // a newer fill replaced this one
      } catch (const std::exception& e) {
        // Any other failure passes its message on, and picture stays null.
        error = QString::fromUtf8(e.what());
      }
      // The result is queued to the page's thread, so thumbnailDone and the strip are touched only
      // there.
      QMetaObject::invokeMethod(this, [this, generation, category, j, picture, error] {
        thumbnailDone(generation, category, j, picture, error);
      }, Qt::QueuedConnection);
    });
  }
}

void EffectsPage::thumbnailDone(quint64 generation, int category, int index, const QImage& picture, const QString& error) {
  // Results from an older fill are dropped, so a late result cannot overwrite the new strip.
  if (generation != generation_->load()) return;
  // A failed thumbnail keeps its placeholder base picture.
  if (!picture.isNull()) strips_[static_cast<std::size_t>(category)]->setPicture(index, picture);
  // Only the first error of a fill becomes a hint; fillStrip clears the flag.
  if (!error.isEmpty() && !stripErrorShown_) {
    stripErrorShown_ = true;
    studio_.setHint(error);
  }
  // Failed thumbnails count down too, so stripFilled is emitted once every reported slot is done.
  if (--pending_ == 0) emit stripFilled(category);
}

void EffectsPage::syncFromModel() {
  syncing_ = true;
  const EffectsPanel& p = tool_.panel();
  form_->show(p, effectsPanelControls());
  if (loadPText_) loadPText_->setEnabled(p.loadPTextEnabled());
  const int category = tool_.category();
  if (QAbstractButton* b = tabButtons_->button(category)) b->setChecked(true);
  tabPages_->setCurrentIndex(category);
  // Every category's selector is set, not only the active one's; the guard in their handlers
  // ignores these changes.
  for (int c = 0; c < kCategoryCount; ++c) selectors_[static_cast<std::size_t>(c)]->setCurrentIndex(p.selectorIndex(c));
  for (int c = 0; c < kCategoryCount; ++c) {
    QStackedWidget* area = stripAreas_[static_cast<std::size_t>(c)];
    const EffectItem& item = effectItem(c, p.selectorIndex(c));
    // The area shows the item's parameter panel when it has one, otherwise the category's
    // thumbnail strip.
    QWidget* shown = item.showsPanel() ? panels_[text(item.panel)] : strips_[static_cast<std::size_t>(c)];
    area->setCurrentWidget(shown);
  }
  butSetup_->setEnabled(tool_.setupEnabled());
  ThumbnailStrip* strip = strips_[static_cast<std::size_t>(category)];
  // The selection is changed only when the strip has cells and differs from the tool's, so an
  // unchanged selection is not set again.
  if (strip->count() > 0 && strip->selectedIndex() != tool_.stripSelection(category)) {
    strip->setSelectedIndex(tool_.stripSelection(category));
  }
  syncing_ = false;
}

void EffectsPage::report(const QString& message) {
  if (messageSink_) {
    // The sink, when set, takes the message instead of a warning box.
    messageSink_(message);
  } else {
    QMessageBox::warning(this, QStringLiteral("Вирмея"), message);
  }
}

void EffectsPage::applyEffect() {
  // A job of the studio: the window stays live, WAIT shows the progress, Esc cancels. The result
  // arrives through the event loop; a failure is reported then, a cancelled run changes nothing.
  tool_.startApply([this](const ApplyOutcome& outcome) {
    // Only a failure that was not a cancel is reported; applyEnded is emitted in every case.
    if (!outcome && !outcome.cancelled) report(QString::fromStdString(outcome.message));
    emit applyEnded();
  });
}

void EffectsPage::openSetupDialog() {
  // Does nothing while setup is disabled, even when called directly rather than through the
  // disabled button.
  if (!tool_.setupEnabled()) return;
  // The dialog is opened on the page the tool names for the current effect.
  setupDialog_->showPage(tool_.setupPage());
  const bool accepted = setupDialog_->exec() == QDialog::Accepted;
  // OK applies the effect again from CommittedImage with the new values.
  if (accepted) applyEffect();
}

// exec() blocks until the catalogue is closed.
void EffectsPage::openCatalogue() { catalogue_->exec(); }

}  // namespace virmeya
