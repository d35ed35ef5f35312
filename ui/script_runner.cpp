// The window's script runner: the macro interpreter for the model's commands, a small table of the
// window's own commands, and the wait for the painted frame after each of them.
#include "ui/script_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTimer>

#include <cstdio>
#include <ostream>
#include <utility>

#include "ui/about_dialog.h"
#include "ui/adjust_dialogs.h"
#include "ui/effects_page.h"
#include "ui/full_screen.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/save_dialogs.h"
#include "ui/status_panels.h"
#include "ui/skins.h"
#include "ui/thumbnail_strip.h"
#include "workspace/effects_tool.h"
#include "workspace/studio.h"

namespace virmeya {

namespace {

// A command that never finishes is a fault of the program, not a reason to hang a test run.
constexpr int kCommandTimeLimitMs = 120000;

// help gives the command's name, usage, description and word limits, which runLine checks before
// run is called. run gets the runner, the window, the parsed arguments and the folder that
// relative paths start from.
struct WindowCommand {
  MacroCommand help;
  void (*run)(ScriptRunner& runner, MainWindow& window, const MacroArgs& args, const QString& baseDir);
};

// The process's resident memory now and at its peak, in MB, from /proc (zeros where it is missing).
std::pair<long, long> residentMegabytes() {
  long now = 0, peak = 0;
  // If the file cannot be opened, both values stay 0.
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      // Each line is tried against both patterns. sscanf leaves the variable untouched when the
      // prefix does not match, so only the VmRSS and VmHWM lines set the values.
      std::sscanf(line, "VmRSS: %ld", &now);
      std::sscanf(line, "VmHWM: %ld", &peak);
    }
    std::fclose(status);
  }
  // /proc reports kB, and integer division by 1024 truncates: 150000 kB becomes 146 MB.
  return {now / 1024, peak / 1024};
}

QString resolve(const QString& baseDir, const QString& path) {
  // A relative path is joined to baseDir, e.g. "/tmp/s" and "shot.png" give "/tmp/s/shot.png".
  // With an empty baseDir, or an absolute path, the path is used as given.
  if (baseDir.isEmpty() || QDir::isAbsolutePath(path)) return path;
  return QDir(baseDir).filePath(path);
}

double numberWord(const MacroArgs& a, int index, double lo, double hi) {
  bool ok = false;
  const double v = a.words.at(index).toDouble(&ok);
  // Fails both on text that is not a number, such as "abc", and on a number outside lo to hi. The
  // message counts arguments from 1.
  if (!ok || v < lo || v > hi) {
    throw MacroError(QStringLiteral("аргумент %1: ожидается число от %2 до %3, а не «%4»")
                         .arg(index + 1)
                         .arg(lo)
                         .arg(hi)
                         .arg(a.words.at(index)));
  }
  return v;
}

// Looks the view up by the object name "Imaga" and dereferences the result directly.
ImageView& viewOf(MainWindow& window) { return *window.findChild<ImageView*>(QStringLiteral("Imaga")); }

void zoomCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString&) {
  // Sets the zoom through the studio model, checked against ImageView's limits, rather than
  // through the slider.
  window.studio().setZoom(numberWord(a, 0, ImageView::kMinZoom, ImageView::kMaxZoom));
}

void fitCommand(ScriptRunner&, MainWindow& window, const MacroArgs&, const QString&) {
  auto* fit = window.findChild<QPushButton*>(QStringLiteral("sSpeedButton5"));
  // Clicks the button as a user would, so a hidden button is an error rather than a silent fit.
  if (fit == nullptr || !fit->isVisible()) throw MacroError(QStringLiteral("fit: кнопка «Уместить» сейчас не видна"));
  fit->click();
}

void scrollCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString&) {
  ImageView& view = viewOf(window);
  const int dx = a.intWord(0, -1000000, 1000000), dy = a.intWord(1, -1000000, 1000000);
  // Scrolls relative to the current positions; QScrollBar clamps each value to its range.
  view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + dx);
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + dy);
}

QDialog* shownDialog(MainWindow& window) {
  // Returns the first visible dialog in findChildren order; when several are shown, that order
  // decides which one.
  for (QDialog* d : window.findChildren<QDialog*>()) {
    if (d->isVisible()) return d;
  }
  return nullptr;
}

void dialogCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString&) {
  const QString name = a.words.at(0);
  if (name == QLatin1String("close")) {
    // "close" hides every dialog child of the window; nothing is accepted or rejected.
    for (QDialog* d : window.findChildren<QDialog*>()) d->hide();
    return;
  }
  // The name is an object name, searched among all descendants of the window.
  QDialog* dialog = window.findChild<QDialog*>(name);
  if (dialog == nullptr && name == QLatin1String("Sava")) {
    // The save dialog is made for each save; made here to be looked at, it goes when closed.
    dialog = PictureSaveDialog::makePictureDialog(&window, kStartSaveType, window.studio().openedFileName());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
  }
  if (dialog == nullptr) throw MacroError(QStringLiteral("dialog: у окна нет диалога «%1»").arg(name));
  // Shown without its own event loop, so that the script goes on and can take a screenshot of it.
  dialog->show();
  dialog->raise();
}

void screenshotCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString& baseDir) {
  const QString path = resolve(baseDir, a.words.at(0));
  // The shot is taken of an open popup menu first, then of a visible dialog, then of the whole
  // window. save infers the image format from the path's suffix.
  QWidget* shown = QApplication::activePopupWidget();
  if (shown == nullptr) shown = shownDialog(window);
  if (!(shown ? shown : static_cast<QWidget*>(&window))->grab().save(path)) {
    throw MacroError(QStringLiteral("не удалось записать снимок окна «%1»").arg(QDir::toNativeSeparators(path)));
  }
}

// A word of two choices: true for `yes`, false for `no`.
bool choice(const MacroArgs& a, const char* command, const char* yes, const char* no) {
  const QString word = a.words.at(0);
  // The two words are matched exactly, case included.
  if (word == QLatin1String(yes)) return true;
  if (word == QLatin1String(no)) return false;
  throw MacroError(QStringLiteral("%1: ожидается %2 или %3").arg(QString::fromLatin1(command), QString::fromLatin1(yes),
                                                                   QString::fromLatin1(no)));
}

void trigger(MainWindow& window, const char* name) {
  QAction* a = window.command(QString::fromLatin1(name));
  // A disabled command is refused, just as a user could not click it. The message names the
  // action's text, or the raw name when there is no action.
  if (a == nullptr || !a->isEnabled()) throw MacroError(QStringLiteral("команда меню «%1» недоступна").arg(a ? a->text() : name));
  a->trigger();
}

void zoomSliderCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString&) {
  // Moves the slider as if dragged; the window's own handling of the slider does the rest.
  window.zoomSlider()->setValue(a.intWord(0, 1, 800));
}

void fullScreenCommand(ScriptRunner&, MainWindow& window, const MacroArgs&, const QString&) {
  if (!window.studio().pictureCommandsEnabled()) throw MacroError(QStringLiteral("fullscreen: нет фотографии"));
  window.showFullScreenView(false);
}

void fullScreenCloseCommand(ScriptRunner&, MainWindow& window, const MacroArgs&, const QString&) {
  window.fullScreenView()->reject();
}

void backgroundCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString&) {
  const QString hex = a.words.at(0);
  bool ok = hex.size() == 6;
  // toUInt sets ok itself, which discards the size check of the previous line, so the condition
  // below tests the length again.
  const uint value = hex.toUInt(&ok, 16);
  if (!ok || hex.size() != 6) throw MacroError(QStringLiteral("background: ожидается цвет RRGGBB, а не «%1»").arg(hex));
  // Shifts and truncation to 8 bits split the value: "1a2b3c" gives r 0x1a, g 0x2b, b 0x3c.
  window.studio().setBackground(rgb(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                                    static_cast<std::uint8_t>(value)));
}

void skinsCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString&) {
  // "on" triggers N32 and "off" triggers N33, through trigger, so the chosen item must be enabled.
  trigger(window, choice(a, "skins", "on", "off") ? "N32" : "N33");
}

void skinCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString&) {
  for (QAction* item : window.findChildren<QAction*>()) {
    // Matches an item's visible text among the actions whose object names begin with "SkinItem",
    // and the first match is triggered.
    if (item->objectName().startsWith(QLatin1String("SkinItem")) && item->text() == a.words.at(0)) {
      item->trigger();
      return;
    }
  }
  throw MacroError(QStringLiteral("skin: нет оформления «%1»; есть: %2")
                       .arg(a.words.at(0), window.skins()->skins().join(QStringLiteral(", "))));
}

void panelCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString&) {
  // "left" triggers N27 and "right" triggers N26.
  trigger(window, choice(a, "panel", "left", "right") ? "N27" : "N26");
}

void viewPanelCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString&) {
  const bool top = choice(a, "view-panel", "top", "bottom");
  // Nothing is clicked when the panel is already in place. Otherwise ViewButa moves it to the top
  // and ViewDButa to the bottom.
  if (top == window.viewPanelTop()) return;
  window.findChild<QToolButton*>(top ? QStringLiteral("ViewButa") : QStringLiteral("ViewDButa"))->click();
}

void menuCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString&) {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  if (a.words.at(0) == QLatin1String("close")) return;
  auto* menu = window.findChild<QMenu*>(a.words.at(0));
  if (menu == nullptr) throw MacroError(QStringLiteral("menu: у окна нет меню «%1»").arg(a.words.at(0)));
  // popup, not exec, so the script goes on. The menu appears 40, 30 from the window's top-left
  // corner.
  menu->popup(window.mapToGlobal(QPoint(40, 30)));
}

void aboutCommand(ScriptRunner&, MainWindow& window, const MacroArgs&, const QString&) { window.showAbout(false); }

void windowCommand(ScriptRunner&, MainWindow& window, const MacroArgs& a, const QString&) {
  const QString word = a.words.at(0);
  const int words = static_cast<int>(a.words.size());
  if (word == QLatin1String("max") && words == 1) {
    window.showMaximized();
  } else if (word == QLatin1String("min") && words == 1) {
    window.showMinimized();
  } else if (word == QLatin1String("normal") && (words == 1 || words == 5)) {
    window.showNormal();
    if (words == 5) {
      window.resize(a.intWord(3, 1, 100000), a.intWord(4, 1, 100000));
      window.move(a.intWord(1, -100000, 100000), a.intWord(2, -100000, 100000));
    }
  } else {
    throw MacroError(QStringLiteral("window: ожидается window max, window min или window normal [X Y W H]"));
  }
}

// The window's own fields of `state`: what its controls show.
void addWindowState(MainWindow& window, QJsonObject& o) {
  // Minimized is checked first, so a window that is both minimized and maximized reports "min".
  const char* show = window.isMinimized() ? "min" : window.isMaximized() ? "max" : "normal";
  o.insert(QStringLiteral("window"), QJsonObject{{QStringLiteral("state"), QString::fromLatin1(show)},
                                                 {QStringLiteral("x"), window.x()},
                                                 {QStringLiteral("y"), window.y()},
                                                 {QStringLiteral("width"), window.width()},
                                                 {QStringLiteral("height"), window.height()}});
  o.insert(QStringLiteral("panel"), window.sidePanelLeft() ? QStringLiteral("left") : QStringLiteral("right"));
  o.insert(QStringLiteral("view_panel"), window.viewPanelTop() ? QStringLiteral("top") : QStringLiteral("bottom"));
  o.insert(QStringLiteral("skin"), window.skins()->skinName());
  o.insert(QStringLiteral("skins_active"), window.skins()->active());
  o.insert(QStringLiteral("skins"), QJsonArray::fromStringList(window.skins()->skins()));
  // The value is empty when neither skin-switch item is checked.
  o.insert(QStringLiteral("skin_switch"), window.command(QStringLiteral("N32"))->isChecked()   ? QStringLiteral("on")
                                          : window.command(QStringLiteral("N33"))->isChecked() ? QStringLiteral("off")
                                                                                                : QString());
  const Bgr bg = window.studio().background();
  // Each channel becomes two zero-padded hex digits, then the whole is upper-cased: r 10, g 255, b
  // 0 gives "0AFF00".
  o.insert(QStringLiteral("background"), QStringLiteral("%1%2%3")
                                             .arg(bg.r, 2, 16, QLatin1Char('0'))
                                             .arg(bg.g, 2, 16, QLatin1Char('0'))
                                             .arg(bg.b, 2, 16, QLatin1Char('0'))
                                             .toUpper());
  o.insert(QStringLiteral("zoom_slider"), window.zoomSlider()->value());
  o.insert(QStringLiteral("effect_tab"), EffectsTool::of(window.studio()).category());
  QJsonObject widths;
  for (const char* name : {"EditMain", "EfaMain", "MontaMain", "DecorMain"}) {
    // maximumWidth is the fixed width, so this reads 145/121/121/145 before widenModeButtons and
    // all 145 after it.
    widths.insert(QString::fromLatin1(name), window.findChild<QWidget*>(QString::fromLatin1(name))->maximumWidth());
  }
  o.insert(QStringLiteral("mode_button_widths"), widths);
  const QImage& shown = window.fullScreenView()->picture()->picture();
  o.insert(QStringLiteral("full_screen"), QJsonObject{{QStringLiteral("shown"), window.fullScreenView()->isVisible()},
                                                      {QStringLiteral("width"), shown.width()},
                                                      {QStringLiteral("height"), shown.height()}});
}

// While it lives, the window's close question gets `answer` (and the save dialog of "Да" the name
// `savePath`); without an answer the question stays as the runner set it: a failure of the script.
class AnsweredQuestion {
 public:
  // Without an answer, saving_ stays null and nothing is swapped. Otherwise the close question and
  // the save dialog are replaced, and the destructor puts the previous hooks back. That restore
  // also happens when an exception leaves the scope. Copying is deleted, so the restore runs
  // exactly once.
  AnsweredQuestion(MainWindow& window, std::optional<CloseAnswer> answer, QString savePath, bool* asked = nullptr)
      : saving_(answer ? window.findChild<SavingActions*>() : nullptr) {
    if (saving_ == nullptr) return;
    question_ = saving_->closeQuestion;
    dialog_ = saving_->saveDialog;
    saving_->closeQuestion = [answer, asked] {
      // asked records that the question was really posed, which closeWindow then reports.
      if (asked) *asked = true;
      return *answer;
    };
    // The save of "Да" writes to savePath and keeps the type it was given.
    saving_->saveDialog = [savePath](int type) { return SaveDialogOutcome{savePath, type}; };
  }
  ~AnsweredQuestion() {
    if (saving_ == nullptr) return;
    saving_->closeQuestion = question_;
    saving_->saveDialog = dialog_;
  }
  AnsweredQuestion(const AnsweredQuestion&) = delete;
  AnsweredQuestion& operator=(const AnsweredQuestion&) = delete;

 private:
  SavingActions* saving_;
  std::function<CloseAnswer()> question_;
  std::function<SaveDialogOutcome(int)> dialog_;
};

const std::vector<WindowCommand>& commandTable() {
  // Built once, on first use. runLine finds a command by its name, and windowCommands lists the
  // help rows in this order.
  static const std::vector<WindowCommand> table = {
      {{"zoom", "PERCENT", "масштаб окна в процентах (как ползунок «Масштаб»)", 1, 1, nullptr}, zoomCommand},
      {{"fit", "", "кнопка «Уместить»", 0, 0, nullptr}, fitCommand},
      {{"scroll", "DX DY", "прокрутить вид на DX, DY пикселей экрана", 2, 2, nullptr}, scrollCommand},
      {{"screenshot", "PATH", "снимок окна (или открытого меню, диалога) в файл PNG", 1, 1, nullptr}, screenshotCommand},
      {{"zoom-slider", "N", "ползунок «Масштаб» (ISC) в положение 1–800", 1, 1, nullptr}, zoomSliderCommand},
      {{"fullscreen", "", "Вид > Полноэкранный просмотр (без ожидания, для снимка)", 0, 0, nullptr}, fullScreenCommand},
      {{"fullscreen-close", "", "закрыть полноэкранный просмотр (как Esc)", 0, 0, nullptr}, fullScreenCloseCommand},
      {{"background", "RRGGBB", "Вид > Фон редактора: цвет фона вида", 1, 1, nullptr}, backgroundCommand},
      {{"skins", "on|off", "Вид > Поддержка скинов > Включить / Отключить", 1, 1, nullptr}, skinsCommand},
      {{"skin", "NAME", "Вид > Варианты оформления > NAME", 1, 1, nullptr}, skinCommand},
      {{"panel", "left|right", "Вид > Панель редактирования > Слева / Справа", 1, 1, nullptr}, panelCommand},
      {{"view-panel", "top|bottom", "кнопка «Поместить наверх» / «Поместить вниз» панели вида", 1, 1, nullptr},
       viewPanelCommand},
      {{"menu", "NAME|close", "раскрыть меню по имени (ViewMenu, SkinList, …) для снимка или закрыть его", 1, 1,
        nullptr},
       menuCommand},
      {{"about", "", "Справка > О программе (без ожидания; закрыть — dialog close)", 0, 0, nullptr}, aboutCommand},
      {{"window", "max|normal [X Y W H]|min", "развернуть, восстановить (с границами) или свернуть окно", 1, 5,
        nullptr},
       windowCommand},
      {{"dialog", "NAME|close", "показать диалог окна по имени (TVisualJPEG, FilterSetup, …) или закрыть открытые", 1,
        1, nullptr},
       dialogCommand},
  };
  return table;
}

}  // namespace

ScriptRunner::ScriptRunner(MainWindow& window, std::ostream& out, std::ostream& err, QString baseDir)
    : QObject(&window),
      window_(window),
      out_(out),
      err_(err),
      baseDir_(std::move(baseDir)),
      interpreter_(window.studio(), out, err, baseDir_) {
  // Messages the window would show in a box are collected; a failure stops the script.
  window_.setMessageSink([this](QMessageBox::Icon icon, const QString& text) {
    // A warning or critical box marks the command as failed. Each message overwrites the last, so
    // only the latest one of a command is kept.
    if (icon == QMessageBox::Warning || icon == QMessageBox::Critical) pendingFailure_ = true;
    pendingMessage_ = text;
  });
  // The Edit page's dialogs are filled and confirmed as a user does it, not skipped.
  editTool_ = &EditTool::of(window_.studio());
  // Requests from the Edit tool for a resize or an enhancement are routed through the real dialogs
  // below.
  editTool_->setDialogDriver({[this](const ResizeRequest& r) { resizeThroughDialog(r); },
                              [this](int variant) { enhanceThroughDialog(variant); }});
  // Documents and web pages are named, not opened: a script run starts no browser.
  window_.setUrlOpener([this](const QUrl& url) {
    // Writes the URL to the output and reports success to the caller.
    out_ << "открыть\t" << url.toString().toStdString() << '\n';
    return true;
  });
  // No modal dialog may wait for a hand that is not there: the close question is answered by the
  // `close` command only; asked anywhere else, the script stops.
  if (auto* saving = window_.findChild<SavingActions*>()) {
    // Returning Cancel stops the close or the open that asked. The recorded failure then ends the
    // script after the command's wait.
    saving->closeQuestion = [this] {
      pendingFailure_ = true;
      pendingMessage_ = QStringLiteral("окно спрашивает «%1»: ответьте командой close answer=yes|no|cancel")
                            .arg(QString::fromUtf8(kCloseQuestion));
      return CloseAnswer::Cancel;
    };
    // An empty name makes every save outside the `close` command look cancelled.
    saving->saveDialog = [](int type) { return SaveDialogOutcome{{}, type}; };
  }
}

ScriptRunner::~ScriptRunner() {
  // Clears the driver, so the Edit tool no longer calls into a runner that is gone.
  if (editTool_) editTool_->setDialogDriver({});
}

void ScriptRunner::resizeThroughDialog(const ResizeRequest& request) {
  auto* dialog = window_.findChild<ResizeDialog*>(QStringLiteral("TSiza"));
  if (dialog == nullptr) throw MacroError(QStringLiteral("resize: у окна нет диалога «Изменить размер»"));
  // As the menu item does: the merge step, then the dialog (shown without its own event loop).
  editTool_->openResize();
  dialog->show();
  dialog->raise();
  if (request.keepProportions) dialog->findChild<QCheckBox*>(QStringLiteral("Ratio"))->setChecked(*request.keepProportions);
  if (request.filter) dialog->findChild<QComboBox*>(QStringLiteral("ResFilter"))->setCurrentIndex(*request.filter);
  auto* dw = dialog->findChild<QSpinBox*>(QStringLiteral("DW"));
  auto* dh = dialog->findChild<QSpinBox*>(QStringLiteral("DH"));
  // Each typed pair says whether its value is the width (true) or the height, and the pairs are
  // applied in the order given, as a user would type them.
  for (const auto& [width, value] : request.typed) (width ? dw : dh)->setValue(value);
  if (request.cancel) {
    dialog->findChild<QPushButton*>(QStringLiteral("sButton2"))->click();
    return;
  }
  // A refusal comes as the dialog's message; the dialog stays open for another try, which a script
  // does not make: it is closed with "Отмена".
  QString refusal;
  // The sink captures a local by reference, so it is cleared right after the click, before refusal
  // goes out of scope.
  dialog->setMessageSink([&refusal](const QString& message) { refusal = message; });
  dialog->findChild<QPushButton*>(QStringLiteral("sButton1"))->click();
  dialog->setMessageSink({});
  if (!refusal.isEmpty()) {
    dialog->findChild<QPushButton*>(QStringLiteral("sButton2"))->click();
    throw MacroError(refusal);
  }
  // The resampling runs as the studio's job; the wait after the command lasts until it has ended
  // and the dialog has closed.
}

void ScriptRunner::enhanceThroughDialog(int variant) {
  auto* dialog = window_.findChild<EnhanceDialog*>(QStringLiteral("TENH"));
  if (dialog == nullptr) throw MacroError(QStringLiteral("enhance: у окна нет диалога «Автоматическое улучшение»"));
  dialog->show();
  dialog->raise();
  // Waits until the thumbnails are drawn, then selects the variant and confirms.
  waitUntilIdle();  // the six thumbnails, as a user sees them before choosing
  dialog->strip()->setSelectedIndex(variant);
  dialog->findChild<QPushButton*>(QStringLiteral("sButton1"))->click();
}

const std::vector<MacroCommand>& ScriptRunner::windowCommands() {
  static const std::vector<MacroCommand> list = [] {
    std::vector<MacroCommand> l;
    for (const WindowCommand& c : commandTable()) l.push_back(c.help);
    // quit is added last, and runLine checks quit's word limits through windowCommands().back().
    l.push_back({"quit", "", "закрыть окно, как кнопкой окна (вопрос о сохранении — командой close)", 0, 0, nullptr});
    return l;
  }();
  return list;
}

bool ScriptRunner::windowIdle() const {
  // The window counts as busy while the progress bar is shown, an effects page or a visible
  // enhance dialog still has thumbnails pending, or any strip still has files to decode.
  if (const auto* stata = window_.findChild<StatusPanels*>(); stata && stata->progressBar()->isVisible()) return false;
  for (const EffectsPage* page : window_.findChildren<EffectsPage*>()) {
    if (page->pendingThumbnails() > 0) return false;
  }
  for (const EnhanceDialog* dialog : window_.findChildren<EnhanceDialog*>()) {
    if (dialog->isVisible() && dialog->pendingThumbnails() > 0) return false;
  }
  for (const ThumbnailStrip* strip : window_.findChildren<ThumbnailStrip*>()) {
    if (strip->pendingCount() > 0) return false;
  }
  return true;
}

void ScriptRunner::waitUntilIdle() {
  QElapsedTimer limit;
  limit.start();
  // Results of background work arrive as events; wait for them without spinning.
  QTimer tick;
  // The timer's timeouts wake the WaitForMoreEvents call below, so the limit is checked about
  // every 50 ms even when nothing else arrives.
  tick.start(50);  // wakes the wait now and then, so the time limit is noticed
  // What the command queued runs first (a page fills its strip once the page command has finished).
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  while (!windowIdle()) {
    if (limit.elapsed() > kCommandTimeLimitMs) {
      // With the 120000 ms limit, the message reads "120 с".
      throw MacroError(QStringLiteral("команда не завершилась за %1 с").arg(kCommandTimeLimitMs / 1000));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    // Whatever the last results queued (layout, updates) before the frame is drawn.
    if (windowIdle()) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  // repaint paints at once, so a screenshot taken next shows the finished frame.
  window_.repaint();
}

void ScriptRunner::closeWindow(std::optional<CloseAnswer> answer, const QString& savePath) {
  bool asked = false;
  {
    // The inner scope ends before visibility is checked, so the runner's own hooks are back in
    // place first.
    const AnsweredQuestion answered(window_, answer, resolve(baseDir_, savePath), &asked);
    window_.close();
  }
  // quit_ becomes true only when the window really closed.
  quit_ = !window_.isVisible();
  if (answer) {
    // Written only for `close`, which brings an answer; for example, a cancel prints
    // {"asked":true,"closes":false}.
    const QJsonObject report{{QStringLiteral("asked"), asked}, {QStringLiteral("closes"), quit_}};
    out_ << QJsonDocument(report).toJson(QJsonDocument::Compact).toStdString() << '\n';
  }
}

void ScriptRunner::runLine(const QString& line) {
  const std::vector<MacroToken> tokens = tokenizeMacroLine(line);
  // A line without tokens does nothing, even after the window has closed.
  if (tokens.empty()) return;
  if (quit_) throw MacroError(QStringLiteral("окно уже закрыто"));
  QElapsedTimer clock;
  clock.start();
  // Each line starts with no message and no failure, so only what this command causes counts.
  pendingMessage_.clear();
  pendingFailure_ = false;
  const QString name = tokens.front().text;
  MacroArgs args;
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    // An unquoted token with "=" after its first character becomes an option, e.g. save=out.png
    // gives ("save", "out.png"). A quoted token, or one beginning with "=", stays a word.
    const qsizetype eq = tokens[i].quoted ? -1 : tokens[i].text.indexOf(QLatin1Char('='));
    if (eq > 0) {
      args.options.emplace_back(tokens[i].text.left(eq), tokens[i].text.mid(eq + 1));
    } else {
      args.words.append(tokens[i].text);
    }
  }

  auto checkWords = [&](const MacroCommand& c) {
    const int words = static_cast<int>(args.words.size());
    // Options are not allowed for table commands or for quit.
    if (words < c.minWords || words > c.maxWords || !args.options.empty()) {
      // Both %1 take the name, e.g. "zoom: ожидается zoom PERCENT". trimmed removes the trailing
      // space left by an empty usage.
      throw MacroError(QStringLiteral("%1: ожидается %1 %2").arg(name, QString::fromUtf8(c.usage)).trimmed());
    }
  };
  bool handled = false;
  for (const WindowCommand& c : commandTable()) {
    if (name == QLatin1String(c.help.name)) {
      checkWords(c.help);
      c.run(*this, window_, args, baseDir_);
      handled = true;
    }
  }
  if (!handled && name == QLatin1String("quit")) {
    checkWords(windowCommands().back());
    closeWindow(std::nullopt, {});
    handled = true;
  }
  // The close question's answer a command brings along (answer=yes|no|cancel, save=PATH for "Да").
  auto closeAnswer = [&]() -> std::optional<CloseAnswer> {
    if (!args.hasOption(QStringLiteral("answer"))) return std::nullopt;
    const QString word = args.option(QStringLiteral("answer")).toLower();
    if (word == QLatin1String("yes")) return CloseAnswer::Yes;
    if (word == QLatin1String("no")) return CloseAnswer::No;
    if (word == QLatin1String("cancel")) return CloseAnswer::Cancel;
    throw MacroError(QStringLiteral("%1: ожидается answer=yes, answer=no или answer=cancel").arg(name));
  };
  if (!handled && name == QLatin1String("close")) {
    // The window's own close path, with the close question answered as the command says.
    const std::optional<CloseAnswer> answer = closeAnswer();
    // close needs answer=…, and save=PATH is used only when the answer is yes.
    if (!answer) throw MacroError(QStringLiteral("close: ожидается answer=yes, answer=no или answer=cancel"));
    closeWindow(answer, args.option(QStringLiteral("save")));
    handled = true;
  }
  if (!handled && (name == QLatin1String("open") || name == QLatin1String("open-recent"))) {
    // Through the window: the close question first (answered by answer=…), then the fitting and the
    // notices it shows.
    const bool open = name == QLatin1String("open");
    if (args.words.size() != 1) {
      throw MacroError(QStringLiteral("%1: ожидается %1 %2").arg(name, open ? QStringLiteral("PATH") : QStringLiteral("INDEX")));
    }
    // The answer stays in force until the end of this block, which covers the open that follows.
    const AnsweredQuestion answered(window_, closeAnswer(), resolve(baseDir_, args.option(QStringLiteral("save"))));
    if (open) {
      window_.openPhoto(QFileInfo(resolve(baseDir_, args.words.at(0))).absoluteFilePath());
    } else {
      const int count = static_cast<int>(window_.studio().recentStrip().size());
      if (count == 0) throw MacroError(QStringLiteral("список недавних файлов пуст"));
      // Selects the index in the studio, then opens it as the "Открыть выбранный файл" button
      // does.
      window_.studio().selectRecent(args.intWord(0, 0, count - 1));
      window_.openSelectedRecent();
    }
    handled = true;
  }
  if (!handled && name == QLatin1String("state")) {
    if (!args.words.isEmpty() || !args.options.empty()) throw MacroError(QStringLiteral("state: ожидается без аргументов"));
    // Starts from the studio's JSON; the window's fields are then added, replacing any key of the
    // same name.
    QJsonObject state = QJsonDocument::fromJson(studioStateJson(window_.studio()).toUtf8()).object();
    addWindowState(window_, state);
    out_ << QJsonDocument(state).toJson(QJsonDocument::Compact).toStdString() << '\n';
    handled = true;
  }
  // Every other line goes unchanged to the model's macro interpreter.
  if (!handled) interpreter_.runLine(line);

  // There is nothing to wait for once the window has closed.
  if (!quit_) waitUntilIdle();
  // The failure is checked after the wait, so boxes raised by background work count too. A message
  // that is not a failure goes to the error stream only.
  if (pendingFailure_) throw MacroError(pendingMessage_);
  if (!pendingMessage_.isEmpty()) err_ << pendingMessage_.toStdString() << '\n';
  if (timings_) {
    char ms[32];
    // The time is printed in milliseconds with one decimal, next to the line number, the line
    // itself and the memory use.
    std::snprintf(ms, sizeof ms, "%.1f", static_cast<double>(clock.nsecsElapsed()) / 1e6);
    const auto [resident, peak] = residentMegabytes();
    out_ << "время\t" << line_ << '\t' << ms << " мс\t" << line.trimmed().toStdString() << "\tпамять " << resident
         << " МБ, пик " << peak << " МБ\n";
    out_.flush();
  }
}

std::optional<MacroFailure> ScriptRunner::runScript(const QString& text) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines.at(i);
    // Removing a trailing "\r" lets scripts with CRLF line ends run.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    line_ = static_cast<int>(i + 1);
    try {
      runLine(line);
    } catch (const std::exception& e) {
      // The first failing line ends the run and is reported with its number, counted from 1.
      return MacroFailure{line_, QString::fromUtf8(e.what())};
    }
    // Lines after the window closes are not run; reaching the end without a failure returns
    // nullopt.
    if (quit_) break;
  }
  return std::nullopt;
}

}  // namespace virmeya
