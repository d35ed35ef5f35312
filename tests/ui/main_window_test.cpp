// The main window offscreen: its named controls, menus and shortcuts, start-up, and how it follows the
// studio model when photos are opened, fail to open, and when the history moves.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolButton>

#include <vector>

#include "tests/ui/ui_test_support.h"
#include "effects/catalogue.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/status_panels.h"
#include "ui/thumbnail_strip.h"
#include "workspace/effects_tool.h"

namespace virmeya {
namespace {

// One message the window would have shown in a box, kept with its icon so a test can check both
// its kind and its wording.
struct Message {
  QMessageBox::Icon icon;
  QString text;
};

// Each test gets a fresh studio whose settings live in a temporary directory, and a main window
// whose open dialog and message boxes are replaced by recording callbacks, so nothing waits for a
// user offscreen.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::app();
    // Stops the test before the studio is pointed at a directory that could not be made.
    ASSERT_TRUE(dir.isValid());
    studio.setConfigDir(dir.path());
    window = std::make_unique<MainWindow>(studio);
    // The open dialog is replaced: each call counts in dialogCalls and returns dialogAnswer, where
    // an empty answer plays the part of a cancelled dialog.
    window->setOpenDialog([this] {
      ++dialogCalls;
      return dialogAnswer;
    });
    // Messages are appended in the order the window raises them, so a test can count them and read
    // the first.
    window->setMessageSink([this](QMessageBox::Icon icon, const QString& text) { messages.push_back({icon, text}); });
    // A fixed starting size, so the checks that depend on layout (the fitted zoom, panel widths,
    // the cut hint) start from the same geometry in every test.
    window->resize(835, 724);
  }

  // Finds a descendant by object name and type; returns nullptr when none matches both, which
  // tests check with ASSERT_NE before using it.
  template <class T>
  T* child(const char* name) const {
    return window->findChild<T*>(QString::fromLatin1(name));
  }
  // Writes a solid picture into the temporary directory, named after its size (40 × 30 gives
  // "p40x30.png"), and returns its path; two calls with the same size write the same file.
  QString photo(int w, int h, Bgr colour = rgb(200, 40, 40)) {
    return test::writeSolidPicture(dir, QStringLiteral("p%1x%2.png").arg(w).arg(h), w, h, colour);
  }

  QTemporaryDir dir;
  Studio studio;
  std::unique_ptr<MainWindow> window;
  // How many times the replaced open dialog ran.
  int dialogCalls = 0;
  QString dialogAnswer;
  std::vector<Message> messages;
};

TEST_F(MainWindowTest, HasEveryNamedControlWithItsLayout) {
  EXPECT_EQ(window->objectName(), "Form1");
  EXPECT_EQ(window->windowTitle(), "Вирмея");
  for (const char* name : {"sPanel1", "sPanel2", "Panel1", "ViewPana", "MainModa"})
    EXPECT_NE(child<QWidget>(name), nullptr) << name;
  // A minimum equal to the maximum fixes the side panel's width at 337.
  EXPECT_EQ(child<QWidget>("sPanel1")->height(), 81);
  EXPECT_EQ(child<QWidget>("sPanel2")->minimumWidth(), 337);
  EXPECT_EQ(child<QWidget>("sPanel2")->maximumWidth(), 337);
  EXPECT_EQ(child<QWidget>("ViewPana")->maximumHeight(), 40);

  auto* megaTab = child<QStackedWidget>("MegaTab");
  ASSERT_NE(megaTab, nullptr);
  // Five pages, and the window starts on page 0, the Open page.
  EXPECT_EQ(megaTab->count(), 5);
  EXPECT_EQ(megaTab->currentIndex(), 0);
  EXPECT_NE(child<ImageView>("Imaga"), nullptr);

  auto* moda = child<QComboBox>("Moda");
  ASSERT_NE(moda, nullptr);
  EXPECT_EQ(moda->count(), 12);
  EXPECT_EQ(moda->currentText(), "Открыть фотографию");
  // isVisibleTo checks against the window itself, so the mode box is found hidden without the
  // window being shown.
  EXPECT_FALSE(moda->isVisibleTo(window.get()));

  auto* isc = child<QSlider>("ISC");
  ASSERT_NE(isc, nullptr);
  EXPECT_EQ(isc->minimum(), 1);
  EXPECT_EQ(isc->maximum(), 800);
  // Before any photo the slider sits at 50; opening a photo moves it to 100 in a later test.
  EXPECT_EQ(isc->value(), 50);

  // Pairs of object name and exact caption; the padded caption is compared with its spaces.
  const std::pair<const char*, const char*> buttons[] = {
      {"sSpeedButton5", "Уместить"}, {"sBitBtn6", "    100%     "}, {"UndoB", "Отменить"}, {"RedoB", "Повторить"},
      {"sButton5", "Открыть выбранный файл"}, {"EditMain", "Редактировать"}, {"EfaMain", "Эффекты"},
      {"MontaMain", "Монтаж фото"}, {"DecorMain", "Оформление"}};
  for (const auto& [name, text] : buttons) {
    auto* b = child<QAbstractButton>(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->text(), QString::fromUtf8(text)) << name;
  }
  EXPECT_EQ(child<QAbstractButton>("ViewButa")->toolTip(), "Поместить наверх");
  EXPECT_EQ(child<QAbstractButton>("ViewDButa")->toolTip(), "Поместить вниз");

  auto* strip = child<ThumbnailStrip>("RecentPhoto");
  ASSERT_NE(strip, nullptr);
  // The strip's cell size is also what later tests pass to thumbnailOf to get the expected
  // thumbnail size.
  EXPECT_EQ(strip->cellSize(), QSize(90, 80));

  // The Open page's texts, the header with its two trailing spaces.
  QStringList labels;
  // Labels of every page are collected, since the stacked pages keep all their children whatever
  // page is current.
  for (QLabel* l : window->findChildren<QLabel*>()) labels << l->text();
  for (const char* text : {"Открыть фотографию  ", "Недавние файлы:", "Режимы обработки", "Масштаб"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
  // A link text only has to appear inside some label's text, not make up the whole of it.
  for (const char* link : {"Открыть новый файл", "Справочная система", "Посетить сайт программы"})
    EXPECT_FALSE(labels.filter(QString::fromUtf8(link)).isEmpty()) << link;

  auto* stata = child<StatusPanels>("Stata");
  ASSERT_NE(stata, nullptr);
  EXPECT_EQ(stata->panelText(0), QString::fromUtf8(kStartHint));
  auto* wait = child<QProgressBar>("WAIT");
  ASSERT_NE(wait, nullptr);
  // The progress bar stays hidden while no job runs.
  EXPECT_FALSE(wait->isVisibleTo(window.get()));
}

TEST_F(MainWindowTest, ToolbarButtonsCarryTheirHintsAndTheLatchingGroup) {
  const std::pair<const char*, const char*> hints[] = {
      {"BT1", "Открыть"}, {"BT2", "Сохранить"}, {"CatBT", "Каталог эффектов"}, {"BT3", "Просмотр"},
      {"PrintBT", "Печать"}, {"EBT", "Редактировать"}, {"FBT", "Эффекты"}, {"MBT", "Монтаж"},
      {"DBT", "Оформление"}, {"HelpBT", "Справка"}};
  // Positions are read only after the window is shown and laid out; before that the geometry is
  // not final.
  std::vector<int> xs;
  for (const auto& [name, hint] : hints) {
    auto* b = child<QToolButton>(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->toolTip(), QString::fromUtf8(hint));
    // Every toolbar button has the same 65 × 65 size.
    EXPECT_EQ(b->size(), QSize(65, 65)) << name;
  }
  window->show();
  QApplication::processEvents();
  for (const auto& [name, hint] : hints) xs.push_back(child<QToolButton>(name)->x());
  // is_sorted checks a non-decreasing order, so two buttons at the same x would still pass.
  EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end())) << "buttons left to right in the listed order";

  auto* bt1 = child<QToolButton>("BT1");
  auto* ebt = child<QToolButton>("EBT");
  auto* dbt = child<QToolButton>("DBT");
  // BT1 starts checked, matching the Open page at index 0; the buttons latch as one exclusive
  // group.
  EXPECT_TRUE(bt1->isChecked());
  ebt->click();
  EXPECT_TRUE(ebt->isChecked());
  EXPECT_FALSE(bt1->isChecked());
  // EBT leads to page 1 and, below, DBT to page 4.
  EXPECT_EQ(child<QStackedWidget>("MegaTab")->currentIndex(), 1);
  ebt->click();  // pressing the pressed button keeps it pressed
  EXPECT_TRUE(ebt->isChecked());
  dbt->click();
  EXPECT_TRUE(dbt->isChecked());
  EXPECT_FALSE(ebt->isChecked());
  EXPECT_EQ(child<QStackedWidget>("MegaTab")->currentIndex(), 4);

  // "Открыть" on another page only shows the Open page; on the Open page it runs the open dialog.
  bt1->click();
  EXPECT_EQ(child<QStackedWidget>("MegaTab")->currentIndex(), 0);
  EXPECT_EQ(dialogCalls, 0);
  bt1->click();
  EXPECT_EQ(dialogCalls, 1);
  EXPECT_TRUE(bt1->isChecked());
}

// findChildren searches recursively, so submenus are walked as menus of their own; the entries
// that open them and separators are skipped.
TEST_F(MainWindowTest, EveryMenuItemIsNamedOnceAndEveryShortcutReachesOneCommand) {
  QStringList titles;
  for (QAction* a : window->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{"Файл", "Правка", "Изображение", "Эффекты", "Оформление", "Вид", "Справка"}));
  QStringList names;
  QList<QKeySequence> shortcuts;
  for (QMenu* menu : window->menuBar()->findChildren<QMenu*>()) {
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || a->menu() != nullptr) continue;
      EXPECT_FALSE(a->objectName().isEmpty()) << a->text().toStdString();
      EXPECT_FALSE(a->text().isEmpty()) << a->objectName().toStdString();
      // Names are compared across all menus, so an object name reused in two menus fails too.
      EXPECT_FALSE(names.contains(a->objectName())) << "twice: " << a->objectName().toStdString();
      names << a->objectName();
      if (a->shortcut().isEmpty()) continue;
      EXPECT_FALSE(shortcuts.contains(a->shortcut())) << a->shortcut().toString().toStdString();
      shortcuts << a->shortcut();
      // The window holds it too, so the key works while every menu is closed.
      EXPECT_TRUE(window->actions().contains(a)) << a->objectName().toStdString();
    }
  }
  // At least eight distinct shortcuts must be found.
  EXPECT_GE(shortcuts.size(), 8);
}

TEST_F(MainWindowTest, EffectsMenuEntriesOpenTheirTabOnTheEffectsPage) {
  window->openPhoto(photo(40, 30));
  QCoreApplication::processEvents();  // the pages bind their commands once the window is built
  auto* effectsMenu = window->menuBar()->findChild<QMenu*>("EffectsMenu");
  ASSERT_NE(effectsMenu, nullptr);
  int entries = 0;
  for (const EffectsMenuEntry& e : effectsMenuEntries()) {
    // Entries with a negative category are not tabs of the Effects page and are left out of the
    // count, which must equal kCategoryCount at the end.
    if (e.category < 0) continue;
    ++entries;
    // Going back to the Open page before each trigger means the page check sees this action's
    // switch, not the previous one's.
    studio.showOpenPage();
    // The command and caption are built from data() and size(), so the length is explicit and no
    // terminating null is needed.
    QAction* a = window->command(QString::fromUtf8(e.command.data(), static_cast<qsizetype>(e.command.size())));
    ASSERT_NE(a, nullptr) << e.command;
    EXPECT_TRUE(effectsMenu->actions().contains(a)) << e.command;
    EXPECT_EQ(a->text(), QString::fromUtf8(e.caption.data(), static_cast<qsizetype>(e.caption.size())));
    ASSERT_TRUE(a->isEnabled()) << e.command;
    a->trigger();
    EXPECT_EQ(child<QStackedWidget>("MegaTab")->currentIndex(), static_cast<int>(Page::Effects)) << e.command;
    EXPECT_EQ(EffectsTool::of(studio).category(), e.category) << e.command;
    // The tab's button is named "MegaTab" followed by the category number, so category 2 gives
    // "MegaTab2".
    auto* tab = window->findChild<QToolButton*>(QStringLiteral("MegaTab%1").arg(e.category));
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isChecked()) << e.command;
  }
  EXPECT_EQ(entries, kCategoryCount);
}

TEST_F(MainWindowTest, MenuEnablingFollowsThePhoto) {
  // command(name) is dereferenced without a check, so every name passed here must be a known
  // command.
  auto enabled = [&](const char* name) { return window->command(name)->isEnabled(); };
  auto flipMenu = window->menuBar()->findChild<QMenu*>("FlipMenu");
  // Before any photo: the view holds the 1 × 1 blank.
  EXPECT_FALSE(enabled("N1001"));
  EXPECT_FALSE(enabled("N42"));
  EXPECT_FALSE(flipMenu->menuAction()->isEnabled());
  EXPECT_FALSE(enabled("UndoM"));
  EXPECT_FALSE(enabled("RedoM"));
  EXPECT_TRUE(enabled("N6"));  // "Вернуться к исходному" is always enabled
  EXPECT_TRUE(enabled("N7"));
  EXPECT_TRUE(enabled("N17"));  // the other entries of "Вид" do not follow the photo
  // Nothing to save, export, print or copy before the first photo (the toolbar's buttons follow).
  auto quickExport = window->menuBar()->findChild<QMenu*>("QuickExport");
  for (const char* name : {"N10", "JPEG1", "N14", "N21", "BMP1", "IFF1"}) EXPECT_FALSE(enabled(name)) << name;
  EXPECT_FALSE(quickExport->menuAction()->isEnabled());
  EXPECT_FALSE(child<QToolButton>("BT2")->isEnabled());
  EXPECT_FALSE(child<QToolButton>("PrintBT")->isEnabled());

  // A picture 2 pixels wide is not enough; 3 is.
  window->openPhoto(photo(2, 5));
  // A 2-pixel-wide photo keeps these items off, like the blank; the 3-pixel-wide one below turns
  // them on.
  EXPECT_FALSE(enabled("N1001"));
  EXPECT_FALSE(flipMenu->menuAction()->isEnabled());
  window->openPhoto(photo(3, 5));
  EXPECT_TRUE(enabled("N1001"));
  EXPECT_TRUE(enabled("N42"));
  EXPECT_TRUE(flipMenu->menuAction()->isEnabled());
  for (const char* name : {"N10", "JPEG1", "N14", "N21", "BMP1", "IFF1"}) EXPECT_TRUE(enabled(name)) << name;
  EXPECT_TRUE(quickExport->menuAction()->isEnabled());
  EXPECT_TRUE(child<QToolButton>("BT2")->isEnabled());
  // Items whose tools come later stay disabled even with a photo, until their handler is bound.
  EXPECT_FALSE(enabled("N39"));
  int mirrored = 0;
  // Binding a handler is what enables the item; triggering it then runs the handler exactly once.
  window->bindCommand("N39", [&] { ++mirrored; });
  EXPECT_TRUE(enabled("N39"));
  window->command("N39")->trigger();
  EXPECT_EQ(mirrored, 1);
  // Back to the blank-sized rule with a picture 2 pixels wide.
  window->openPhoto(photo(2, 2));
  // Even with its handler bound, the item goes off again for a photo only 2 pixels wide.
  EXPECT_FALSE(enabled("N39"));
  // None of these openings raised a message.
  EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowTest, OpeningShowsThePhotoPanelsAndStatusTexts) {
  window->show();
  QApplication::processEvents();
  EXPECT_FALSE(child<QWidget>("ViewPana")->isVisible());
  EXPECT_FALSE(child<QWidget>("MainModa")->isVisible());
  dialogAnswer = photo(40, 30);
  // The command goes through the replaced dialog, which is why dialogCalls becomes 1.
  window->command("N7")->trigger();
  EXPECT_EQ(dialogCalls, 1);
  EXPECT_TRUE(child<QWidget>("ViewPana")->isVisible());
  EXPECT_TRUE(child<QWidget>("MainModa")->isVisible());
  auto* stata = child<StatusPanels>("Stata");
  EXPECT_EQ(stata->panelText(0), QString::fromUtf8(kOpenedHint));
  EXPECT_EQ(stata->panel(1)->text(), "40 x 30");
  EXPECT_EQ(stata->panel(2)->text(), "Масштаб: 100%");  // smaller than the view: 100 %
  EXPECT_EQ(child<QSlider>("ISC")->value(), 100);
  EXPECT_EQ(child<ImageView>("Imaga")->zoom(), 100.0);
  EXPECT_EQ(child<QComboBox>("Moda")->currentText(), "Редактирование");
  // The recent list now holds exactly the opened path.
  EXPECT_EQ(studio.recentList(), QStringList{dialogAnswer});

  // The slider sets the zoom; the panel and the view follow.
  child<QSlider>("ISC")->setValue(250);
  EXPECT_DOUBLE_EQ(studio.zoom(), 250.0);
  EXPECT_DOUBLE_EQ(child<ImageView>("Imaga")->zoom(), 250.0);
  EXPECT_EQ(stata->panel(2)->text(), "Масштаб: 250%");
  // The 100 % button puts the zoom back whatever the slider set.
  child<QPushButton>("sBitBtn6")->click();
  EXPECT_DOUBLE_EQ(studio.zoom(), 100.0);

  // A cancelled dialog changes nothing.
  dialogAnswer.clear();
  window->command("N7")->trigger();
  // The photo opened earlier, 40 pixels wide, is still the document.
  EXPECT_EQ(studio.image().photo().bitmap.width(), 40);
}

TEST_F(MainWindowTest, ABigPhotoIsFittedToTheViewAsShown) {
  window->show();
  QApplication::processEvents();
  window->openPhoto(photo(3000, 200));
  auto* view = child<ImageView>("Imaga");
  // Fitted on the view as it is after the view panel appeared: the whole width shows.
  EXPECT_LT(view->zoom(), 100.0);
  // The zoom is a percentage: the shown width is 3000 × zoom / 100, so at 25 % it is 750 screen
  // pixels, which must fit in the viewport.
  EXPECT_LE(3000 * view->zoom() / 100.0, view->viewport()->width());
  EXPECT_EQ(view->zoom(), studio.zoom());
  child<QPushButton>("sBitBtn6")->click();
  EXPECT_DOUBLE_EQ(view->zoom(), 100.0);
  child<QPushButton>("sSpeedButton5")->click();
  EXPECT_LT(view->zoom(), 100.0);

  // Fitted, the picture refits as the window grows or the side panel moves; a zoom the user chose stays.
  const double fitted = view->zoom();
  // A wider window gives a wider viewport, so refitting yields a larger zoom.
  window->resize(1300, 724);
  QApplication::processEvents();
  EXPECT_GT(view->zoom(), fitted);
  EXPECT_LE(3000 * view->zoom() / 100.0, view->viewport()->width());
  // After the user picks 100 %, a later resize leaves the zoom at 100.
  child<QPushButton>("sBitBtn6")->click();
  window->resize(900, 724);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(view->zoom(), 100.0);
}

TEST_F(MainWindowTest, UnreadablePhotoIsReportedAndChangesNothing) {
  window->openPhoto(photo(30, 20));
  const QString bad = dir.filePath("not-a-picture.jpg");
  {
    // The QFile closes when the block ends, so the text is on disk before openPhoto reads it.
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is text, not a picture");
  }
  window->openPhoto(bad);
  // Exactly one message, a warning, whose text starts with the fixed prefix and goes on with a
  // reason.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(messages[0].text.startsWith("Не удалось открыть файл")) << messages[0].text.toStdString();
  EXPECT_GT(messages[0].text.size(), QString("Не удалось открыть файл").size()) << "the reason follows";
  // The earlier 30-wide photo stays open and the recent list keeps only its entry.
  EXPECT_EQ(studio.image().photo().bitmap.width(), 30);
  EXPECT_EQ(studio.recentList().size(), 1);
  EXPECT_FALSE(studio.recentList().contains(bad));
}

TEST_F(MainWindowTest, TruncatedPhotoOpensWithOneNotice) {
  // Busy content, so that the scan data and not the headers make up most of the file.
  Bitmap gradient(160, 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      gradient.setPixel(x, y, rgb(ClampByte((x * 37 + y * 11) % 256), ClampByte((x * y) % 256), ClampByte(x ^ y)));
  const std::vector<std::uint8_t> jpeg = encodeJpeg(gradient, {});
  const QString cut = dir.filePath("cut.jpg");
  {
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only the first two thirds of the encoded bytes are written (a 9000-byte file keeps 6000), so
    // the cut falls inside the scan data.
    f.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<qint64>(jpeg.size() * 2 / 3));
  }
  window->openPhoto(cut);
  ASSERT_EQ(messages.size(), 1u);
  // An Information message, not a Warning: the picture still opens, with one notice.
  EXPECT_EQ(messages[0].icon, QMessageBox::Information) << messages[0].text.toStdString();
  // The reason on the second line is a sentence of its own.
  const QStringList lines = messages[0].text.split('\n');
  ASSERT_EQ(lines.size(), 2);
  // The text splits into exactly two lines, and the second begins with a capital letter.
  EXPECT_TRUE(lines[1].at(0).isUpper()) << lines[1].toStdString();
  EXPECT_EQ(studio.image().photo().bitmap.width(), 160);
  EXPECT_TRUE(studio.photoPanelsShown());
  // The hint line keeps saying so; switching pages raises no second message.
  EXPECT_EQ(child<StatusPanels>("Stata")->panelText(0), studio.hint());
  child<QToolButton>("EBT")->click();
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(MainWindowTest, HistoryControlsFollowTheModel) {
  window->openPhoto(photo(10, 10));
  auto* undoB = child<QPushButton>("UndoB");
  auto* redoB = child<QPushButton>("RedoB");
  QAction* undoM = window->command("UndoM");
  QAction* redoM = window->command("RedoM");
  EXPECT_FALSE(undoB->isEnabled());
  EXPECT_FALSE(undoM->isEnabled());
  // The caption only names the step in the history; the work itself fills the photo with blue,
  // which makes the undo and redo visible in pixel (0, 0).
  studio.runUndoable(QString::fromUtf8(undo_caption::kMirror), [](LayeredImage& image) {
    fill(image.photo().bitmap, rgb(0, 0, 255));
  });
  EXPECT_TRUE(undoB->isEnabled());
  EXPECT_TRUE(undoM->isEnabled());
  EXPECT_EQ(undoM->text(), "Отменить зеркальное отражение");
  EXPECT_FALSE(redoB->isEnabled());
  undoB->click();
  EXPECT_FALSE(undoB->isEnabled());
  EXPECT_TRUE(redoB->isEnabled());
  EXPECT_TRUE(redoM->isEnabled());
  EXPECT_EQ(redoM->text(), "Повторить зеркальное отражение");
  // Undo brings back the colour photo() writes by default, rgb(200, 40, 40).
  EXPECT_EQ(studio.image().photo().bitmap.pixel(0, 0), rgb(200, 40, 40));
  redoM->trigger();
  EXPECT_EQ(undoM->text(), "Отменить зеркальное отражение");
  EXPECT_EQ(studio.image().photo().bitmap.pixel(0, 0), rgb(0, 0, 255));
  // The undo shortcut is the menu item's.
  EXPECT_EQ(undoM->shortcut(), QKeySequence("Ctrl+Z"));
}

TEST_F(MainWindowTest, RecentStripOpensTheSelectedPhoto) {
  const QString a = photo(20, 10, rgb(10, 200, 10));
  const QString b = photo(30, 10, rgb(10, 10, 200));
  // The middle entry names a file that was never written.
  studio.setRecentList({a, dir.filePath("gone.jpg"), b});
  window->show();
  studio.showOpenPage();
  auto* strip = child<ThumbnailStrip>("RecentPhoto");
  auto* openSelected = child<QPushButton>("sButton5");
  ASSERT_EQ(strip->count(), 3);
  // The button is on whenever the list has entries, even with nothing selected.
  EXPECT_TRUE(openSelected->isEnabled());
  // Without a selection the button leaves the current photo alone.
  openSelected->click();
  EXPECT_FALSE(studio.photoPanelsShown());
  // Thumbnails are decoded in the background; once nothing is pending, the missing file's cell is
  // marked unreadable.
  ASSERT_TRUE(QTest::qWaitFor([&] { return strip->pendingCount() == 0; }));
  EXPECT_TRUE(strip->isUnreadable(1));
  // A click on the centre of cell 2 selects it; the studio holds the selection as an index.
  QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->cellRect(2).center());
  EXPECT_EQ(studio.recentSelection(), 2);
  openSelected->click();
  EXPECT_EQ(studio.image().photo().bitmap.width(), 30);
  EXPECT_EQ(studio.openedFileName(), b);
  // A double click opens the thumbnail it lands on.
  QTest::mouseDClick(strip->viewport(), Qt::LeftButton, {}, strip->cellRect(0).center());
  EXPECT_EQ(studio.image().photo().bitmap.width(), 20);
}

TEST_F(MainWindowTest, RecentStripNamesEachFileUnderThePointer) {
  const QString a = photo(20, 10, rgb(10, 200, 10));
  const QString b = photo(30, 10, rgb(10, 10, 200));
  studio.setRecentList({a, b});
  window->show();
  studio.showOpenPage();
  auto* strip = child<ThumbnailStrip>("RecentPhoto");
  auto* stata = child<StatusPanels>("Stata");
  ASSERT_EQ(strip->count(), 2);
  const QString hint = stata->panelText(0);
  QTest::mouseMove(strip->viewport(), strip->cellRect(1).center());
  // The hint shows the path with the platform's separators.
  EXPECT_EQ(stata->panelText(0), QDir::toNativeSeparators(b));
  QTest::mouseMove(strip->viewport(), strip->cellRect(0).center());
  EXPECT_EQ(stata->panelText(0), QDir::toNativeSeparators(a));
  // Off the thumbnails the window's own hint comes back; nothing is drawn over the panels.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(strip->viewport(), &leave);
  EXPECT_EQ(stata->panelText(0), hint);
  EXPECT_TRUE(stata->currentMessage().isEmpty());
}

TEST_F(MainWindowTest, ToolbarHintsReplaceTheHintLineAndLongHintsEndInAnEllipsis) {
  window->show();
  auto* stata = child<StatusPanels>("Stata");
  QLabel* hintPanel = stata->panel(0);
  const QString hint = studio.hint();
  // Sends the status tip event a hover over the save button would send.
  QStatusTipEvent over(child<QToolButton>("BT2")->statusTip());
  QApplication::sendEvent(child<QToolButton>("BT2"), &over);
  EXPECT_EQ(hintPanel->text(), QString::fromUtf8("Сохранить"));
  EXPECT_TRUE(stata->currentMessage().isEmpty());  // one text at a time
  // An empty status tip gives the hint line back to the studio's hint.
  QStatusTipEvent away{QString()};
  QApplication::sendEvent(child<QToolButton>("BT2"), &away);
  EXPECT_EQ(stata->panelText(0), hint);

  // Too long for the panel: cut with "…", the whole text as the tooltip; a wider window shows more.
  const QString longHint = QString::fromUtf8("Очень длинная подсказка, ") .repeated(12);
  studio.setHint(longHint);
  EXPECT_EQ(stata->panelText(0), longHint);
  // U+2026 is the ellipsis that ends a cut hint; the tooltip then holds the whole text.
  EXPECT_TRUE(hintPanel->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(hintPanel->toolTip(), longHint);
  // The number of characters shown at the narrow width, which the wider window must exceed.
  const int shownNarrow = static_cast<int>(hintPanel->text().size());
  window->resize(1400, 724);
  EXPECT_GT(hintPanel->text().size(), shownNarrow);
  // The panel grows past its base width as the window widens.
  EXPECT_GT(hintPanel->width(), StatusPanels::kPanelWidths[0]);
  studio.setHint(QString::fromUtf8("Коротко"));
  EXPECT_EQ(hintPanel->text(), QString::fromUtf8("Коротко"));
  // A hint that fits carries no tooltip.
  EXPECT_TRUE(hintPanel->toolTip().isEmpty());
}

TEST_F(MainWindowTest, TheOpenedPhotosThumbnailComesFromItsPixelsNotASecondDecoding) {
  window->show();
  studio.showOpenPage();
  const QString p = photo(400, 300, rgb(10, 200, 10));
  window->openPhoto(p);
  studio.showOpenPage();  // the Open page's routine refills the strip with the recent list
  auto* strip = child<ThumbnailStrip>("RecentPhoto");
  ASSERT_EQ(strip->count(), 1);
  EXPECT_EQ(strip->fileName(0), p);
  // Ready at once: nothing was queued for decoding.
  EXPECT_EQ(strip->pendingCount(), 0);
  ASSERT_TRUE(strip->isReady(0));
  const QImage thumb = strip->thumbnail(0);
  // The size is compared with the thumbnail of a fresh decoding of the same file into a cell of
  // the same size.
  EXPECT_EQ(thumb.size(), thumbnailOf(QImage(p), strip->cellSize()).size());  // as decoding the file gives
  // A pixel near the middle of the 90 × 80 cell has the photo's colour.
  EXPECT_EQ(QColor(thumb.pixel(45, 34)), QColor(10, 200, 10));
}

TEST_F(MainWindowTest, ABigPhotosThumbnailComesFromTheViewsReducedCopy) {
  // Shown fitted, a photo this size is drawn from a reduced copy, which its thumbnail shares.
  window->show();
  studio.showOpenPage();
  const QString p = photo(2403, 1601, rgb(200, 30, 60));
  window->openPhoto(p);
  // Below 50 % the view draws from a reduced copy, which the thumbnail is expected to share.
  ASSERT_LT(child<ImageView>("Imaga")->zoom(), 50.0);
  studio.showOpenPage();
  auto* strip = child<ThumbnailStrip>("RecentPhoto");
  ASSERT_EQ(strip->count(), 1);
  EXPECT_EQ(strip->pendingCount(), 0);
  ASSERT_TRUE(strip->isReady(0));
  const QImage thumb = strip->thumbnail(0);
  EXPECT_EQ(thumb.size(), thumbnailOf(QImage(p), strip->cellSize()).size());
  // The thumbnail's centre pixel keeps the solid colour.
  EXPECT_EQ(QColor(thumb.pixel(thumb.width() / 2, thumb.height() / 2)), QColor(200, 30, 60));
}

TEST_F(MainWindowTest, EmptyRecentListDisablesOpenSelected) {
  studio.showOpenPage();
  EXPECT_EQ(child<ThumbnailStrip>("RecentPhoto")->count(), 0);
  // With an empty strip the open-selected button is off.
  EXPECT_FALSE(child<QPushButton>("sButton5")->isEnabled());
}

TEST_F(MainWindowTest, StartsOnceCompleteAfterTheDeferredStep) {
  const QString p = photo(50, 40);
  int hookRuns = 0;
  // Starts true, so the check below fails if the hook ran while the window was shown.
  bool visibleDuringHook = true;
  window->addStartupHook([&] {
    ++hookRuns;
    visibleDuringHook = window->isVisible();
  });
  window->start(p);
  // start returns before the deferred step, with the window still hidden.
  EXPECT_FALSE(window->isVisible()) << "nothing shows before the deferred step";
  // qWaitFor keeps processing events for up to 5000 ms until the window reports it has started.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->started(); }, 5000));
  EXPECT_EQ(hookRuns, 1);
  EXPECT_FALSE(visibleDuringHook);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(studio.image().photo().bitmap.width(), 50);  // the photo named on the command line
  // A photo named at start opens without leaving the Open page.
  EXPECT_EQ(studio.page(), Page::Open);
}

TEST_F(MainWindowTest, PanelsMoveBetweenEdges) {
  window->show();
  window->openPhoto(photo(10, 10));
  QApplication::processEvents();
  auto* viewPana = child<QWidget>("ViewPana");
  auto* imaga = child<QWidget>("Imaga");
  auto* up = child<QToolButton>("ViewButa");
  auto* down = child<QToolButton>("ViewDButa");
  EXPECT_TRUE(up->isVisible());
  // Only one of the two buttons shows at a time, the one that moves the panel to the other edge.
  EXPECT_FALSE(down->isVisible());
  up->click();
  QApplication::processEvents();
  // A smaller y means the view panel now sits above the image view.
  EXPECT_LT(viewPana->y(), imaga->y());
  EXPECT_FALSE(up->isVisible());
  EXPECT_TRUE(down->isVisible());
  down->click();
  QApplication::processEvents();
  EXPECT_GT(viewPana->y(), imaga->y());
  EXPECT_TRUE(up->isVisible());
  EXPECT_FALSE(down->isVisible());

  auto* side = child<QWidget>("sPanel2");
  EXPECT_GT(side->x(), imaga->x());
  window->command("N27")->trigger();
  QApplication::processEvents();
  EXPECT_LT(side->x(), child<QWidget>("Panel1")->x());
  // N27 moves the side panel to the left of Panel1 and stays checked; N26 puts it back on the
  // right.
  EXPECT_TRUE(window->command("N27")->isChecked());
  window->command("N26")->trigger();
  QApplication::processEvents();
  EXPECT_GT(side->x(), child<QWidget>("Panel1")->x());
}

}  // namespace
}  // namespace virmeya
