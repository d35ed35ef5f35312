// The header bar shared by the side-panel pages.
#include "ui/page_header.h"

namespace virmeya {

QLabel* makePageHeader(const QString& text, QWidget* parent) {
  auto* header = new QLabel(text, parent);
  header->setMinimumHeight(28);
  header->setIndent(8);
  QFont font = header->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.15);
  header->setFont(font);
  // Its colours come from the application's style sheet, which a skin replaces.
  header->setProperty("pageHeader", true);
  return header;
}

}  // namespace virmeya
