// The "О программе" dialog.
#include "ui/about_dialog.h"

#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace virmeya {

namespace {
// The first three lines end with a space, as the text was broken for the dialog's width.
constexpr const char* kAboutLines[] = {
    "Вирмея - это новая программа, которая с лёгкостью преобразит ",
    "фотографии при помощи сотен уникальных фильтров. Профессиональные ",
    "эффекты для фото теперь доступны каждому! Выберите желаемую функцию ",
    "и через пару секунд наслаждайтесь отличным результатом.",
};
// The banner's strip: the picture in the middle, its outer columns drawn on to the dialog's edges
// when the text makes the dialog wider than the picture.
class BannerStrip : public QWidget {
 public:
  // Fixes the strip to the banner's height. The stretches on both sides keep the label centred, so
  // any width beyond the picture's is split evenly into the two side gaps that paintEvent fills.
  BannerStrip(QLabel* banner, QWidget* parent) : QWidget(parent), banner_(banner) {
    setFixedHeight(kAboutBannerHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(banner);
    row->addStretch(1);
  }

 protected:
  // The gaps are filled by stretching one-pixel-wide columns of the picture: its first column
  // fills the left gap and its last column fills the right one, each at the strip's full height.
  // For example, if the dialog is 560 wide and the banner 480, then left is 40 and right is 520,
  // giving two 40-pixel bands. If the label has no pixmap, nothing is drawn and the gaps stay
  // plain.
  void paintEvent(QPaintEvent*) override {
    const QPixmap picture = banner_->pixmap();
    if (picture.isNull()) return;
    QPainter painter(this);
    // geometry().right() is the label's last column, so adding 1 gives the first column to its
    // right.
    const int left = banner_->x(), right = banner_->geometry().right() + 1;
    painter.drawPixmap(QRect(0, 0, left, height()), picture, QRect(0, 0, 1, picture.height()));
    painter.drawPixmap(QRect(right, 0, width() - right, height()), picture,
                       QRect(picture.width() - 1, 0, 1, picture.height()));
  }

 private:
  // The banner label is created by the dialog, and the strip's row layout reparents it to the
  // strip.
  QLabel* banner_;
};

}  // namespace

AboutDialog::AboutDialog(const QString& contentRoot, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TAbout"));
  setWindowTitle(QStringLiteral("О программе"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  // There are no side or top margins, so the banner strip touches the dialog's edges; only the
  // bottom keeps 10 pixels below the OK row.
  layout->setContentsMargins(0, 0, 0, 10);
  layout->setSpacing(0);

  auto* banner = new QLabel(this);
  banner->setObjectName(QStringLiteral("Banner"));
  banner->setFixedSize(kAboutBannerWidth, kAboutBannerHeight);
  // If the file is missing or unreadable, the pixmap is null and the label is left empty.
  const QPixmap picture(QDir(contentRoot).filePath(QString::fromLatin1(kAboutBannerFile)));
  if (!picture.isNull()) banner->setPixmap(picture);
  layout->addWidget(new BannerStrip(banner, this));
  layout->addSpacing(10);

  // Numbering starts at 1, so the labels are named AboutLine1 to AboutLine4.
  int index = 1;
  for (const char* line : kAboutLines) {
    auto* label = new QLabel(QString::fromUtf8(line), this);
    label->setObjectName(QStringLiteral("AboutLine%1").arg(index++));
    label->setContentsMargins(14, 0, 10, 0);
    layout->addWidget(label);
  }
  layout->addSpacing(10);
  auto* line = new QFrame(this);
  line->setObjectName(QStringLiteral("Bevel"));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  layout->addSpacing(8);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setDefault(true);
  ok->setMinimumWidth(90);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(ok);
  row->addSpacing(10);
  layout->addLayout(row);
  // The dialog is fixed at its size hint. Its width is the larger of the banner's 480 and the
  // widest text line plus the label margins of 14 and 10.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AboutDialog::present(bool modal) {
  // adjustSize runs first so that rect() already has the final size when the dialog is centred.
  // Without a primary screen, the window system places it.
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  // exec blocks until OK accepts or the window is closed. show and raise return at once and bring
  // the window to the front.
  if (modal) {
    exec();
  } else {
    show();
    raise();
  }
}

}  // namespace virmeya
