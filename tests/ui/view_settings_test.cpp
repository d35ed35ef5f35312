// The view and window settings in the window offscreen: the zoom slider against the wheel, the
// full-screen view, the skins and their menus, the Open page's button widths, help and the web
// commands, the About box, and Conf.ini read at creation and written at closing.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <vector>

#include "tests/ui/ui_test_support.h"
#include "effects/catalogue.h"
#include "ui/about_dialog.h"
#include "ui/full_screen.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/skins.h"
#include "workspace/effects_tool.h"
#include "workspace/text_file.h"

namespace virmeya {
namespace {

// Settings come from a configuration folder that holds Conf.ini and a content root that holds
// Skins and Help. Both are set on the studio before any window exists, because the window reads
// Conf.ini when it is created. So each test writes the file and its skins before makeWindow.
class ViewSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::app();
    ASSERT_TRUE(config.isValid());
    ASSERT_TRUE(content.isValid());
    studio.setConfigDir(config.path());
    studio.setContentRoot(content.path());
  }

  // A skin folder of the content root with a sheet that colours push buttons.
  void addSkin(const QString& name, const QString& colour) {
    ASSERT_TRUE(QDir(content.path()).mkpath("Skins/" + name));
    // A folder counts as a skin only when it has this sheet, as the folder made without one shows.
    QFile sheet(content.filePath("Skins/" + name + "/Options.dat"));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    // Each skin colours push buttons with its own value, so the active skin can be found in the
    // application's style sheet.
    sheet.write(QStringLiteral("QPushButton { background: %1; }").arg(colour).toUtf8());
  }
  void writeConf(const QStringList& entries) {
    // The section header comes first, then the given key=value lines. The whole file is replaced
    // each time.
    QStringList lines{QStringLiteral("[Base]")};
    lines += entries;
    ASSERT_TRUE(writeTextLines(config.filePath("Conf.ini"), lines));
  }
  void makeWindow() {
    window = std::make_unique<MainWindow>(studio);
    // Messages are collected instead of shown, so a test can count them and read their text.
    window->setMessageSink([this](QMessageBox::Icon, const QString& text) { messages.push_back(text); });
    window->setUrlOpener([this](const QUrl& url) {
      opened.push_back(url);
      // Collects each opened link and reports that it was opened, so no browser starts.
      return true;
    });
  }
  template <class T>
  T* child(const char* name) const {
    // Finds a child by object name anywhere under the window. It returns null if none exists.
    return window->findChild<T*>(QString::fromLatin1(name));
  }
  QStringList confLines() const { return readTextLines(config.filePath("Conf.ini")); }

  QTemporaryDir config;
  QTemporaryDir content;
  Studio studio;
  // Held by pointer so a test can destroy the window and check what teardown leaves behind.
  std::unique_ptr<MainWindow> window;
  std::vector<QString> messages;
  std::vector<QUrl> opened;
};

TEST_F(ViewSettingsTest, WheelZoomBeyond800LeavesTheSliderAtItsEndAndTheSliderBringsItBack) {
  makeWindow();
  window->show();
  window->openPhoto(test::writeSolidPicture(config, "p.png", 40, 30, rgb(10, 200, 30)));
  auto* view = child<ImageView>("Imaga");
  auto* isc = window->zoomSlider();
  // Sends at most 40 wheel notches of 120, stopping as soon as the zoom passes 800.
  for (int i = 0; i < 40 && studio.zoom() <= 800; ++i) {
    QWheelEvent wheel(QPointF(20, 20), view->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
  }
  ASSERT_GT(studio.zoom(), 800);
  // The zoom goes past 800 while the slider stops at 800.
  EXPECT_EQ(isc->value(), 800);
  // Moving the slider sets the zoom of both the studio and the view.
  isc->setValue(240);
  EXPECT_DOUBLE_EQ(studio.zoom(), 240);
  EXPECT_DOUBLE_EQ(view->zoom(), 240);
  // The slider follows the commands without chasing back: 100 % and fitting.
  window->command("N1001")->trigger();
  // After the command the slider shows 100, and the zoom stays 100 rather than being set again
  // from the slider.
  EXPECT_EQ(isc->value(), 100);
  EXPECT_DOUBLE_EQ(studio.zoom(), 100);
}

TEST_F(ViewSettingsTest, EditorBackgroundColoursTheMainViewWhileTheEditPreviewKeepsItsStartColour) {
  makeWindow();
  window->show();
  const Bgr start = studio.background();
  const Bgr chosen = rgb(20, 40, 200);
  // Makes sure the two colours differ, so the two views can be told apart.
  ASSERT_FALSE(chosen == start);
  studio.setBackground(chosen);
  auto* preview = child<QWidget>("PrevCB");
  ASSERT_NE(preview, nullptr);
  // The preview keeps the colour the studio started with, while the main view below takes the new
  // one.
  EXPECT_EQ(preview->grab().toImage().pixelColor(2, 2), QColor(start.r, start.g, start.b));
  auto* view = child<ImageView>("Imaga");
  EXPECT_EQ(view->viewport()->grab().toImage().pixelColor(2, 2), QColor(chosen.r, chosen.g, chosen.b));
}

TEST_F(ViewSettingsTest, FullScreenShowsLayerZeroAloneAndClearsItsPictureOnClosing) {
  makeWindow();
  window->show();
  window->openPhoto(test::writeSolidPicture(config, "p.png", 60, 40, rgb(200, 10, 10)));
  // A pending decoration over the photo.
  studio.image().addLayer(Bitmap(20, 20, rgb(0, 0, 255)), 5, 5);
  window->showFullScreenView(false);
  FullScreenView* fsc = window->fullScreenView();
  ASSERT_TRUE(fsc->isVisible());
  EXPECT_EQ(fsc->objectName(), "TFullSC");
  EXPECT_EQ(fsc->windowTitle(), "Полноэкранный просмотр");
  EXPECT_TRUE(fsc->windowFlags() & Qt::WindowStaysOnTopHint);
  // A reference into the full-screen picture, read before the view is closed.
  const QImage& shown = fsc->picture()->picture();
  ASSERT_EQ(shown.size(), QSize(60, 40));
  // The added layer is not shown, and the document still has both layers afterwards.
  EXPECT_EQ(shown.pixelColor(10, 10), QColor(200, 10, 10)) << "the pending layer is not shown";
  EXPECT_EQ(studio.image().layerCount(), 2) << "the document is left as it was";
  QTest::keyClick(fsc->picture(), Qt::Key_Escape);
  EXPECT_FALSE(fsc->isVisible());
  // Closing with Escape also drops the shown picture.
  EXPECT_TRUE(fsc->picture()->picture().isNull());
  // A click closes it too.
  window->showFullScreenView(false);
  QTest::mouseClick(fsc->picture(), Qt::LeftButton);
  EXPECT_FALSE(fsc->isVisible());
}

TEST_F(ViewSettingsTest, SkinsAreListedSwitchedAndReStyleTheApplication) {
  addSkin("Бета", "#010203");
  // The skins are added Бета first, yet they are listed as Альфа, Бета, so the list does not
  // follow the order of creation.
  addSkin("Альфа", "#0a0b0c");
  QDir(content.path()).mkpath("Skins/Без описания");  // no Options.dat: not a skin
  writeConf({"Skin=Бета"});
  makeWindow();
  EXPECT_EQ(window->skins()->skins(), QStringList({"Альфа", "Бета"}));
  // Skin=Бета in Conf.ini is applied when the window is created, before the window is shown.
  EXPECT_TRUE(qApp->styleSheet().contains("#010203"));
  std::vector<QAction*> items;
  // Collects the menu items SkinItem0, SkinItem1 and so on, stopping at the first number with no
  // command.
  for (int i = 0; QAction* a = window->command(QStringLiteral("SkinItem%1").arg(i)); ++i) items.push_back(a);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->text(), "Альфа");
  EXPECT_FALSE(items[0]->isChecked());
  EXPECT_TRUE(items[1]->isChecked()) << "the current skin is checked";
  items[0]->trigger();
  EXPECT_EQ(window->skins()->skinName(), "Альфа");
  EXPECT_TRUE(items[0]->isChecked());
  EXPECT_TRUE(qApp->styleSheet().contains("#0a0b0c"));
  // N33 turns skins off: the sheet drops the skin's colour and N33 shows checked.
  window->command("N33")->trigger();
  EXPECT_FALSE(window->skins()->active());
  EXPECT_FALSE(qApp->styleSheet().contains("#0a0b0c")) << "skins off: the plain style";
  EXPECT_TRUE(window->command("N33")->isChecked());
  // N32 turns skins back on with the skin chosen last.
  window->command("N32")->trigger();
  EXPECT_TRUE(qApp->styleSheet().contains("#0a0b0c"));
  window.reset();
  // Destroying the window empties the application style sheet, so a skin does not carry into later
  // tests.
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

// An unknown name keeps its text but shows the sheet of the skin named kDefaultSkinName. N33 still
// removes it.
TEST_F(ViewSettingsTest, AnEmptyOrUnknownSkinNameShowsTheDefaultLook) {
  addSkin(QString::fromUtf8(kDefaultSkinName), "#123456");
  addSkin("Другой", "#654321");
  writeConf({"Skin=Удалённый"});
  makeWindow();
  EXPECT_EQ(window->skins()->skinName(), "Удалённый") << "the name stays as the file had it";
  EXPECT_TRUE(qApp->styleSheet().contains("#123456"));
  window->command("N33")->trigger();
  EXPECT_FALSE(qApp->styleSheet().contains("#123456"));
}

TEST_F(ViewSettingsTest, SkinListBreaksIntoColumnsOfSeven) {
  for (int i = 0; i < 9; ++i) addSkin(QStringLiteral("Скин %1").arg(i), "#000000");
  makeWindow();
  auto* columns = window->findChild<QWidget*>("SkinColumns");
  ASSERT_NE(columns, nullptr);
  // Sizes and lays out the columns without showing the window, so the button positions can be
  // read.
  columns->adjustSize();
  columns->layout()->activate();
  std::vector<int> xs;
  for (int i = 0; i < 9; ++i) {
    auto* b = columns->findChild<QPushButton*>(QStringLiteral("SkinButton%1").arg(i));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), window->command(QStringLiteral("SkinItem%1").arg(i))->text());
    xs.push_back(b->x());
  }
  // A click on a button chooses its skin and the check marks follow.
  columns->findChild<QPushButton*>("SkinButton8")->click();
  EXPECT_EQ(window->skins()->skinName(), "Скин 8");
  EXPECT_TRUE(window->command("SkinItem8")->isChecked());
  EXPECT_TRUE(columns->findChild<QPushButton*>("SkinButton8")->isChecked());
  EXPECT_FALSE(columns->findChild<QPushButton*>("SkinButton0")->isChecked());
  ASSERT_EQ(xs.size(), 9u);
  // The first seven buttons share one x. The eighth and ninth start a second column to the right.
  for (int i = 1; i < 7; ++i) EXPECT_EQ(xs[i], xs[0]) << i;
  EXPECT_GT(xs[7], xs[0]);
  EXPECT_EQ(xs[8], xs[7]);
}

// With Skinable=No, N33 is checked and the two mode buttons stay narrower than 145. Turning skins
// on widens them to 145, and turning skins off again keeps that width.
TEST_F(ViewSettingsTest, ModeButtonsWidenWithSkinsOnAndStayWhenSkinsGoOff) {
  writeConf({"Skinable=No"});
  makeWindow();
  auto width = [this](const char* name) { return child<QPushButton>(name)->maximumWidth(); };
  EXPECT_FALSE(window->skins()->active());
  EXPECT_TRUE(window->command("N33")->isChecked());
  EXPECT_LT(width("EfaMain"), 145);
  EXPECT_LT(width("MontaMain"), 145);
  EXPECT_EQ(width("EditMain"), 145);
  window->command("N32")->trigger();
  EXPECT_EQ(width("EfaMain"), 145);
  EXPECT_EQ(width("MontaMain"), 145);
  window->command("N33")->trigger();
  EXPECT_EQ(width("EfaMain"), 145);
}

TEST_F(ViewSettingsTest, MissingOrOtherSkinableChecksNeitherItem) {
  // A value that is not the recognised word leaves skins active but checks neither N32 nor N33.
  writeConf({"Skinable=Да"});
  makeWindow();
  EXPECT_TRUE(window->skins()->active());
  EXPECT_FALSE(window->command("N32")->isChecked());
  EXPECT_FALSE(window->command("N33")->isChecked());
  EXPECT_EQ(child<QPushButton>("EfaMain")->maximumWidth(), 145);
}

TEST_F(ViewSettingsTest, HelpOpensTheManualAndAMissingOneGetsOneMessage) {
  makeWindow();
  // No Help/index.html under the content root gives one message and opens nothing.
  window->command("N9")->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("Справочная система не найдена")) << messages[0].toStdString();
  EXPECT_TRUE(opened.empty());

  ASSERT_TRUE(QDir(content.path()).mkpath("Help"));
  QFile index(content.filePath("Help/index.html"));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  // An empty file is enough. The next try opens its local-file link and adds no message.
  index.close();
  window->command("N9")->trigger();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(content.filePath("Help/index.html")));
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ViewSettingsTest, WebCommandsOpenTheSitesPages) {
  makeWindow();
  const std::pair<const char*, const char*> commands[] = {
      {"Online1", "/tutorial.php"}, {"N11", "/effects.php"}, {"N68", "/support.php"}, {"N38", "/"}};
  // Only each link's path is compared, not its host.
  for (const auto& [name, path] : commands) {
    opened.clear();
    window->command(name)->trigger();
    ASSERT_EQ(opened.size(), 1u) << name;
    EXPECT_TRUE(opened[0].isValid());
    EXPECT_EQ(opened[0].path(), QString::fromLatin1(path)) << name;
  }
}

TEST_F(ViewSettingsTest, AboutBoxHasTheBannerAndFourLinesExactly) {
  makeWindow();
  AboutDialog* about = window->aboutDialog();
  EXPECT_EQ(about->objectName(), "TAbout");
  EXPECT_EQ(about->windowTitle(), "О программе");
  EXPECT_EQ(about->findChild<QLabel*>("Banner")->size(), QSize(480, 94));
  const char* lines[] = {"Вирмея - это новая программа, которая с лёгкостью преобразит ",
                         "фотографии при помощи сотен уникальных фильтров. Профессиональные ",
                         "эффекты для фото теперь доступны каждому! Выберите желаемую функцию ",
                         "и через пару секунд наслаждайтесь отличным результатом."};
  for (int i = 0; i < 4; ++i) {
    // Object names run AboutLine1 to AboutLine4, while the array is indexed 0 to 3.
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("AboutLine%1").arg(i + 1))->text(), QString::fromUtf8(lines[i]));
  }
  window->showAbout(false);
  EXPECT_TRUE(about->isVisible());
  about->findChild<QPushButton*>("OKBtn")->click();
  EXPECT_FALSE(about->isVisible());
}

TEST_F(ViewSettingsTest, StartSettingsAreAppliedAtCreation) {
  writeConf({"Window=Custom", "Left=30", "Top=40", "Width=900", "Height=700", "ViewPana=0", "Panel=left",
             "SaveProp=No", "MyTab=3"});
  makeWindow();
  EXPECT_EQ(window->pos(), QPoint(30, 40));
  EXPECT_EQ(window->size(), QSize(900, 700));
  // ViewPana=0 puts the view panel on top.
  EXPECT_TRUE(window->viewPanelTop());
  EXPECT_FALSE(window->sidePanelLeft()) << "\"left\" in lower case counts as right";
  EXPECT_TRUE(window->command("N26")->isChecked());
  // SaveProp=No turns off saving proportions.
  EXPECT_FALSE(window->saveProportions());
  // MyTab=3 chooses effect category 3, whose caption is Базовые.
  EXPECT_EQ(EffectsTool::of(studio).category(), 3);
  EXPECT_EQ(QString::fromUtf8(effectCategory(3).caption), "Базовые");
}

TEST_F(ViewSettingsTest, AWindowOffEveryScreenComesBackOntoOne) {
  writeConf({"Window=Custom", "Left=-20000", "Top=30000", "Width=600", "Height=620"});
  makeWindow();
  bool seen = false;
  for (QScreen* screen : QGuiApplication::screens()) {
    // Passes if the window's rectangle meets the available area of any screen, wherever the stored
    // coordinates put it.
    seen = seen || screen->availableGeometry().intersects(QRect(window->pos(), window->size()));
  }
  EXPECT_TRUE(seen) << window->x() << "," << window->y();
}

TEST_F(ViewSettingsTest, ClosingWritesTheSettingsAndKeepsForeignLines) {
  writeConf({"Window=Custom", "Left=30", "Top=40", "Width=900", "Height=700", "Mine=1"});
  makeWindow();
  window->show();
  // After N27 the file holds Panel=Left with a capital L, the only spelling the creation test
  // shows is read back as left.
  window->command("N27")->trigger();
  studio.setBackground(rgb(0x12, 0x34, 0x56));
  // A maximised window is written as Window=Max, while Left, Top, Width and Height keep the
  // normal-state bounds from the file.
  window->showMaximized();
  ASSERT_TRUE(window->close());
  const QStringList lines = confLines();
  EXPECT_TRUE(lines.contains("Window=Max"));
  EXPECT_TRUE(lines.contains("Left=30")) << "the bounds of the normal state stay";
  EXPECT_TRUE(lines.contains("Width=900"));
  EXPECT_TRUE(lines.contains("Mine=1"));
  EXPECT_TRUE(lines.contains("Panel=Left"));
  // rgb(0x12, 0x34, 0x56) is written as $00 followed by blue 56, green 34, red 12.
  EXPECT_TRUE(lines.contains("Color=$00563412"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(ViewSettingsTest, ASettingsFileThatCannotBeWrittenIsToldOnceAndTheWindowCloses) {
  // A folder named Conf.ini cannot be written as a file, so closing has to report the failure.
  ASSERT_TRUE(QDir(config.path()).mkdir("Conf.ini"));
  makeWindow();
  window->show();
  // Closing still succeeds, and the single message names the file.
  EXPECT_TRUE(window->close());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("Conf.ini"));
}

}  // namespace
}  // namespace virmeya

namespace virmeya {
namespace {

// The content the generator draws for the window: the skins, the banner and the manual.
TEST(WindowContent, SkinsAreCompleteSheetsWhosePicturesExist) {
  // The content root is the path given by VIRMEYA_CONTENT_DIR when the tests are built.
  const QDir skins(QStringLiteral(VIRMEYA_CONTENT_DIR "/Skins"));
  SkinManager manager;
  manager.setSkinDirectory(skins.path());
  ASSERT_GE(manager.skins().size(), 8);
  // Captures the file name after @SKIN@/ in every url(...) of a sheet.
  const QRegularExpression picture(QStringLiteral("url\\(@SKIN@/([^)]+)\\)"));
  // Any brace-enclosed upper-case word left in a sheet makes the test fail.
  const QRegularExpression leftKey(QStringLiteral("\\{[A-Z]+\\}"));
  for (const QString& name : manager.skins()) {
    // A sheet that cannot be opened reads as empty, and then the rule checks below fail.
    const QString sheet = decodeLegacyText([&] {
      QFile f(skins.filePath(name + "/Options.dat"));
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    EXPECT_FALSE(leftKey.match(sheet).hasMatch()) << name.toStdString();
    // Equal counts of opening and closing braces catch a block left open.
    EXPECT_EQ(sheet.count('{'), sheet.count('}')) << name.toStdString();
    // Every control the window shows has its rules, disabled states included.
    for (const char* rule : {"QMenu::item:selected", "QPushButton:disabled", "QComboBox:disabled", "QSlider::handle",
                             "QScrollBar::handle", "QTabBar::tab:selected", "QCheckBox::indicator:checked",
                             "QToolButton[checkable=\"true\"]:checked", "#sPanel1", "QStatusBar", "QProgressBar::chunk"}) {
      EXPECT_TRUE(sheet.contains(QLatin1String(rule))) << name.toStdString() << ": " << rule;
    }
    for (auto it = picture.globalMatch(sheet); it.hasNext();) {
      const QString file = it.next().captured(1);
      // Each picture a sheet names must exist in that skin's own folder.
      EXPECT_TRUE(QFile::exists(skins.filePath(name + "/" + file))) << name.toStdString() << ": " << file.toStdString();
    }
  }
}

TEST(WindowContent, BannerAndManualAreThere) {
  const QDir root(QStringLiteral(VIRMEYA_CONTENT_DIR));
  // The banner picture must have the size the About box gives its Banner label.
  EXPECT_EQ(QImage(root.filePath("Data/About.png")).size(), QSize(480, 94));
  QFile index(root.filePath("Help/index.html"));
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(index.readAll());
  // One page per page of the program and one per effect category, each linked from the index.
  for (const char* page : {"open.html", "edit.html", "effects.html", "montage.html", "decor.html"}) {
    EXPECT_TRUE(html.contains(QLatin1String(page))) << page;
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("Help/") + page))) << page;
  }
  // Each category's page must be linked from the index, be readable and name the caption of every
  // effect in that category.
  for (int c = 0; c < kCategoryCount; ++c) {
    const QString page = QStringLiteral("effects-%1.html").arg(c);
    EXPECT_TRUE(html.contains(page));
    QFile f(root.filePath("Help/" + page));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    for (const EffectItem& item : effectCategory(c).items) {
      // Builds the caption from its data and length, so no terminating zero is needed.
      EXPECT_TRUE(text.contains(QString::fromUtf8(item.caption.data(), static_cast<qsizetype>(item.caption.size()))))
          << page.toStdString();
    }
  }
}

}  // namespace
}  // namespace virmeya
