// The Edit page's widgets; the state and every pixel live in EditTool.
#include "ui/edit_page.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/adjust_dialogs.h"
#include "ui/control_form.h"
#include "ui/image_view.h"
#include "ui/main_window.h"
#include "ui/page_header.h"

namespace virmeya {

namespace {

// Builds the QString from the view's pointer and explicit length, so a view that is not
// null-terminated still converts exactly its own bytes.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A balance slider's label names both ends, "left|right": the form shows the left one before the
// slider, the page puts the right one after its number.
constexpr QChar kEndsSeparator = QLatin1Char('|');

}  // namespace

// ---- PrevCB

PreviewBox::PreviewBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PrevCB"));
  // The box keeps a fixed 313 × 201 area whatever the layout offers; paintEvent fits each picture
  // into that area.
  setFixedSize(kWidth, kHeight);
}

void PreviewBox::setPicture(const Bitmap& picture) {
  // The QImage constructor only wraps the Bitmap's bytes, with stride() as the bytes per line and
  // three bytes per pixel in B, G, R order; copy() makes picture_ own its pixels so it outlives
  // the Bitmap. An empty Bitmap gives a null image, which paintEvent draws as bare background.
  picture_ = picture.empty() ? QImage()
                             : QImage(picture.data(), picture.width(), picture.height(),
                                      static_cast<qsizetype>(picture.stride()), QImage::Format_BGR888)
                                   .copy();
  update();
}

void PreviewBox::setBackground(const QColor& colour) {
  background_ = colour;
  update();
}

void PreviewBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The background is filled first, so the bars left beside a fitted picture show this colour.
  p.fillRect(rect(), background_);
  if (picture_.isNull()) return;
  // Always scaled to fit, centred.
  const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
  // Example: a 1000 × 500 picture scales to 313 × 156, because KeepAspectRatio divides in integers
  // (313 × 500 / 1000). It is then placed at ((313 − 313) / 2, (201 − 156) / 2) = (0, 22).
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  // The picture is usually drawn smaller than its source, so smooth scaling avoids jagged edges.
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, picture_);
}

// ---- the page

EditPage::EditPage(Studio& studio, QWidget* parent)
    : QWidget(parent), studio_(studio), tool_(EditTool::of(studio)) {
  setObjectName(QStringLiteral("EditPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(6);
  layout->addWidget(makePageHeader(QStringLiteral("Редактирование фото"), this));

  prevCB_ = new PreviewBox(this);
  const Bgr bg = studio_.background();  // the main view's background at start-up
  prevCB_->setBackground(QColor(bg.r, bg.g, bg.b));
  layout->addWidget(prevCB_, 0, Qt::AlignHCenter);

  std::vector<FormRow> rows = ControlForm::rowsOf(editControls());
  // Keeps only the text before the first '|', so "A|B" becomes "A"; a label without a separator
  // stays whole. buildTab adds the right-hand part next to the slider.
  for (FormRow& r : rows) r.label = r.label.section(kEndsSeparator, 0, 0);
  // Every control change goes to tool_.setControl by name. form_ must exist before the tab loop
  // below, because buildTab builds each tab's controls through it.
  form_ = new ControlForm(std::move(rows), [this](const QString& name, int value) { tool_.setControl(name, value); }, {},
                          this);

  // EditPanel: the five tabs as two rows of buttons over the pages (five captions side by side do not
  // fit the side panel), as the Effects page shows its categories.
  editPanel_ = new QWidget(this);
  editPanel_->setObjectName(QStringLiteral("EditPanel"));
  auto* panelLayout = new QVBoxLayout(editPanel_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  QHBoxLayout* tabRows[2] = {new QHBoxLayout, new QHBoxLayout};
  for (QHBoxLayout* row : tabRows) row->setSpacing(1);
  tabButtons_ = new QButtonGroup(editPanel_);
  tabPages_ = new QStackedWidget(editPanel_);
  tabPages_->setFrameShape(QFrame::StyledPanel);
  // Button id t and stack page t are added together, so the id that idClicked reports is also the
  // index that syncFromModel passes to setCurrentIndex.
  for (int t = 0; t < kEditTabCount; ++t) {
    auto* b = new QToolButton(editPanel_);
    b->setText(text(kEditTabCaptions[static_cast<std::size_t>(t)]));
    b->setCheckable(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setObjectName(QStringLiteral("EditTab%1").arg(t));
    tabButtons_->addButton(b, t);
    // Tabs 0–2 go on the first row and the rest on the second; with five tabs that makes 3 + 2.
    tabRows[t < 3 ? 0 : 1]->addWidget(b);
    tabPages_->addWidget(buildTab(static_cast<EditTab>(t)));
  }
  panelLayout->addLayout(tabRows[0]);
  panelLayout->addLayout(tabRows[1]);
  panelLayout->addWidget(tabPages_);
  layout->addWidget(editPanel_);

  auto* buttons = new QHBoxLayout;
  auto* apply = new QPushButton(QStringLiteral("Применить"), this);
  apply->setObjectName(QStringLiteral("sButton3"));
  auto* reset = new QPushButton(QStringLiteral("Сброс"), this);
  reset->setObjectName(QStringLiteral("sButton4"));
  buttons->addWidget(apply);
  buttons->addWidget(reset);
  layout->addLayout(buttons);
  layout->addStretch(1);

  // Both dialogs are created once here and are shown modally only through openResizeDialog and
  // openEnhanceDialog.
  resizeDialog_ = new ResizeDialog(tool_, this);
  enhanceDialog_ = new EnhanceDialog(tool_, this);

  connect(apply, &QPushButton::clicked, this, [this] { tool_.apply(); });
  connect(reset, &QPushButton::clicked, this, [this] { tool_.reset(); });
  connect(tabButtons_, &QButtonGroup::idClicked, this, [this](int index) {
    // The click is ignored while syncing_ is set, so only a click outside a model refresh enters a
    // tab.
    if (!syncing_) tool_.enterTab(static_cast<EditTab>(index));
  });
  // Entering the crop tab gives the proportions the focus.
  connect(&tool_, &EditTool::tabChanged, this, [this](EditTab tab) {
    // The focus moves only while the page is shown, and only if the form has built a widget named
    // "Props".
    if (tab == EditTab::Crop && isVisible()) {
      if (QWidget* props = form_->widget(QStringLiteral("Props"))) props->setFocus();
    }
  });
  connect(&tool_, &EditTool::stateChanged, this, [this] { syncFromModel(); });
  connect(&tool_, &EditTool::previewChanged, this, [this] { prevCB_->setPicture(tool_.preview()); });
  connect(&tool_, &EditTool::selectionChanged, this, [this] { syncSelection(); });
  // The tool's signals cover only later changes, so the preview and the controls are filled once
  // here.
  prevCB_->setPicture(tool_.preview());
  syncFromModel();
  // Deferred to the event loop, so window() is looked up after construction has returned. If it is
  // still not a MainWindow at that point, bindToWindow returns without binding anything.
  QTimer::singleShot(0, this, [this] { bindToWindow(); });
}

EditPage::~EditPage() = default;

QWidget* EditPage::buildTab(EditTab tab) {
  const std::string_view word = kEditTabWords[static_cast<std::size_t>(tab)];
  auto* page = new QWidget(tabPages_);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  auto* controls = new QWidget(page);
  // Builds the form's controls of the group named by this tab's word inside controls.
  form_->build(text(word), controls);
  v->addWidget(controls);
  if (tab == EditTab::Balance) {
    // The right end's caption after each slider's number.
    auto* grid = static_cast<QGridLayout*>(controls->layout());
    for (const Control<EditValues>& c : editControls()) {
      const QString label = text(c.label);
      // Only controls of this tab's group whose label holds a '|' get a right-end caption.
      if (text(c.group) != text(word) || !label.contains(kEndsSeparator)) continue;
      QWidget* slider = form_->widget(text(c.name));
      int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
      // Looks up the slider's grid row, so the caption lands in column 3 of that row; "A|B" puts
      // "B" there.
      grid->getItemPosition(grid->indexOf(slider), &row, &column, &rowSpan, &columnSpan);
      grid->addWidget(new QLabel(label.section(kEndsSeparator, 1, 1), controls), row, 3);
    }
  }
  if (tab == EditTab::Rotate) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 0, 6, 6);
    // angle_ is created only for the Rotate tab; until then it stays null, and syncFromModel
    // checks for that.
    angle_ = new QLineEdit(QStringLiteral("0"), page);
    angle_->setObjectName(QStringLiteral("Angle"));
    angle_->setMaximumWidth(60);
    auto* left = new QPushButton(QStringLiteral(" 90 влево  "), page);
    left->setObjectName(QStringLiteral("sBitBtn1"));
    auto* right = new QPushButton(QStringLiteral("90  вправо"), page);
    right->setObjectName(QStringLiteral("sBitBtn2"));
    row->addWidget(angle_);
    row->addWidget(left);
    row->addWidget(right);
    row->addStretch(1);
    v->addLayout(row);
    // textEdited fires only on user edits, not on setText, so syncFromModel rewriting the angle
    // does not send it back to the tool.
    connect(angle_, &QLineEdit::textEdited, this, [this](const QString& t) { tool_.typeAngle(t); });
    connect(left, &QPushButton::clicked, this, [this] { tool_.turnLeft(); });
    connect(right, &QPushButton::clicked, this, [this] { tool_.turnRight(); });
  }
  v->addStretch(1);
  return page;
}

void EditPage::bindToWindow() {
  auto* w = qobject_cast<MainWindow*>(window());
  if (w == nullptr) return;
  view_ = w->view();
  for (int i = 0; i < kImageCommandCount; ++i) {
    const ImageCommandInfo& info = imageCommandInfo(static_cast<ImageCommand>(i));
    const ImageCommand command = info.command;
    // command is captured by value, so each bound action runs its own command, not the loop's last
    // one.
    w->bindCommand(text(info.menuName), [this, command] { tool_.runCommand(command); });
  }
  w->bindCommand(QStringLiteral("N37"), [this] { openResizeDialog(); });
  w->bindCommand(QStringLiteral("N20"), [this] { openEnhanceDialog(); });
  connect(view_, &ImageView::selectionChanged, this, [this](const QRect& r) {
    if (syncing_) return;
    // An empty rectangle from the view becomes a default PixelRect. The handler returns early
    // while syncing_ is set, so a selection the page itself writes into the view is not sent back
    // to the tool.
    tool_.setSelectionFromView(r.isEmpty() ? PixelRect{} : PixelRect{r.x(), r.y(), r.width(), r.height()});
  });
  syncSelection();
}

void EditPage::syncSelection() {
  // Does nothing until bindToWindow has found the view.
  if (view_ == nullptr) return;
  syncing_ = true;
  const PixelRect r = tool_.selection();
  const double ratio = tool_.selectionRatio();
  // Any ratio that is not positive reaches the view as 0.0; for example, -1 becomes 0.
  view_->setSelectionAspect(ratio > 0 ? ratio : 0.0);
  if (r.empty()) {
    view_->clearSelection();
  } else if (view_->selection() != QRect(r.x, r.y, r.width, r.height)) {
    view_->setSelection(QRect(r.x, r.y, r.width, r.height));
  }
  syncing_ = false;
}

void EditPage::syncFromModel() {
  syncing_ = true;
  form_->show(tool_.values(), editControls());
  // The text is rewritten only when it differs, so a line edit that already shows the tool's text
  // is left untouched.
  if (angle_ != nullptr && angle_->text() != tool_.angleText()) angle_->setText(tool_.angleText());
  if (QAbstractButton* b = tabButtons_->button(static_cast<int>(tool_.tab()))) b->setChecked(true);
  tabPages_->setCurrentIndex(static_cast<int>(tool_.tab()));
  // syncing_ is cleared before syncSelection, which sets and clears the flag itself.
  syncing_ = false;
  syncSelection();
}

void EditPage::openResizeDialog() {
  // openResize runs before the modal exec(), so the dialog opens on the state the tool has just
  // prepared.
  tool_.openResize();
  resizeDialog_->exec();
}

// exec() blocks until the dialog is closed.
void EditPage::openEnhanceDialog() { enhanceDialog_->exec(); }

}  // namespace virmeya
