// MainWindow: builds the window from its tables and keeps every control in step with the Studio.
#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>
#include <utility>

#include "effects/catalogue.h"
#include "ui/about_dialog.h"
#include "ui/decor_page.h"
#include "ui/edit_page.h"
#include "ui/effects_page.h"
#include "ui/full_screen.h"
#include "ui/glyphs.h"
#include "ui/image_view.h"
#include "ui/job_indicator.h"
#include "ui/montage_page.h"
#include "ui/open_page.h"
#include "ui/save_dialogs.h"
#include "ui/skins.h"
#include "ui/status_panels.h"
#include "ui/thumbnail_strip.h"
#include "workspace/effects_tool.h"

namespace virmeya {

namespace {

constexpr const char* kTitle = "Вирмея";
constexpr const char* kReadyProperty = "virmeyaReady";    // the command has a handler
constexpr const char* kPictureProperty = "virmeyaPicture";  // enabled only while a photo is open
// Example: 15 skins give columns of 7, 7 and 1.
constexpr int kSkinsPerColumn = 7;  // "Варианты оформления" starts a new column every seven skins
constexpr const char* kHelpIndex = "Help/index.html";
// The product's web site, a setting of the build (VIRMEYA_SITE_URL).
#ifndef VIRMEYA_SITE_URL
#define VIRMEYA_SITE_URL "https://virmeya.example.org"
#endif
// The macro fallback applies only when the build does not define VIRMEYA_SITE_URL; openSitePage
// strips trailing slashes from it.
constexpr const char* kSiteAddress = VIRMEYA_SITE_URL;

// ---- the menu bar, as data

enum class Row { Menu, Item, Check, Separator, Sub, EndSub, EffectEntries };
// Picture rows are enabled only while pictureCommandsEnabled() holds; Always rows depend only on
// having a handler.
enum class Rule { Always, Picture };

// One row of the menu table; rows that leave out the shortcut or rule get none and Always.
struct MenuRow {
  Row row;
  const char* name;
  const char* text;
  const char* shortcut = nullptr;
  Rule rule = Rule::Always;
};

// Every menu and item of the window. Items of a "Picture" menu, the commands that write or copy the
// photo, and the first entries of "Вид" are enabled only while the current picture is wider than 2
// pixels: without a photo there is nothing to save, print or copy.
const MenuRow kMenuRows[] = {
    {Row::Menu, "FileMenu", "Файл"},
    {Row::Item, "N7", "Открыть", "Ctrl+O"},
    {Row::Item, "N10", "Сохранить фото", "Ctrl+S", Rule::Picture},
    {Row::Item, "JPEG1", "JPEG - оптимизация", nullptr, Rule::Picture},
    {Row::Separator, "", ""},
    {Row::Item, "N14", "Печать изображения", "Ctrl+P", Rule::Picture},
    {Row::Sub, "QuickExport", "Быстрый экспорт", nullptr, Rule::Picture},
    {Row::Item, "BMP1", "BMP", nullptr, Rule::Picture},
    {Row::Item, "JPEG2", "JPEG", nullptr, Rule::Picture},
    {Row::Item, "PNG1", "PNG", nullptr, Rule::Picture},
    {Row::Item, "GIF1", "GIF", nullptr, Rule::Picture},
    {Row::Item, "IFF1", "TIFF", nullptr, Rule::Picture},
    {Row::EndSub, "", ""},
    {Row::Separator, "", ""},
    {Row::Item, "N16", "Выход", "F10"},

    {Row::Menu, "EditMenu", "Правка"},
    {Row::Item, "UndoM", "Отменить", "Ctrl+Z"},
    {Row::Item, "RedoM", "Повторить", "Ctrl+Y"},
    {Row::Separator, "", ""},
    {Row::Item, "N6", "Вернуться к исходному"},
    {Row::Item, "N21", "Копировать", "Ctrl+C", Rule::Picture},

    {Row::Menu, "ImageMenu", "Изображение"},
    {Row::Sub, "FlipMenu", "Отразить", nullptr, Rule::Picture},
    {Row::Item, "N39", "Зеркально", nullptr, Rule::Picture},
    {Row::Item, "N41", "Вертикально", nullptr, Rule::Picture},
    {Row::EndSub, "", ""},
    {Row::Item, "N37", "Изменить размер", nullptr, Rule::Picture},
    {Row::Item, "N20", "Автоматическое улучшение", nullptr, Rule::Picture},
    {Row::Separator, "", ""},
    {Row::Item, "N29", "Сделать монохромным", nullptr, Rule::Picture},
    {Row::Item, "N34", "Повысить резкость", nullptr, Rule::Picture},
    {Row::Item, "N40", "Добавить тень", nullptr, Rule::Picture},

    {Row::Menu, "EffectsMenu", "Эффекты"},
    {Row::EffectEntries, "", "", nullptr, Rule::Picture},  // from the effect catalogue

    {Row::Menu, "DecorMenu", "Оформление"},
    {Row::Item, "N59", "Рамки", nullptr, Rule::Picture},
    {Row::Item, "N60", "Маски", nullptr, Rule::Picture},
    {Row::Item, "N61", "Границы", nullptr, Rule::Picture},
    {Row::Separator, "", ""},
    {Row::Item, "N63", "Украшения", nullptr, Rule::Picture},
    {Row::Item, "N64", "Надписи", nullptr, Rule::Picture},

    {Row::Menu, "ViewMenu", "Вид"},
    {Row::Item, "N1001", "Масштаб 100%", "Ctrl+A", Rule::Picture},
    {Row::Item, "N42", "Уместить в окне", "Ctrl+F", Rule::Picture},
    {Row::Item, "FullScreenM", "Полноэкранный просмотр", nullptr, Rule::Picture},
    {Row::Separator, "", "", nullptr, Rule::Picture},
    {Row::Item, "N17", "Фон редактора"},
    {Row::Sub, "SkinsMenu", "Поддержка скинов"},
    {Row::Check, "N32", "Включить"},
    {Row::Check, "N33", "Отключить"},
    {Row::EndSub, "", ""},
    {Row::Sub, "SkinList", "Варианты оформления"},
    {Row::EndSub, "", ""},
    {Row::Sub, "PanelSideMenu", "Панель редактирования"},
    {Row::Check, "N26", "Справа"},
    {Row::Check, "N27", "Слева"},
    {Row::EndSub, "", ""},

    {Row::Menu, "HelpMenu", "Справка"},
    {Row::Item, "N9", "Справка", "F1"},
    {Row::Item, "Online1", "On-line учебник"},
    {Row::Item, "N11", "Примеры эффектов"},
    {Row::Separator, "", ""},
    {Row::Item, "N68", "Техническая поддержка"},
    {Row::Item, "N38", "Официальный сайт"},
    {Row::Item, "N45", "О программе"},
};

// One item of a menu, disabled until a handler is bound; its shortcut works while the menu is closed.
QAction* addMenuItem(QWidget* window, QMenu* menu, const MenuRow& r) {
  // Named from the table so that command() finds it; with ApplicationShortcut the key acts in any
  // window of the program, not only this one.
  QAction* a = menu->addAction(QString::fromUtf8(r.text));
  a->setObjectName(QString::fromUtf8(r.name));
  if (r.shortcut != nullptr) {
    a->setShortcut(QKeySequence(QString::fromLatin1(r.shortcut)));
    a->setShortcutContext(Qt::ApplicationShortcut);
  }
  // Both properties are read by refreshCommandStates: ready stays false until bindCommand attaches
  // a handler, so an unbound item never enables.
  a->setProperty(kPictureProperty, r.rule == Rule::Picture);
  a->setProperty(kReadyProperty, false);
  a->setEnabled(false);
  window->addAction(a);
  return a;
}

// ---- the toolbar, as data (nullptr name: a separator line)

struct ToolRow {
  const char* name;
  const char* hint;
  Glyph glyph;
  // The page value is also the button's id in pageButtons_ and that page's MegaTab index.
  int page;  // the page a latching button shows, or -1
  const char* command;  // the menu command the button shares, or nullptr
};

// Buttons with a page latch in the exclusive page group; buttons with a command forward their
// clicks to that menu action and follow its enabled state. The glyph of a separator row is never
// used.
const ToolRow kToolRows[] = {
    {"BT1", "Открыть", Glyph::Open, static_cast<int>(Page::Open), nullptr},
    {"BT2", "Сохранить", Glyph::Save, -1, "N10"},
    {"CatBT", "Каталог эффектов", Glyph::Catalogue, -1, "CatEfM"},
    {"BT3", "Просмотр", Glyph::View, -1, "FullScreenM"},
    {"PrintBT", "Печать", Glyph::Print, -1, "N14"},
    {nullptr, nullptr, Glyph::Help, -1, nullptr},
    {"EBT", "Редактировать", Glyph::Edit, static_cast<int>(Page::Edit), nullptr},
    {"FBT", "Эффекты", Glyph::Effects, static_cast<int>(Page::Effects), nullptr},
    {"MBT", "Монтаж", Glyph::Montage, static_cast<int>(Page::Montage), nullptr},
    {"DBT", "Оформление", Glyph::Decor, static_cast<int>(Page::Decor), nullptr},
    {nullptr, nullptr, Glyph::Help, -1, nullptr},
    {"HelpBT", "Справка", Glyph::Help, -1, "N9"},
};

// The open dialog's filter: one entry for every format we read, then every file.
const char* const kOpenFilter =
    "Все изображения (*.jpg *.jpeg *.jpe *.jfif *.png *.tif *.tiff *.gif *.bmp *.dib *.rle *.pcx *.ico *.cur "
    "*.tga *.pbm *.pgm *.ppm *.pnm *.wbmp *.webp *.heic *.heif *.hif *.avif);;All Files (*.*)";

QFrame* separatorLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  // The line is 10 pixels shorter than a tool button.
  line->setFixedHeight(MainWindow::kToolButtonSize - 10);
  return line;
}

}  // namespace

// The order of building matters: the menus must exist before bindCommands and installSavingActions
// look their actions up by name, sk_ must exist before readSettings sets its skin, and
// buildSkinMenu runs after readSettings so the saved skin is the one checked.
MainWindow::MainWindow(Studio& studio, QWidget* parent) : QMainWindow(parent), studio_(studio) {
  setObjectName("Form1");
  setWindowTitle(kTitle);
  setWindowIcon(applicationIcon());
  QApplication::setApplicationDisplayName(kTitle);

  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  buildToolbar(outer);

  body_ = new QHBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  outer->addLayout(body_, 1);

  panel1_ = new QWidget(central);
  panel1_->setObjectName("Panel1");
  workLayout_ = new QVBoxLayout(panel1_);
  workLayout_->setContentsMargins(0, 0, 0, 0);
  workLayout_->setSpacing(0);
  imaga_ = new ImageView(panel1_);
  imaga_->setObjectName("Imaga");
  // The view draws the studio's image, which it does not own.
  imaga_->setDocument(&studio_.image());
  workLayout_->addWidget(imaga_, 1);
  buildViewPanel();
  body_->addWidget(panel1_, 1);

  sPanel2_ = new QFrame(central);
  sPanel2_->setObjectName("sPanel2");
  sPanel2_->setFixedWidth(kSidePanelWidth);
  sPanel2_->setFrameShape(QFrame::StyledPanel);
  auto* side = new QVBoxLayout(sPanel2_);
  side->setContentsMargins(0, 0, 0, 0);
  // A stacked widget is a page control whose tabs are never shown.
  megaTab_ = new QStackedWidget(sPanel2_);
  megaTab_->setObjectName("MegaTab");
  openPage_ = new OpenPage(megaTab_);
  megaTab_->addWidget(openPage_);
  // Pages are added in the order of the Page values: each page is reached by
  // static_cast<int>(Page) as its index, here, in refresh and on pageChanged.
  megaTab_->addWidget(new EditPage(studio_, megaTab_));
  megaTab_->addWidget(new EffectsPage(studio_, megaTab_));
  megaTab_->addWidget(new MontagePage(studio_, megaTab_));
  megaTab_->addWidget(new DecorPage(studio_, megaTab_));
  megaTab_->setCurrentIndex(static_cast<int>(Page::Open));
  side->addWidget(megaTab_);
  // The processing mode as a list that is never shown: its index follows the model's mode.
  moda_ = new QComboBox(sPanel2_);
  moda_->setObjectName("Moda");
  // Item i is mode i, since refresh sets the index straight from studio_.mode().
  for (const char* name : kModeNames) moda_->addItem(QString::fromUtf8(name));
  moda_->hide();
  body_->addWidget(sPanel2_);
  setCentralWidget(central);

  stata_ = new StatusPanels(this);
  setStatusBar(stata_);
  // The window owns the indicator as a child; no pointer is kept, since it acts only through its
  // connections and its event filter.
  new JobIndicator(studio_.job(), *stata_, this);

  buildMenus();
  bindCommands();
  installSavingActions(*this);  // save, quick export, JPEG optimisation, print, copy, the close question
  connectStudio();

  fullSC_ = new FullScreenView(this);
  about_ = new AboutDialog(studio_.contentRoot(), this);
  urlOpener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  sk_ = new SkinManager(this);
  // Without a content root no skin folder is set.
  if (!studio_.contentRoot().isEmpty()) sk_->setSkinDirectory(QDir(studio_.contentRoot()).filePath("Skins"));

  tima_ = new QTimer(this);
  tima_->setObjectName("Tima");
  tima_->setSingleShot(true);
  // deferredStartup, not the constructor, shows the window; start() arms this one-shot timer.
  tima_->setInterval(kStartupDelayMs);
  connect(tima_, &QTimer::timeout, this, &MainWindow::deferredStartup);

  // The design size comes first because placeWindow centres size() and keeps each part the
  // settings leave out.
  resize(835, 724);
  readSettings();
  buildSkinMenu();
  refresh();
}

MainWindow::~MainWindow() = default;

// ---- building

void MainWindow::buildToolbar(QVBoxLayout* outer) {
  sPanel1_ = new QFrame(this);
  sPanel1_->setObjectName("sPanel1");
  sPanel1_->setFixedHeight(kToolbarHeight);
  sPanel1_->setFrameShape(QFrame::NoFrame);
  sPanel1_->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(sPanel1_);
  row->setContentsMargins(6, 8, 6, 8);
  row->setSpacing(2);
  pageButtons_ = new QButtonGroup(this);
  pageButtons_->setExclusive(true);  // one latching button always stays pressed
  for (const ToolRow& t : kToolRows) {
    if (t.name == nullptr) {
      row->addSpacing(4);
      row->addWidget(separatorLine(sPanel1_));
      row->addSpacing(4);
      continue;
    }
    auto* button = new QToolButton(sPanel1_);
    button->setObjectName(t.name);
    button->setToolTip(t.hint);
    button->setStatusTip(t.hint);
    button->setAutoRaise(true);
    button->setFixedSize(kToolButtonSize, kToolButtonSize);
    button->setIcon(glyphIcon(t.glyph));
    button->setIconSize(QSize(40, 40));
    // A latching button's id in the group is its page value, which idClicked hands back below.
    if (t.page >= 0) {
      button->setCheckable(true);
      pageButtons_->addButton(button, t.page);
    }
    if (t.command != nullptr) button->setProperty("virmeyaCommand", t.command);
    row->addWidget(button);
  }
  row->addStretch(1);
  // The Open button starts pressed, matching the Open page shown at start.
  pageButtons_->button(static_cast<int>(Page::Open))->setChecked(true);
  connect(pageButtons_, &QButtonGroup::idClicked, this, [this](int id) {
    const Page page = static_cast<Page>(id);
    if (page == Page::Open) {
      // pressOpenButton tells whether the open dialog should follow; refresh afterwards sets the
      // checked button from the studio's page, so a press the studio did not follow springs back.
      if (studio_.pressOpenButton()) openPhotoFromDialog();
    } else {
      studio_.pressPageButton(page);
    }
    refresh();
  });
  outer->addWidget(sPanel1_);
}

void MainWindow::buildViewPanel() {
  viewPana_ = new QFrame(panel1_);
  viewPana_->setObjectName("ViewPana");
  viewPana_->setFixedHeight(kViewPanelHeight);
  // The panel never widens the window; in a narrow work area its right end is cut off.
  viewPana_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  viewPana_->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(viewPana_);
  row->setContentsMargins(8, 4, 4, 4);
  row->setSpacing(4);
  auto* label = new QLabel("Масштаб", viewPana_);
  label->setObjectName("ZoomLabel");
  row->addWidget(label);
  isc_ = new QSlider(Qt::Horizontal, viewPana_);
  isc_->setObjectName("ISC");
  // The slider covers 1–800 percent, a quarter of the view's 3200 maximum; syncZoomSlider clamps a
  // larger zoom to 800.
  isc_->setRange(1, 800);
  isc_->setValue(50);
  isc_->setMinimumWidth(60);
  isc_->setMaximumWidth(220);
  row->addWidget(isc_, 10);  // the slider takes the free room first
  auto* fit = new QPushButton("Уместить", viewPana_);
  fit->setObjectName("sSpeedButton5");
  row->addWidget(fit);
  auto* hundred = new QPushButton("    100%     ", viewPana_);
  hundred->setObjectName("sBitBtn6");
  row->addWidget(hundred);
  undoB_ = new QPushButton("Отменить", viewPana_);
  undoB_->setObjectName("UndoB");
  row->addWidget(undoB_);
  redoB_ = new QPushButton("Повторить", viewPana_);
  redoB_->setObjectName("RedoB");
  row->addWidget(redoB_);
  // Buttons as wide as their captions, so that the zoom slider keeps room in a narrow work area.
  for (QPushButton* b : {fit, hundred, undoB_, redoB_}) b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + 20);
  row->addStretch(1);
  viewButa_ = new QToolButton(viewPana_);
  viewButa_->setObjectName("ViewButa");
  viewButa_->setArrowType(Qt::UpArrow);
  viewButa_->setToolTip("Поместить наверх");
  viewButa_->setAutoRaise(true);
  row->addWidget(viewButa_);
  viewDButa_ = new QToolButton(viewPana_);
  viewDButa_->setObjectName("ViewDButa");
  viewDButa_->setArrowType(Qt::DownArrow);
  viewDButa_->setToolTip("Поместить вниз");
  viewDButa_->setAutoRaise(true);
  // Only one arrow button shows at a time; setViewPanelTop, called from readSettings, picks which.
  viewDButa_->hide();
  row->addWidget(viewDButa_);
  workLayout_->addWidget(viewPana_);
  // Hidden until a photo is open; refresh shows it while photoPanelsShown() holds.
  viewPana_->hide();

  // The studio owns the zoom: a slider move reaches it only when it differs from the studio's
  // rounded value, and zoomChanged then carries the new zoom to the view.
  connect(isc_, &QSlider::valueChanged, this, [this](int value) {
    // The slider shows the rounded zoom; only a real move changes the zoom.
    if (value != std::clamp(static_cast<int>(roundEven(studio_.zoom())), 1, 800)) studio_.setZoom(value);
  });
  connect(fit, &QPushButton::clicked, this, [this] {
    // The studio learns the current viewport size before it fits, so the fit matches the view as
    // shown.
    pushViewSize();
    studio_.fitToWindow();
  });
  connect(hundred, &QPushButton::clicked, this, [this] { studio_.zoomTo100(); });
  connect(undoB_, &QPushButton::clicked, this, [this] { studio_.undo(); });
  connect(redoB_, &QPushButton::clicked, this, [this] { studio_.redo(); });
  connect(viewButa_, &QToolButton::clicked, this, [this] { setViewPanelTop(true); });
  connect(viewDButa_, &QToolButton::clicked, this, [this] { setViewPanelTop(false); });
}

void MainWindow::buildMenus() {
  // top is the current top-level menu and current the menu receiving items: a submenu between Sub
  // and EndSub, otherwise top. A Sub row therefore needs a Menu row before it, and Sub and EndSub
  // must pair up.
  QMenu* top = nullptr;
  QMenu* current = nullptr;
  // radio collects the consecutive Check rows of one submenu into one exclusive group; Sub and
  // EndSub reset it, so every submenu gets its own.
  QActionGroup* radio = nullptr;
  for (const MenuRow& r : kMenuRows) {
    switch (r.row) {
      case Row::Menu:
        top = current = menuBar()->addMenu(r.text);
        top->setObjectName(r.name);
        // Each time a menu opens, the enable states are computed afresh.
        connect(top, &QMenu::aboutToShow, this, &MainWindow::refreshCommandStates);
        break;
      case Row::Sub: {
        current = top->addMenu(r.text);
        current->setObjectName(r.name);
        // The submenu's action takes the same name so command() and refreshCommandStates find it,
        // and it carries the picture rule so the whole submenu greys out.
        current->menuAction()->setObjectName(r.name);
        current->menuAction()->setProperty(kPictureProperty, r.rule == Rule::Picture);
        radio = nullptr;
        break;
      }
      case Row::EndSub:
        current = top;
        radio = nullptr;
        break;
      case Row::Separator: {
        QAction* s = current->addSeparator();
        s->setProperty(kPictureProperty, r.rule == Rule::Picture);
        break;
      }
      case Row::EffectEntries:
        for (const EffectsMenuEntry& e : effectsMenuEntries()) {
          // Catalogue separators follow the rule of the EffectEntries row, like its items.
          if (e.category == kMenuSeparator) {
            current->addSeparator()->setProperty(kPictureProperty, r.rule == Rule::Picture);
          } else {
            // The command and caption are copied into QByteArrays for the null-terminated strings
            // MenuRow needs; the arrays live until addMenuItem has turned them into QStrings.
            const QByteArray name(e.command.data(), static_cast<qsizetype>(e.command.size()));
            const QByteArray text(e.caption.data(), static_cast<qsizetype>(e.caption.size()));
            addMenuItem(this, current, MenuRow{Row::Item, name.constData(), text.constData(), nullptr, r.rule});
          }
        }
        break;
      case Row::Item:
      case Row::Check: {
        QAction* a = addMenuItem(this, current, r);
        if (r.row == Row::Check) {
          // QActionGroup is exclusive by default, so checking one item unchecks its neighbours.
          if (radio == nullptr) radio = new QActionGroup(current);
          a->setCheckable(true);
          radio->addAction(a);
        }
        break;
      }
    }
  }
  // Toolbar buttons that share a menu command follow its enabled state.
  for (QToolButton* button : sPanel1_->findChildren<QToolButton*>()) {
    const QString name = button->property("virmeyaCommand").toString();
    if (name.isEmpty()) continue;
    if (QAction* a = command(name)) {
      // The buttons were built before the menus, so they are linked here: a click triggers the
      // action, and each change of the action copies its enabled state to the button.
      connect(button, &QToolButton::clicked, a, &QAction::trigger);
      connect(a, &QAction::changed, button, [button, a] { button->setEnabled(a->isEnabled()); });
      // Set once now, since no changed signal has come yet.
      button->setEnabled(a->isEnabled());
    }
  }
}

QAction* MainWindow::command(const QString& name) const {
  // A linear search over every action under the menu bar, submenu actions and skin items included;
  // the first with the name wins and nullptr means none, so names must be unique.
  for (QAction* a : menuBar()->findChildren<QAction*>())
    if (a->objectName() == name) return a;
  return nullptr;
}

void MainWindow::bindCommand(const QString& name, std::function<void()> handler) {
  QAction* a = command(name);
  // An unknown name is ignored and that command stays disabled.
  if (a == nullptr) return;
  a->setProperty(kReadyProperty, true);
  connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] {
    // Each trigger runs the handler, then refresh brings every control in line with the studio.
    handler();
    refresh();
  });
  // The item may enable at once now that it is ready.
  refreshCommandStates();
}

void MainWindow::bindCommands() {
  bindCommand("N7", [this] { openPhotoFromDialog(); });
  bindCommand("N16", [this] { close(); });
  bindCommand("UndoM", [this] { studio_.undo(); });
  bindCommand("RedoM", [this] { studio_.redo(); });
  bindCommand("N6", [this] {
    const OpenResult result = studio_.revert();
    if (result.status == OpenResult::Status::Failed) showMessage(QMessageBox::Warning, result.message);
  });
  bindCommand("N1001", [this] { studio_.zoomTo100(); });
  bindCommand("N42", [this] {
    pushViewSize();
    studio_.fitToWindow();
  });
  bindCommand("N17", [this] {
    const Bgr bg = studio_.background();
    // Cancelling the colour dialog returns an invalid colour, which changes nothing.
    const QColor chosen = QColorDialog::getColor(QColor(bg.r, bg.g, bg.b), this, "Фон редактора");
    if (chosen.isValid()) {
      studio_.setBackground(rgb(static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
                                static_cast<std::uint8_t>(chosen.blue())));
      // The background is drawn by the view, so only its viewport repaints.
      imaga_->viewport()->update();
    }
  });
  bindCommand("FullScreenM", [this] { showFullScreenView(true); });
  bindCommand("N32", [this] { setSkinsActive(true); });
  bindCommand("N33", [this] { setSkinsActive(false); });
  bindCommand("N9", [this] { openHelp(); });
  bindCommand("Online1", [this] { openSitePage(QStringLiteral("/tutorial.php")); });
  bindCommand("N11", [this] { openSitePage(QStringLiteral("/effects.php")); });
  bindCommand("N68", [this] { openSitePage(QStringLiteral("/support.php")); });
  bindCommand("N38", [this] { openSitePage(QString()); });
  bindCommand("N45", [this] { showAbout(true); });
  bindCommand("N26", [this] { setSidePanelLeft(false); });
  bindCommand("N27", [this] { setSidePanelLeft(true); });
  // The right side is the default radio choice; readSettings then applies the saved side.
  command("N26")->setChecked(true);

  connect(openPage_, &OpenPage::openNewFileRequested, this, &MainWindow::openPhotoFromDialog);
  connect(openPage_, &OpenPage::openSelectedRequested, this, &MainWindow::openSelectedRecent);
  connect(openPage_, &OpenPage::recentSelected, this, [this](int index) { studio_.selectRecent(index); });
  connect(openPage_, &OpenPage::modeRequested, this, [this](Page page) {
    studio_.pressPageButton(page);
    refresh();
  });
  connect(openPage_, &OpenPage::helpRequested, this, [this] {
    // Going through the action keeps the page's link disabled whenever the menu command is.
    if (QAction* a = command("N9"); a != nullptr && a->isEnabled()) a->trigger();
  });
  connect(openPage_, &OpenPage::siteRequested, this, [this] {
    if (QAction* a = command("N38"); a != nullptr && a->isEnabled()) a->trigger();
  });
}

void MainWindow::connectStudio() {
  connect(&studio_, &Studio::documentChanged, this, [this] {
    imaga_->documentChanged();
    refreshStatus();
  });
  connect(&studio_, &Studio::historyChanged, this, &MainWindow::refreshHistory);
  connect(&studio_, &Studio::pageChanged, this, [this](Page page) {
    megaTab_->setCurrentIndex(static_cast<int>(page));
    if (QAbstractButton* b = pageButtons_->button(static_cast<int>(page))) b->setChecked(true);
  });
  connect(&studio_, &Studio::modeChanged, this, [this](int mode) {
    refresh();
    // Entering editing gives the view keyboard focus, so its keys reach it at once.
    if (mode == kModeEditing) imaga_->setFocus();
  });
  connect(&studio_, &Studio::hintChanged, this, [this](const QString& text) { stata_->setPanelText(0, text); });
  connect(&studio_, &Studio::zoomChanged, this, [this](double percent) {
    imaga_->setZoom(percent);
    syncZoomSlider();
    refreshStatus();
  });
  // The recent strip takes the new photo's thumbnail from the pixels just read, not from a second
  // decoding of the whole file: from the reduced copy the view is about to draw, which a photo of
  // many megapixels needs anyway.
  connect(&studio_, &Studio::photoRead, this, [this](const QString& path) {
    openPage_->recentStrip()->rememberThumbnail(path, imaga_->photoAsDrawn());
  });
  connect(&studio_, &Studio::recentStripChanged, this,
          [this] { openPage_->setRecentFiles(studio_.recentStrip(), studio_.recentSelection()); });
  connect(&studio_, &Studio::mouseModeChanged, imaga_, &ImageView::setMouseMode);
  connect(&studio_, &Studio::changed, this, &MainWindow::refresh);

  // A wheel zoom is handed to the studio, which answers with zoomChanged above; the view's zoom is
  // set only from there.
  connect(imaga_, &ImageView::zoomChangedByUser, this, [this](double percent) { studio_.setZoom(percent); });
  connect(imaga_, &ImageView::viewChanged, this, [this] {
    syncZoomSlider();
    refreshStatus();
  });
  connect(imaga_, &ImageView::viewResized, this, [this] {
    pushViewSize();
    // A fitted picture stays fitted when the window or the side panel changes size.
    if (studio_.fittedToWindow() && studio_.photoPanelsShown()) studio_.fitToWindow();
  });
  // Moving or resizing a layer with the mouse counts as a change of the image.
  connect(imaga_, &ImageView::layerGeometryChanged, this, [this] { studio_.notifyImageChanged(); });
}

// ---- state to controls

void MainWindow::refresh() {
  // photoPanelsShown() decides what appears: without a photo the view panel and the mode panel
  // stay hidden and the status panels empty.
  const bool photoOpen = studio_.photoPanelsShown();
  moda_->setCurrentIndex(studio_.mode());
  viewPana_->setVisible(photoOpen);
  openPage_->modePanel()->setVisible(photoOpen);
  megaTab_->setCurrentIndex(static_cast<int>(studio_.page()));
  if (QAbstractButton* b = pageButtons_->button(static_cast<int>(studio_.page()))) b->setChecked(true);
  if (imaga_->mouseMode() != studio_.mouseMode()) imaga_->setMouseMode(studio_.mouseMode());
  stata_->setPanelText(0, studio_.hint());
  openPage_->openSelectedButton()->setEnabled(studio_.openSelectedEnabled());
  // refresh ends with the history, the command states and the status panels, so one call brings
  // every control in line.
  refreshHistory();
  refreshCommandStates();
  refreshStatus();
}

void MainWindow::refreshHistory() {
  // The menu items and the buttons take their captions and separate enable rules from the studio.
  QAction* undoM = command("UndoM");
  QAction* redoM = command("RedoM");
  undoM->setText(studio_.undoCaption());
  redoM->setText(studio_.redoCaption());
  undoM->setEnabled(studio_.undoMenuEnabled());
  redoM->setEnabled(studio_.redoMenuEnabled());
  undoB_->setEnabled(studio_.undoButtonEnabled());
  redoB_->setEnabled(studio_.redoButtonEnabled());
}

void MainWindow::refreshCommandStates() {
  // Submenu actions and separators follow only the picture rule, while items also need a bound
  // handler; the history items are left to refreshHistory.
  const bool picture = studio_.pictureCommandsEnabled();
  for (QAction* a : menuBar()->findChildren<QAction*>()) {
    const QString name = a->objectName();
    if (name == "UndoM" || name == "RedoM") continue;  // the history decides these
    const bool followsPicture = a->property(kPictureProperty).toBool();
    if (a->menu() != nullptr) {
      a->setEnabled(!followsPicture || picture);
      continue;
    }
    if (a->isSeparator()) {
      a->setEnabled(!followsPicture || picture);
      continue;
    }
    const QVariant ready = a->property(kReadyProperty);
    // The skin columns' holder action also carries no properties and is passed over here too.
    if (!ready.isValid()) continue;  // a top-level menu's own action
    // Skin items are ready and never follow the picture, so they stay enabled.
    a->setEnabled(ready.toBool() && (!followsPicture || picture));
  }
}

void MainWindow::refreshStatus() {
  // Before the first photo the view holds only the blank, and the panels stay empty.
  const bool photo = studio_.photoPanelsShown();
  stata_->setPanelText(1, photo ? studio_.sizeText() : QString());
  stata_->setPanelText(2, photo ? studio_.zoomText() : QString());
}

void MainWindow::syncZoomSlider() {
  const int rounded = std::clamp(static_cast<int>(roundEven(studio_.zoom())), 1, 800);
  if (isc_->value() != rounded) {
    // The blocker keeps this update from reaching valueChanged, which would call studio_.setZoom
    // with the rounded value.
    const QSignalBlocker block(isc_);
    isc_->setValue(rounded);
  }
}

// Both the viewport, the area inside the frame and scroll bars, and the whole view are handed
// over.
void MainWindow::pushViewSize() { studio_.setViewSize(imaga_->viewport()->size(), imaga_->size()); }

// ---- commands

void MainWindow::showMessage(QMessageBox::Icon icon, const QString& text) {
  // When a sink is set, messages go to it instead of a modal box.
  if (messageSink_) {
    messageSink_(icon, text);
    return;
  }
  QMessageBox box(icon, kTitle, text, QMessageBox::Ok, this);
  box.exec();
}

void MainWindow::reportOpen(const OpenResult& result, bool panelWasShown) {
  // The first refresh shows the new state behind any message box; the refit runs only on success,
  // and the second refresh follows whatever the box or the refit changed.
  refresh();
  if (result.ok()) refitAfterPanelChange(panelWasShown);
  switch (result.status) {
    case OpenResult::Status::Failed: showMessage(QMessageBox::Warning, result.message); break;
    case OpenResult::Status::Incomplete: showMessage(QMessageBox::Information, result.message); break;
    case OpenResult::Status::Opened:
    case OpenResult::Status::Cancelled: break;
  }
  refresh();
}

bool MainWindow::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    // A control's hint takes the hint panel's place while the pointer is over it; the status bar's
    // own message line would be drawn over the panels.
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    // An empty tip, sent when the pointer leaves a control, puts the studio's own hint back.
    stata_->setPanelText(0, tip.isEmpty() ? studio_.hint() : tip);
    return true;
  }
  return QMainWindow::event(event);
}

bool MainWindow::mayReplacePhoto() {
  // Unsaved changes are not dropped silently: the close question comes first.
  auto* saving = findChild<SavingActions*>(QString(), Qt::FindDirectChildrenOnly);
  // Without a SavingActions child nothing blocks the replacement; otherwise its closeQuery answer
  // decides.
  return saving == nullptr || saving->closeQuery();
}

void MainWindow::openPhotoFromDialog() {
  QString path;
  if (openDialog_) {
    path = openDialog_();
  } else {
    const QString last = studio_.openedFileName();
    // The dialog starts in the folder of the last opened file, or in the dialog's default folder
    // when there is none.
    path = QFileDialog::getOpenFileName(this, "Выбрать фотографию", last.isEmpty() ? QString() : QFileInfo(last).path(),
                                        kOpenFilter);
  }
  if (path.isEmpty()) return;  // a cancelled dialog changes nothing
  openPhoto(path);
}

void MainWindow::openPhoto(const QString& path) {
  // The close question comes first, so a refusal leaves everything untouched; the panel's
  // visibility is read before the open so refitAfterPanelChange can tell whether the open revealed
  // it.
  if (!mayReplacePhoto()) return;
  pushViewSize();
  const bool panelShown = viewPana_->isVisibleTo(this);
  reportOpen(studio_.openPhoto(path), panelShown);
}

void MainWindow::openSelectedRecent() {
  if (!mayReplacePhoto()) return;
  pushViewSize();
  const bool panelShown = viewPana_->isVisibleTo(this);
  reportOpen(studio_.openSelectedRecent(), panelShown);
}

void MainWindow::refitAfterPanelChange(bool panelWasShown) {
  // The first open shows the view panel after fitting, which takes 40 pixels from the view: fit
  // again on the view as the user sees it.
  if (panelWasShown || !viewPana_->isVisibleTo(this) || !isVisible()) return;
  // Returning above when the panel was already shown, is still hidden, or the window is off
  // screen; activate() applies the layout now, so the viewport has its reduced size before
  // pushViewSize reads it.
  workLayout_->activate();
  pushViewSize();
  studio_.fitToWindow();
}

void MainWindow::setSidePanelLeft(bool left) {
  body_->removeWidget(sPanel2_);
  // Index 0 puts the side panel left of the work area, index 1 after it.
  body_->insertWidget(left ? 0 : 1, sPanel2_);
  // The matching radio item is checked, so a call from readSettings also updates the menu.
  command(left ? "N27" : "N26")->setChecked(true);
}

void MainWindow::setViewPanelTop(bool top) {
  workLayout_->removeWidget(viewPana_);
  workLayout_->insertWidget(top ? 0 : 1, viewPana_);
  // Only the button that moves the panel to the other edge is shown.
  viewButa_->setVisible(!top);
  viewDButa_->setVisible(top);
}

// ---- start-up and closing

void MainWindow::start(const QString& photo) {
  // Only the photo is remembered; the window appears when the one-shot timer fires.
  startupPhoto_ = photo;
  tima_->start();
}

void MainWindow::deferredStartup() {
  tima_->stop();
  // Startup hooks run before the window is shown; the script hook only schedules the script for a
  // later turn of the event loop.
  for (const auto& hook : startupHooks_) hook();
  // The window appears once, complete, where the settings file put it.
  if (maximizeAtStart_) {
    showMaximized();
  } else {
    show();
  }
  started_ = true;
  // With the window shown its viewport has its real size, which the studio receives before the
  // Open page and the first photo use it.
  pushViewSize();
  // The window's first activation runs the Open-page routine.
  studio_.showOpenPage();
  refresh();
  // A photo from the command line opens like any other, close question included.
  if (!startupPhoto_.isEmpty()) openPhoto(startupPhoto_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Whatever cannot be written is told once, and the window still closes.
  QStringList failures;
  // The settings and the recent list are each tried even when one fails, and their errors go into
  // one message.
  QString error;
  if (!writeSettings(&error)) failures.append(QStringLiteral("%1: %2").arg(QString::fromLatin1(kSettingsFileName), error));
  const SaveResult saved = studio_.writeRecentList();
  // A failed write without a message is not reported.
  if (!saved.ok && !saved.message.isEmpty()) failures.append(saved.message);
  if (!failures.isEmpty()) {
    showMessage(QMessageBox::Warning, QStringLiteral("Не удалось сохранить настройки программы.\n") + failures.join('\n'));
  }
  event->accept();
}

// ---- the settings file

QString MainWindow::settingsPath() const {
  // No configuration folder gives an empty path, which writeSettings treats as nothing to write.
  return studio_.configDir().isEmpty() ? QString() : QDir(studio_.configDir()).filePath(QString::fromLatin1(kSettingsFileName));
}

void MainWindow::readSettings() {
  // The view panel's place is set before placeWindow, which starts from the size given by the
  // constructor's resize.
  const StartSettings s = readStartSettings(IniFile::read(settingsPath()));
  maximizeAtStart_ = s.maximized;
  setViewPanelTop(s.viewPanelTop);
  placeWindow(s);
  setSidePanelLeft(s.panelLeft);
  saveProportions_ = s.saveProportions;
  // Neither leaves both skin switch items unchecked.
  if (s.skinSwitch != SkinSwitch::Neither) command(s.skinSwitch == SkinSwitch::On ? "N32" : "N33")->setChecked(true);
  sk_->setActive(s.skinsActive);
  if (s.widenModeButtons) openPage_->widenModeButtons();
  // The effects tab is set only when it differs from the current category.
  if (s.effectTab != EffectsTool::of(studio_).category()) EffectsTool::of(studio_).setControl("MegaTabs", s.effectTab);
  // The skin name is set after setActive; buildSkinMenu later checks the item with this name.
  sk_->setSkinName(s.skin);
}

void MainWindow::placeWindow(const StartSettings& s) {
  // The design place: centred on the desktop; each bound the file gives replaces its design value.
  QScreen* primary = QGuiApplication::primaryScreen();
  QRect r(QPoint(0, 0), size());
  // Example: 835×724 centred on an available area of 1920×1040 at the origin lands at (542, 158).
  if (primary != nullptr) r.moveCenter(primary->availableGeometry().center());
  if (s.left) r.moveLeft(*s.left);
  if (s.top) r.moveTop(*s.top);
  // A stored width or height of 0 or less keeps the design value.
  if (s.width && *s.width > 0) r.setWidth(*s.width);
  if (s.height && *s.height > 0) r.setHeight(*s.height);
  // A window that would lie off every screen comes back onto the nearest one.
  bool seen = false;
  QScreen* nearest = primary;
  qint64 best = -1;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    if (area.intersects(r)) seen = true;
    const QPoint d = area.center() - r.center();
    // The squared distance between centres, in 64 bits so large coordinates cannot overflow; the
    // nearest screen is found for every window, but only an unseen one is moved onto it.
    const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
    if (best < 0 || distance < best) {
      best = distance;
      nearest = screen;
    }
  }
  if (!seen && nearest != nullptr) {
    const QRect area = nearest->availableGeometry();
    // The size is bounded first so the clamp's upper end is not below its lower end. Example: left
    // 5000 on a 1920-wide area gives left 1919 − 835 + 1 = 1085.
    r.setSize(r.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
  }
  resize(r.size());
  move(r.topLeft());
}

CloseSettings MainWindow::closeSettings() const {
  CloseSettings c;
  if (isMinimized()) {
    c.show = WindowShow::Minimized;
  } else if (isMaximized() || isFullScreen()) {
    // Full screen is saved as maximized.
    c.show = WindowShow::Maximized;
  } else {
    c.show = WindowShow::Normal;
  }
  c.bounds = QRect(pos(), size());
  c.background = studio_.background();
  c.skin = sk_->skinName();
  c.viewPanelTop = viewPanelTop();
  c.panelLeft = sidePanelLeft();
  c.saveProportions = saveProportions_;
  c.skinsActive = sk_->active();
  c.effectTab = EffectsTool::of(studio_).category();
  return c;
}

bool MainWindow::writeSettings(QString* error) const {
  const QString path = settingsPath();
  if (path.isEmpty()) return true;  // no configuration folder: nothing outlives the run
  // The existing file is read first and the close settings are written into it, so the write
  // starts from what the file already held.
  IniFile file = IniFile::read(path);
  writeCloseSettings(file, closeSettings());
  return file.write(path, error);
}

// ---- view and window settings

bool MainWindow::sidePanelLeft() const { return body_->indexOf(sPanel2_) == 0; }

// Index 0 in the work layout means above the view.
bool MainWindow::viewPanelTop() const { return workLayout_->indexOf(viewPana_) == 0; }

void MainWindow::setSkinsActive(bool on) {
  sk_->setActive(on);
  command(on ? "N32" : "N33")->setChecked(true);
  // Skinned, "Эффекты" and "Монтаж фото" take the widths of their neighbours; switching skins off
  // leaves them as they are.
  if (on) openPage_->widenModeButtons();
}

void MainWindow::buildSkinMenu() {
  skinList_ = menuBar()->findChild<QMenu*>("SkinList");
  // Without the SkinList submenu there is nothing to fill.
  if (skinList_ == nullptr) return;
  // A menu cannot break into columns by itself: the items are buttons of one widget, seven a column,
  // each showing its own menu action (which keeps the radio group, the check mark and the name).
  auto* group = new QActionGroup(skinList_);
  auto* columns = new QWidget(skinList_);
  columns->setObjectName("SkinColumns");
  auto* row = new QHBoxLayout(columns);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(2);
  QVBoxLayout* column = nullptr;
  const QStringList names = sk_->skins();
  for (int i = 0; i < names.size(); ++i) {
    const QString name = names.at(i);
    auto* item = new QAction(name, skinList_);
    item->setObjectName(QStringLiteral("SkinItem%1").arg(i));
    item->setCheckable(true);
    // The saved skin, set by readSettings before this runs, starts checked.
    item->setChecked(name == sk_->skinName());
    item->setProperty(kReadyProperty, true);
    item->setProperty(kPictureProperty, false);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, name] {
      while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      // The loop above has closed every open popup, the skin submenu and the menus above it,
      // before the skin changes.
      chooseSkin(name);
    });
    // i = 0, 7, 14 … each start a new column.
    if (i % kSkinsPerColumn == 0) {
      column = new QVBoxLayout;
      column->setSpacing(0);
      row->addLayout(column);
    }
    // A flat button per skin, left-aligned like a menu item, checked with its action.
    auto* button = new QPushButton(name, columns);
    button->setObjectName(QStringLiteral("SkinButton%1").arg(i));
    button->setFlat(true);
    button->setCheckable(true);
    button->setChecked(item->isChecked());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumWidth(130);
    // A click has already toggled the flat button; its state is put back to the action's, then
    // trigger lets the exclusive group decide and toggled moves the buttons.
    connect(button, &QPushButton::clicked, item, [item, button] {
      button->setChecked(item->isChecked());  // the action decides, the button follows
      item->trigger();
    });
    // toggled also reaches the button whose action the group unchecks.
    connect(item, &QAction::toggled, button, &QPushButton::setChecked);
    column->addWidget(button);
  }
  // With no skins nothing is added and the submenu stays empty.
  if (column != nullptr) {
    // Each column gets a closing stretch, so a short last column keeps its buttons at the top.
    for (QVBoxLayout* c : columns->findChildren<QVBoxLayout*>()) c->addStretch(1);
    auto* holder = new QWidgetAction(skinList_);
    holder->setDefaultWidget(columns);
    skinList_->addAction(holder);
  }
}

bool MainWindow::chooseSkin(const QString& name) {
  // A name that is not among the skins changes nothing and returns false.
  if (!sk_->skins().contains(name)) return false;
  sk_->setSkinName(name);
  for (QAction* a : skinList_ ? skinList_->findChildren<QAction*>() : QList<QAction*>()) {
    // Checking the matching action lets its group uncheck the rest and its toggled signal update
    // the buttons; the holder action is not checkable and is passed over.
    if (a->isCheckable() && a->text() == name) a->setChecked(true);
  }
  return true;
}

void MainWindow::showFullScreenView(bool modal) {
  fullSC_->present(std::as_const(studio_).image().photo().bitmap, modal);
}

void MainWindow::showAbout(bool modal) { about_->present(modal); }

void MainWindow::openHelp() {
  const QString path = QDir(studio_.contentRoot()).filePath(QString::fromLatin1(kHelpIndex));
  // A missing content root or help index gives a warning with the expected path in native
  // separators instead of opening anything.
  if (studio_.contentRoot().isEmpty() || !QFile::exists(path)) {
    showMessage(QMessageBox::Warning,
                QStringLiteral("Справочная система не найдена: нет файла «%1». Переустановите программу.")
                    .arg(QDir::toNativeSeparators(path)));
    return;
  }
  // urlOpener_ defaults to QDesktopServices::openUrl; the path is made absolute for the file URL.
  urlOpener_(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void MainWindow::openSitePage(const QString& path) {
  QString address = QString::fromUtf8(kSiteAddress);
  while (address.endsWith('/')) address.chop(1);
  // Example: an address ending in '/' plus "/support.php" gives one slash between them; an empty
  // path opens the address with exactly one trailing slash.
  urlOpener_(QUrl(path.isEmpty() ? address + QLatin1Char('/') : address + path));
}

}  // namespace virmeya
