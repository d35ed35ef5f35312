// The Open page: what a user sees before any photo is open, and the way back to the other pages.
#include "ui/open_page.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/page_header.h"
#include "ui/thumbnail_strip.h"

namespace virmeya {

namespace {

// Builds one LinkLabel for the page's links. Its anchor points at "#", so nothing is navigated and
// only the linkActivated signal matters; the constructor connects that signal to its own. The
// object name lets style sheets and scripts find each link.
QLabel* makeLink(const QString& text, const char* name, QWidget* parent) {
  auto* link = new LinkLabel(text, parent);
  link->setObjectName(name);
  link->setTextFormat(Qt::RichText);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  link->setCursor(Qt::PointingHandCursor);
  link->setIndent(12);
  return link;
}

// One cell of the mode grid: the object name, the caption, the page that its click emits, and the
// fixed width it starts with.
struct ModeButton {
  const char* name;
  const char* text;
  Page page;
  int width;
};
// The order sets the grid place: entry i goes to row 1 + i / 2, column i % 2, under the header in
// row 0. So "Редактировать" (145) and "Эффекты" (121) share row 1, and "Монтаж фото" (121) and
// "Оформление" (145) share row 2, each row pairing a wide button with a narrow one.
constexpr ModeButton kModeButtons[] = {
    {"EditMain", "Редактировать", Page::Edit, OpenPage::kModeButtonWidth},
    {"EfaMain", "Эффекты", Page::Effects, OpenPage::kNarrowModeButtonWidth},
    {"MontaMain", "Монтаж фото", Page::Montage, OpenPage::kNarrowModeButtonWidth},
    {"DecorMain", "Оформление", Page::Decor, OpenPage::kModeButtonWidth},
};

}  // namespace

// Calls setLinkColor with the default colour so the label has its anchor text from the start.
// caption_ keeps the plain text, so a later colour change can rebuild the HTML from it.
LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(parent), caption_(text) { setLinkColor(linkColor_); }

// The caption is HTML-escaped, so characters such as < or & show as text. colour.name() gives
// #rrggbb: the default 0x1f, 0x4f, 0x8f becomes "#1f4f8f".
void LinkLabel::setLinkColor(const QColor& colour) {
  linkColor_ = colour;
  setText(QStringLiteral("<a href=\"#\" style=\"color:%1;\">%2</a>").arg(colour.name(), caption_.toHtmlEscaped()));
}

OpenPage::OpenPage(QWidget* parent) : QWidget(parent) {
  setObjectName("OpenPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);
  layout->addWidget(makePageHeader("Открыть фотографию  ", this));

  auto* openNew = makeLink("Открыть новый файл", "OpenNewLink", this);
  auto* help = makeLink("Справочная система", "HelpLink", this);
  auto* site = makeLink("Посетить сайт программы", "SiteLink", this);
  connect(openNew, &QLabel::linkActivated, this, &OpenPage::openNewFileRequested);
  connect(help, &QLabel::linkActivated, this, &OpenPage::helpRequested);
  connect(site, &QLabel::linkActivated, this, &OpenPage::siteRequested);
  layout->addWidget(openNew);
  layout->addWidget(help);
  layout->addWidget(site);
  layout->addSpacing(8);

  auto* recentLabel = new QLabel("Недавние файлы:", this);
  recentLabel->setObjectName("RecentLabel");
  layout->addWidget(recentLabel);
  recentPhoto_ = new ThumbnailStrip(this);
  recentPhoto_->setObjectName("RecentPhoto");
  recentPhoto_->setCellSize(QSize(90, 80));
  recentPhoto_->setSpacing(10, 10);
  // Room for two rows of 80-pixel cells with 10 pixels between them, plus 12: 2 × (80 + 10) + 12 =
  // 192.
  recentPhoto_->setMinimumHeight(2 * (80 + 10) + 12);
  layout->addWidget(recentPhoto_, 1);
  connect(recentPhoto_, &ThumbnailStrip::selectionChanged, this, [this](int index) {
    // Negative indexes are not passed on, so recentSelected only ever carries a non-negative
    // position.
    if (index >= 0) emit recentSelected(index);
  });
  // A double click opens the thumbnail it selected.
  connect(recentPhoto_, &ThumbnailStrip::activated, this, &OpenPage::openSelectedRequested);

  openSelected_ = new QPushButton("Открыть выбранный файл", this);
  openSelected_->setObjectName("sButton5");
  // Stays disabled until setRecentFiles finds at least one entry in the strip.
  openSelected_->setEnabled(false);
  connect(openSelected_, &QPushButton::clicked, this, &OpenPage::openSelectedRequested);
  layout->addWidget(openSelected_);
  layout->addSpacing(8);

  mainModa_ = new QFrame(this);
  mainModa_->setObjectName("MainModa");
  auto* modes = new QGridLayout(mainModa_);
  modes->setContentsMargins(0, 0, 0, 0);
  modes->setSpacing(6);
  modes->addWidget(makePageHeader("Режимы обработки", mainModa_), 0, 0, 1, 2);
  for (int i = 0; i < 4; ++i) {
    const ModeButton& m = kModeButtons[i];
    auto* button = new QPushButton(m.text, mainModa_);
    button->setObjectName(m.name);
    button->setFixedWidth(m.width);
    button->setMinimumHeight(30);
    const Page page = m.page;
    // page is captured by value, so each button emits its own table entry's page.
    connect(button, &QPushButton::clicked, this, [this, page] { emit modeRequested(page); });
    modes->addWidget(button, 1 + i / 2, i % 2);
  }
  // The mode panel starts hidden, and nothing in this constructor shows it.
  mainModa_->hide();
  layout->addWidget(mainModa_);
}

// setFixedWidth sets both the minimum and the maximum width, so maximumWidth reads a button's
// current fixed width. With the defaults, both rows end up 145 + 145. Calling it again changes
// nothing. It finds the buttons by the object names of kModeButtons.
void OpenPage::widenModeButtons() {
  auto button = [this](const char* name) { return mainModa_->findChild<QPushButton*>(QString::fromLatin1(name)); };
  button("EfaMain")->setFixedWidth(button("DecorMain")->maximumWidth());
  button("MontaMain")->setFixedWidth(button("EditMain")->maximumWidth());
  button("EfaMain")->update();
  button("MontaMain")->update();
}

void OpenPage::setRecentFiles(const QStringList& files, int selected) {
  // The strip is refilled only when the list differs or its count no longer matches. Otherwise the
  // thumbnails already decoded are kept.
  if (files != shownFiles_ || recentPhoto_->count() != files.size()) {
    // Blocks the strip's signals so that filling it here does not come back as recentSelected.
    QSignalBlocker block(recentPhoto_);
    recentPhoto_->clear();
    for (const QString& file : files) recentPhoto_->addFile(file);
    shownFiles_ = files;
  }
  {
    // The selection is applied on every call, even when the files are unchanged. It is blocked for
    // the same reason as the refill.
    QSignalBlocker block(recentPhoto_);
    recentPhoto_->setSelectedIndex(selected);
  }
  openSelected_->setEnabled(recentPhoto_->count() > 0);
}

}  // namespace virmeya
