// The Effects page offscreen: its named controls and ranges, the strip filled off the user-interface
// thread with the selection on the last thumbnail, panel switching, the opacity's enabling, Apply
// from the page, the settings dialog's page choice and the catalogue's layout.
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "tests/ui/effects_window.h"
#include "ui/effect_catalogue_dialog.h"
#include "ui/effects_page.h"
#include "ui/filter_setup_dialog.h"
#include "ui/main_window.h"
#include "ui/thumbnail_strip.h"

namespace virmeya {
namespace {

// Builds on EffectsWindowTest, whose window, page, studio, messages and child() these tests use.
class EffectsPageTest : public test::EffectsWindowTest {
 protected:
  // Opens a photo and enters the Effects page; waits for the colour strip.
  void openOnEffects() {
    // Red is x, green y, blue x + y, each cut to a byte, so x = 299 gives red 43.
    Bitmap photo(300, 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) photo.setPixel(x, y, rgb(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x + y)));
    // Qualified, because this overload with no parameters hides the base one that takes the photo.
    EffectsWindowTest::openOnEffects(photo);
  }
};

TEST_F(EffectsPageTest, EveryNamedControlWithItsRangeAndStart) {
  auto* area = child<QComboBox>("AreaBox");
  ASSERT_NE(area, nullptr);
  // Seven areas, the last "Границы с контуром", starting on the first.
  EXPECT_EQ(area->count(), 7);
  EXPECT_EQ(area->itemText(6), QStringLiteral("Границы с контуром"));
  EXPECT_EQ(area->currentIndex(), 0);
  auto* opasBar = child<QSlider>("OpasBar");
  ASSERT_NE(opasBar, nullptr);
  EXPECT_EQ(opasBar->maximum(), 255);
  // The opacity slider reaches 255 and starts disabled, with its checkbox clear.
  EXPECT_FALSE(opasBar->isEnabled());
  EXPECT_FALSE(child<QCheckBox>("OpasCheck")->isChecked());
  EXPECT_NE(child<QWidget>("MegaTabs"), nullptr);
  EXPECT_EQ(child<QPushButton>("OkFilter")->text(), QStringLiteral("OK"));
  EXPECT_EQ(child<QPushButton>("ButSetup")->text(), QStringLiteral("Настройка"));
  // Each category in the table has a selector with as many items as the category, and a strip of
  // 127×100 cells spaced 12 by 3.
  for (const EffectCategory& c : effectCategories()) {
    auto* selector = window->findChild<QComboBox*>(QString::fromUtf8(c.selectorName.data(), c.selectorName.size()));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->count(), static_cast<int>(c.items.size()));
    auto* strip = window->findChild<ThumbnailStrip*>(QString::fromUtf8(c.stripName.data(), c.stripName.size()));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->cellSize(), QSize(127, 100));
    EXPECT_EQ(strip->spacing(), QSize(12, 3));
  }
  for (const char* panel : {"BlurPana", "NoisePana", "MosPanel", "CubPanel", "PenPan", "FirePan", "ComixPanel", "GlowSPanel"})
    EXPECT_NE(child<QWidget>(panel), nullptr) << panel;
  EXPECT_EQ(child<QSlider>("NoiseLev")->maximum(), 225);
  EXPECT_EQ(child<QSlider>("NoiseLev")->value(), 45);
  EXPECT_EQ(child<QSlider>("CubPos")->value(), 200);
  EXPECT_EQ(child<QSlider>("SGlowCont")->minimum(), -200);
  EXPECT_TRUE(child<QCheckBox>("DeFoc")->isChecked());
  EXPECT_FALSE(child<QPushButton>("LoadPText")->isEnabled());
}

// Every control of a table is a widget of its kind named as the control, inside `root`, showing its
// range and its initial value; a slider's number shows from the start.
template <class State>
void expectWidgetsOf(std::span<const Control<State>> table, QWidget* root, std::string_view skipGroup = {}) {
  for (const Control<State>& c : table) {
    // Controls whose group equals skipGroup are left out; the panel test passes "tabs".
    if (c.group == skipGroup) continue;
    // A string_view need not end in a terminator, so its length is passed explicitly.
    const QString name = QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size()));
    const std::string where = std::string(c.name);
    auto* w = root->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << where;
    // It sits on its panel or page.
    const QString group = QString::fromUtf8(c.group.data(), static_cast<qsizetype>(c.group.size()));
    // The group "page" means the control sits directly on the page; any other group must be the
    // object name of some ancestor, found by walking up the parents, and reaching null means the
    // control is not on that panel.
    if (group != QLatin1String("page")) {
      QWidget* holder = w->parentWidget();
      while (holder != nullptr && holder->objectName() != group) holder = holder->parentWidget();
      EXPECT_NE(holder, nullptr) << where << " is not on " << c.group;
    }
    switch (c.kind) {
      // A slider must keep the table's range and start value, and must have a label named after it
      // plus "Value" that already shows the start value.
      case ControlKind::Slider: {
        auto* s = qobject_cast<QSlider*>(w);
        ASSERT_NE(s, nullptr) << where;
        EXPECT_EQ(s->minimum(), c.minimum) << where;
        EXPECT_EQ(s->maximum(), c.maximum) << where;
        EXPECT_EQ(s->value(), c.initial) << where;
        auto* number = root->findChild<QLabel*>(name + QStringLiteral("Value"));
        ASSERT_NE(number, nullptr) << where;
        EXPECT_EQ(number->text(), QString::number(c.initial)) << where;
        break;
      }
      // Checks and radios are both checked as QAbstractButton: checked exactly when initial is
      // non-zero, and labelled with the table's text.
      case ControlKind::Check:
      case ControlKind::Radio: {
        auto* b = qobject_cast<QAbstractButton*>(w);
        ASSERT_NE(b, nullptr) << where;
        EXPECT_EQ(b->isChecked(), c.initial != 0) << where;
        EXPECT_EQ(b->text(), QString::fromUtf8(c.label.data(), static_cast<qsizetype>(c.label.size()))) << where;
        break;
      }
      case ControlKind::Choice: {
        auto* combo = qobject_cast<QComboBox*>(w);
        ASSERT_NE(combo, nullptr) << where;
        // For a choice, maximum is the last index, so a maximum of 6 means seven items.
        EXPECT_EQ(combo->count(), c.maximum + 1) << where;
        EXPECT_EQ(combo->currentIndex(), c.initial) << where;
        break;
      }
      // For colour and thumbnail controls only the widget's type is checked.
      case ControlKind::Colour:
        EXPECT_NE(qobject_cast<QPushButton*>(w), nullptr) << where;
        break;
      case ControlKind::Thumbnails:
        EXPECT_NE(qobject_cast<ThumbnailStrip*>(w), nullptr) << where;
        break;
    }
  }
}

TEST_F(EffectsPageTest, EveryControlOfTheTableIsAWidgetWithItsRangeAndStart) {
  // The tabs are a row of buttons over the pages, not a list.
  expectWidgetsOf(effectsPanelControls(), window.get(), "tabs");
  // Every category's selector is also present on the window.
  for (const EffectCategory& c : effectCategories()) {
    EXPECT_NE(window->findChild<QComboBox*>(QString::fromUtf8(c.selectorName.data(), c.selectorName.size())), nullptr);
  }
}

TEST_F(EffectsPageTest, EverySettingsPageHasItsControls) {
  // No group is skipped, so every settings control, on every page, is checked.
  expectWidgetsOf(filterSetupControls(), page->setupDialog());
  // A slider's number follows it, and is there again when the values come from the model.
  auto* darkAll = qobject_cast<QSlider*>(page->setupDialog()->control(QStringLiteral("DarkAllBrid")));
  ASSERT_NE(darkAll, nullptr);
  // Moving the slider writes the model and updates its label; setting the model through the tool
  // returns true and moves both the slider and the label back to 25.
  darkAll->setValue(60);
  EXPECT_EQ(page->tool().setup().darkAllBrid, 60);
  EXPECT_EQ(page->setupDialog()->findChild<QLabel*>(QStringLiteral("DarkAllBridValue"))->text(), QStringLiteral("60"));
  ASSERT_TRUE(page->tool().setControl(QStringLiteral("DarkAllBrid"), 25));
  EXPECT_EQ(darkAll->value(), 25);
  EXPECT_EQ(page->setupDialog()->findChild<QLabel*>(QStringLiteral("DarkAllBridValue"))->text(), QStringLiteral("25"));
}

TEST_F(EffectsPageTest, StripFillsOffTheThreadAndSelectsTheLast) {
  // Waits for the colour strip, so the counts are final: fourteen thumbnails, the last (index 13)
  // selected, none pending, and the setup button disabled for this effect.
  openOnEffects();
  auto* strip = child<ThumbnailStrip>("ColorPR");
  EXPECT_EQ(strip->count(), 14);
  EXPECT_EQ(strip->selectedIndex(), 13);
  EXPECT_EQ(page->pendingThumbnails(), 0);
  EXPECT_FALSE(child<QPushButton>("ButSetup")->isEnabled());
  // Every thumbnail of the effect strips has a thin black frame; the recent-files strip has none.
  EXPECT_TRUE(strip->thumbnailFrame());
  EXPECT_FALSE(child<ThumbnailStrip>("RecentPhoto")->thumbnailFrame());
  // Selecting the last thumbnail scrolled the strip down, so it is scrolled back before grabbing
  // the first cell.
  strip->verticalScrollBar()->setValue(0);  // the selection scrolled to the last row
  const QImage shot = strip->viewport()->grab().toImage();
  const QImage first = strip->thumbnail(0);
  ASSERT_FALSE(first.isNull());
  const QRect cell = strip->cellRect(0);
  // The thumbnail is centred in its cell: in a 127-wide cell, a picture 121 wide starts 3 pixels
  // in.
  const QPoint topLeft(cell.left() + (cell.width() - first.width()) / 2, cell.top() + (cell.height() - first.height()) / 2);
  EXPECT_EQ(shot.pixel(topLeft.x() - 1, topLeft.y() + first.height() / 2), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(topLeft.x() + first.width() / 2, topLeft.y() - 1), qRgb(0, 0, 0));
  // One pixel outside the picture is black and two pixels out is white, so the frame is exactly
  // one pixel thick.
  EXPECT_EQ(shot.pixel(topLeft.x() - 2, topLeft.y() + first.height() / 2), qRgb(255, 255, 255));
  // OK applies the last variant as a job; one history step.
  QSignalSpy applied(page, &EffectsPage::applyEnded);
  QTest::mouseClick(child<QPushButton>("OkFilter"), Qt::LeftButton);
  ASSERT_TRUE(applied.wait(10000));
  EXPECT_EQ(studio.undoCaption(), QStringLiteral("Отменить применение эффекта"));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(EffectsPageTest, PanelsReplaceTheStripAndTheOpacityFollowsTheArea) {
  openOnEffects();
  // In category 3, items 3 and 4 swap the strip for the blur and noise panels; returning to item 0
  // shows the strip again and refills it with twelve thumbnails, and the spy, attached before the
  // change, catches the fill.
  page->tool().selectCategory(3);
  auto* basa = child<QComboBox>("BasaModa");
  basa->setCurrentIndex(3);  // "Эффект размытия"
  EXPECT_TRUE(child<QWidget>("BlurPana")->isVisibleTo(window.get()));
  EXPECT_FALSE(child<QWidget>("BasaPR")->isVisibleTo(window.get()));
  basa->setCurrentIndex(4);
  EXPECT_TRUE(child<QWidget>("NoisePana")->isVisibleTo(window.get()));
  EXPECT_FALSE(child<QWidget>("BlurPana")->isVisibleTo(window.get()));
  QSignalSpy filled(page, &EffectsPage::stripFilled);
  basa->setCurrentIndex(0);
  EXPECT_TRUE(child<QWidget>("BasaPR")->isVisibleTo(window.get()));
  ASSERT_TRUE(filled.wait(10000));
  EXPECT_EQ(child<ThumbnailStrip>("BasaPR")->count(), 12);

  // The checkbox enables the opacity slider, and area 3 disables both of them.
  child<QCheckBox>("OpasCheck")->click();
  EXPECT_TRUE(child<QSlider>("OpasBar")->isEnabled());
  child<QComboBox>("AreaBox")->setCurrentIndex(3);
  EXPECT_FALSE(child<QCheckBox>("OpasCheck")->isEnabled());
  EXPECT_FALSE(child<QSlider>("OpasBar")->isEnabled());
}

// The texts a panel shows, every label of it in order.
QStringList labelTexts(QWidget* panel) {
  QStringList texts;
  // Labels are collected from the whole subtree, and those with empty text are skipped.
  for (const QLabel* l : panel->findChildren<QLabel*>()) {
    if (!l->text().isEmpty()) texts << l->text();
  }
  return texts;
}

TEST_F(EffectsPageTest, CompositePanelsShowTheirCaptionsNotesAndApplyAsAJob) {
  openOnEffects();
  page->tool().selectCategory(4);
  auto* comp = child<QComboBox>("CompModa");
  comp->setCurrentIndex(0);  // "Мозаика"
  auto* mosaic = child<QWidget>("MosPanel");
  EXPECT_TRUE(mosaic->isVisibleTo(window.get()));
  EXPECT_FALSE(child<QWidget>("CubPanel")->isVisibleTo(window.get()));
  const QStringList mosaicTexts = labelTexts(mosaic);
  for (const char* text : {"Параметры мозаики", "Форма ячеек:", "Дополнительно", "Элементы", "Контуры"})
    EXPECT_TRUE(mosaicTexts.contains(QString::fromUtf8(text))) << text;
  // The two-line note, its lines kept together.
  EXPECT_TRUE(mosaicTexts.contains(QStringLiteral("Для более точной оценки результатов используйте\n"
                                                  "масштаб 100% или полноэкранный просмотр")));
  // Each cell-shape picture on the mosaic panel holds a pixmap.
  for (const char* shape : {"MosQPicture", "MosRPicture", "MosSePicture"})
    EXPECT_FALSE(child<QLabel>(shape)->pixmap().isNull()) << shape;

  comp->setCurrentIndex(1);  // "Стиль кубизм"
  auto* cubism = child<QWidget>("CubPanel");
  EXPECT_TRUE(cubism->isVisibleTo(window.get()));
  EXPECT_FALSE(mosaic->isVisibleTo(window.get()));
  const QStringList cubismTexts = labelTexts(cubism);
  EXPECT_TRUE(cubismTexts.contains(QStringLiteral("Параметры фильтра Кубизм")));
  EXPECT_TRUE(cubismTexts.contains(QStringLiteral("Примечание:\nКаждый раз картина генерируется случайным образом")));

  // Cubism from its panel: a job, one history step, a changed photo.
  const Bitmap before = studio.image().photo().bitmap.copyPixels();
  QSignalSpy applied(page, &EffectsPage::applyEnded);
  QTest::mouseClick(child<QPushButton>("OkFilter"), Qt::LeftButton);
  ASSERT_TRUE(applied.wait(10000));
  EXPECT_EQ(studio.undoCaption(), QStringLiteral("Отменить применение эффекта"));
  EXPECT_FALSE(studio.image().photo().bitmap.samePixels(before));
  EXPECT_TRUE(messages.isEmpty());

  // "Комбинации" hides both panels and fills its twelve thumbnails.
  QSignalSpy filled(page, &EffectsPage::stripFilled);
  comp->setCurrentIndex(2);
  EXPECT_FALSE(cubism->isVisibleTo(window.get()));
  EXPECT_TRUE(child<QWidget>("CompPR")->isVisibleTo(window.get()));
  ASSERT_TRUE(filled.wait(10000));
  EXPECT_EQ(child<ThumbnailStrip>("CompPR")->count(), 12);
}

TEST_F(EffectsPageTest, SetupDialogShowsThePageOfTheEffect) {
  openOnEffects();
  // Gradients, item 2 of the colour selector, has settings, so the setup button becomes enabled,
  // and its settings page is page 3.
  child<QComboBox>("ColorModa")->setCurrentIndex(2);  // "Градиенты"
  EXPECT_TRUE(child<QPushButton>("ButSetup")->isEnabled());
  FilterSetupDialog* dialog = page->setupDialog();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройки эффекта"));
  dialog->showPage(page->tool().setupPage());
  EXPECT_EQ(dialog->currentPage(), 3);
  // The tab bar is hidden, so only the effect's own page can be seen.
  EXPECT_TRUE(dialog->findChild<QTabWidget*>()->tabBar()->isHidden());
  auto* nat = qobject_cast<QCheckBox*>(dialog->control(QStringLiteral("GradientNat")));
  ASSERT_NE(nat, nullptr);
  // The checkbox writes straight into the tool's settings, with no confirm step.
  nat->setChecked(true);
  EXPECT_TRUE(page->tool().setup().gradientNat);  // the controls change the values directly
  EXPECT_EQ(qobject_cast<QSlider*>(dialog->control(QStringLiteral("SvetBrid")))->value(), 30);
}

TEST_F(EffectsPageTest, CatalogueLayout) {
  EffectCatalogueDialog* catalogue = page->catalogueDialog();
  EXPECT_EQ(catalogue->windowTitle(), QStringLiteral("Каталог эффектов"));
  // A fixed 760×408 catalogue with eight buttons of 177×153; buttons 2 and 7 carry the texts
  // checked.
  EXPECT_EQ(catalogue->size(), QSize(760, 408));
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(catalogue->button(i), nullptr);
    EXPECT_EQ(catalogue->button(i)->size(), QSize(177, 153));
  }
  EXPECT_EQ(catalogue->button(2)->text(), QStringLiteral("Базовые"));
  EXPECT_EQ(catalogue->button(7)->text(), QStringLiteral("Монтаж"));
}

}  // namespace
}  // namespace virmeya
