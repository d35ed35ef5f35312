// The save dialogs, "Настройка качества JPEG", and the window's saving commands.
#include "ui/save_dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/jpeg_optimize_dialog.h"
#include "ui/main_window.h"
#include "ui/printing.h"
#include "workspace/studio.h"

namespace virmeya {

namespace {

// The captions are kept as UTF-8 byte strings, and each use converts them with QString::fromUtf8
// so the Cyrillic text stays intact.
constexpr const char* kSaveCaption = "Сохранить фото";
constexpr const char* kJpegSaveCaption = "Сохранить JPEG";
constexpr const char* kJpegFilter = "Изображение JPEG (*.jpg)";
constexpr const char* kWindowTitle = "Вирмея";

// Menu items of "Быстрый экспорт", in kQuickExportItems order.
constexpr std::array<const char*, kQuickExportItems.size()> kQuickExportCommands{"BMP1", "JPEG2", "PNG1", "GIF1",
                                                                                 "IFF1"};

// Message boxes speak Russian whatever translations the platform has.
void nameButtons(QMessageBox& box) {
  // Pairs each standard button with its Russian caption. box.button returns null for a button the
  // box lacks, so the Yes/No overwrite box just skips "Отмена".
  const std::pair<QMessageBox::StandardButton, const char*> names[] = {
      {QMessageBox::Yes, "Да"}, {QMessageBox::No, "Нет"}, {QMessageBox::Cancel, "Отмена"}};
  for (const auto& [button, text] : names) {
    if (QAbstractButton* b = box.button(button)) b->setText(QString::fromUtf8(text));
  }
}

}  // namespace

// Shows the path with the platform's separators. No is the default button, so Enter keeps the
// existing file. Any result other than Yes counts as a refusal.
bool askOverwrite(QWidget* parent, const QString& fileName) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(kWindowTitle),
                  QStringLiteral("Файл «%1» уже существует. Заменить его?").arg(QDir::toNativeSeparators(fileName)),
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setObjectName(QStringLiteral("OverwriteQuestion"));
  nameButtons(box);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

// ---- the save dialogs

PictureSaveDialog::PictureSaveDialog(QWidget* parent, const QString& caption, const QStringList& filters,
                                     const QString& selectedFilter, FinalName finalName)
    : QFileDialog(parent, caption), finalName_(std::move(finalName)) {
  // Our own dialog, so that the name written (with its supplied extension) is the one checked for
  // overwriting; the platform's dialog would check the name as typed.
  setOption(QFileDialog::DontUseNativeDialog);
  // Turns off QFileDialog's own overwrite question, so accept() asks once, and about finalName
  // rather than the name as typed.
  setOption(QFileDialog::DontConfirmOverwrite);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setNameFilters(filters);
  selectNameFilter(selectedFilter);
  setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
  setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
  setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла:"));
  setLabelText(QFileDialog::Accept, QStringLiteral("Сохранить"));
  setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
  // The default hook shows a box parented to this dialog; setOverwriteQuestion replaces it.
  askOverwrite_ = [this](const QString& name) { return askOverwrite(this, name); };
}

// Empty when nothing is typed. Without a finalName_ callback, the selected path comes back
// unchanged. Otherwise the callback also gets the selected filter, so it can pick the extension.
QString PictureSaveDialog::finalName() const {
  const QStringList files = selectedFiles();
  if (files.isEmpty() || files.first().isEmpty()) return {};
  return finalName_ ? finalName_(files.first(), selectedNameFilter()) : files.first();
}

void PictureSaveDialog::accept() {
  // A folder typed as the name is opened by the dialog, not written: nothing to ask then.
  const QStringList files = selectedFiles();
  if (!files.isEmpty() && !files.first().isEmpty() && !QFileInfo(files.first()).isDir()) {
    const QString name = finalName();
    // If the question is refused, the base accept is never reached, and the dialog stays open for
    // another name.
    if (QFileInfo::exists(name) && !askOverwrite_(name)) return;
  }
  QFileDialog::accept();
}

PictureSaveDialog* PictureSaveDialog::makePictureDialog(QWidget* parent, int typeIndex, const QString& photoFile) {
  // saveTypeForFilter gives 0 for a filter it does not know, and that case falls back to
  // kStartSaveType.
  auto typeOf = [](const QString& filter) {
    const int type = saveTypeForFilter(filter);
    return type ? type : kStartSaveType;
  };
  auto* dialog = new PictureSaveDialog(parent, QString::fromUtf8(kSaveCaption), saveTypeFilters(),
                                       saveTypeFilter(typeIndex), [typeOf](const QString& typed, const QString& filter) {
                                         return nameWithTypeExtension(typed, typeOf(filter));
                                       });
  dialog->setObjectName(QStringLiteral("Sava"));
  // For photos to be shared: the metadata kept from the opened file goes without the place it was taken.
  auto* dropGps = new QCheckBox(QStringLiteral("Удалить сведения о месте съёмки"), dialog);
  dropGps->setObjectName(QStringLiteral("DropGps"));
  // The checkbox is placed only when the dialog's layout is a QGridLayout. It goes into a new last
  // row, and a column span of -1 reaches the last column.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
    grid->addWidget(dropGps, grid->rowCount(), 0, 1, -1);
  }
  // Without a photo file, the dialog keeps its default folder and name, and the extension does not
  // follow the type.
  if (!photoFile.isEmpty()) {
    const QFileInfo photo(photoFile);
    dialog->setDirectory(photo.absolutePath());
    dialog->selectFile(nameWithTypeExtension(photo.completeBaseName(), typeOf(dialog->selectedNameFilter())));
    // Choosing another type changes the suggested extension with it.
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, typeOf](const QString& filter) {
      const QStringList files = dialog->selectedFiles();
      if (files.isEmpty() || files.first().isEmpty() || QFileInfo(files.first()).isDir()) return;
      const QFileInfo typed(files.first());
      dialog->selectFile(nameWithTypeExtension(typed.completeBaseName(), typeOf(filter)));
    });
  }
  return dialog;
}

PictureSaveDialog* PictureSaveDialog::makeJpegDialog(QWidget* parent) {
  // The single filter makes the filter argument of the callback irrelevant, so it is ignored;
  // nameWithJpegSuffix alone decides the name.
  auto* dialog = new PictureSaveDialog(parent, QString::fromUtf8(kJpegSaveCaption),
                                       QStringList{QString::fromUtf8(kJpegFilter)}, QString::fromUtf8(kJpegFilter),
                                       [](const QString& typed, const QString&) { return nameWithJpegSuffix(typed); });
  dialog->setObjectName(QStringLiteral("SaveJPEG"));
  return dialog;
}

SaveDialogOutcome runPictureSaveDialog(QWidget* parent, int typeIndex, const QString& photoFile) {
  std::unique_ptr<PictureSaveDialog> dialog(PictureSaveDialog::makePictureDialog(parent, typeIndex, photoFile));
  SaveDialogOutcome outcome;
  // The outcome starts with the type passed in and an empty name, so a cancelled dialog returns
  // that type and no file.
  outcome.typeIndex = typeIndex;
  if (dialog->exec() != QDialog::Accepted) return outcome;
  const int type = saveTypeForFilter(dialog->selectedNameFilter());
  // The chosen filter's type replaces the starting one only when the filter is recognised.
  if (type != 0) outcome.typeIndex = type;
  outcome.fileName = dialog->finalName();
  // Found by object name. If it is missing, dropGps keeps the value that SaveDialogOutcome starts
  // with.
  if (auto* dropGps = dialog->findChild<QCheckBox*>(QStringLiteral("DropGps"))) outcome.dropGps = dropGps->isChecked();
  return outcome;
}

QString runJpegSaveDialog(QWidget* parent) {
  std::unique_ptr<PictureSaveDialog> dialog(PictureSaveDialog::makeJpegDialog(parent));
  if (dialog->exec() != QDialog::Accepted) return {};
  const QStringList files = dialog->selectedFiles();
  // Returns the path the dialog selected, not finalName. The overwrite check in accept still used
  // finalName.
  return files.isEmpty() ? QString() : files.first();
}

// ---- "Настройка качества JPEG"

JpegQualityDialog::JpegQualityDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TJpegSimple"));
  setWindowTitle(QStringLiteral("Настройка качества JPEG"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Качество изображения"), this);
  jComp_ = new QSpinBox(this);
  jComp_->setObjectName(QStringLiteral("JComp"));
  jComp_->setRange(kJCompMin, kJCompMax);
  jComp_->setValue(kJCompStart);
  label->setBuddy(jComp_);
  row->addWidget(label);
  row->addWidget(jComp_);
  layout->addLayout(row);
  auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
  save->setObjectName(QStringLiteral("SaveButton"));
  save->setDefault(true);
  connect(save, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(save, 0, Qt::AlignCenter);
  // Fixed to its size hint, so the dialog cannot be resized.
  setFixedSize(sizeHint());
}

int JpegQualityDialog::ask(int current) {
  jComp_->setValue(current);
  // The exec result is ignored: closing with Escape or the title-bar button still returns the
  // value.
  exec();
  // The returned value stays within kJCompMin to kJCompMax, the range set on the spin box.
  jComp_->interpretText();  // a value typed but not yet confirmed counts too
  return jComp_->value();
}

// ---- the window's commands

SavingActions::SavingActions(MainWindow& window, Studio& studio)
    : QObject(&window), window_(window), studio_(studio), saving_(Saving::of(studio)) {
  setObjectName(QStringLiteral("SavingActions"));
  // Created once, as every dialog of the window; they keep their control values while the program runs.
  quality_ = new JpegQualityDialog(&window);
  optimize_ = new JpegOptimizeDialog(saving_, &window);

  // Passes the studio's opened file name, so the dialog opens in the photo's folder with its name.
  saveDialog = [this](int type) { return runPictureSaveDialog(&window_, type, studio_.openedFileName()); };
  qualityDialog = [this](int current) { return quality_->ask(current); };
  closeQuestion = [this] {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kWindowTitle), QString::fromUtf8(kCloseQuestion),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &window_);
    box.setObjectName(QStringLiteral("CloseQuestion"));
    nameButtons(box);
    // Escape or closing the box lands in the default case and counts as Cancel.
    switch (box.exec()) {
      case QMessageBox::Yes: return CloseAnswer::Yes;
      case QMessageBox::No: return CloseAnswer::No;
      default: return CloseAnswer::Cancel;
    }
  };
  errorMessage = [this](const QString& text) {
    QMessageBox::warning(&window_, QString::fromUtf8(kWindowTitle), text);
  };
  optimizeDialog = [this] { optimize_->exec(); };
  // std::as_const selects the const image() overload of the studio.
  printDialog = [this] { showPrintPreview(&window_, std::as_const(studio_).image().current().bitmap); };
}

SaveOutcome SavingActions::saveCommand() {
  // The save dialog opens at the model's current save type; Saving gets its outcome and the
  // quality hook and does the writing.
  const SaveOutcome outcome = saving_.save(saveDialog(saving_.saveType()), qualityDialog);
  // Only Failed shows a message; a cancel or a success shows nothing here.
  if (outcome.status == SaveOutcome::Status::Failed) errorMessage(outcome.message);
  // The window is refreshed after every outcome, including a cancel, so captions and enabled
  // states follow the model.
  window_.refresh();
  return outcome;
}

SaveOutcome SavingActions::quickExport(int item) {
  // Preselects the item's type first, so the same save path opens with that type.
  saving_.preselectQuickExport(item);
  return saveCommand();
}

void SavingActions::copyToClipboard() {
  QGuiApplication::clipboard()->setMimeData(clipboardData(std::as_const(studio_).image().current().bitmap));
}

bool SavingActions::closeQuery() {
  // Saving decides whether to ask at all. Its "Да" runs saveCommand, so the save and quality
  // dialogs can appear during a close.
  return saving_.closeQuery(closeQuestion, [this] { return saveCommand(); });
}

bool SavingActions::eventFilter(QObject* watched, QEvent* event) {
  // The close question runs before the window's own close handling (which writes the settings).
  if (watched == &window_ && event->type() == QEvent::Close && !closeQuery()) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

SavingActions* installSavingActions(MainWindow& window) {
  // Only direct children are searched. A second call returns the first object and binds nothing
  // twice.
  if (auto* existing = window.findChild<SavingActions*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  auto* actions = new SavingActions(window, window.studio());
  window.bindCommand(QStringLiteral("N10"), [actions] { actions->saveCommand(); });
  // Binds the five quick-export names to items 0 to 4, in the order of kQuickExportCommands.
  for (std::size_t i = 0; i < kQuickExportCommands.size(); ++i) {
    window.bindCommand(QString::fromLatin1(kQuickExportCommands[i]),
                       [actions, i] { actions->quickExport(static_cast<int>(i)); });
  }
  window.bindCommand(QStringLiteral("JPEG1"), [actions] { actions->optimizeDialog(); });
  window.bindCommand(QStringLiteral("N14"), [actions] { actions->printDialog(); });
  window.bindCommand(QStringLiteral("N21"), [actions] { actions->copyToClipboard(); });
  window.installEventFilter(actions);
  return actions;
}

}  // namespace virmeya
