// Skins: one style sheet for the whole application, so switching re-styles every open window at once.
#include "ui/skins.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include "workspace/text_file.h"

namespace virmeya {

namespace {
// The program's own touches that the plain desktop style lacks; a skin's rules come after and win.
constexpr const char* kBaseSheet =
    "QLabel[pageHeader=\"true\"] { color: white; border-radius: 3px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b83b8, stop:1 #36608f); }\n"
    "#SkinColumns QPushButton { text-align: left; border: none; padding: 5px 14px 5px 28px; }\n"
    "#SkinColumns QPushButton:hover { background: palette(midlight); }\n"
    "#SkinColumns QPushButton:checked { background: palette(highlight); color: palette(highlighted-text); }\n";
}  // namespace

SkinManager::SkinManager(QObject* parent) : QObject(parent) { apply(); }

SkinManager::~SkinManager() {
  if (!applied_.isEmpty() && qApp != nullptr) qApp->setStyleSheet(QString());
}

void SkinManager::setSkinDirectory(const QString& dir) {
  dir_ = dir;
  skins_.clear();
  const QDir folder(dir);
  for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    if (QFile::exists(folder.filePath(name + QLatin1Char('/') + QString::fromLatin1(kSkinFileName)))) skins_.append(name);
  }
  apply();
}

void SkinManager::setSkinName(const QString& name) {
  name_ = name;
  apply();
}

void SkinManager::setActive(bool on) {
  active_ = on;
  apply();
}

QString SkinManager::sheetOf(const QString& name) const {
  QFile file(QDir(dir_).filePath(name + QLatin1Char('/') + QString::fromLatin1(kSkinFileName)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString sheet = decodeLegacyText(file.readAll());
  return sheet.replace(QStringLiteral("@SKIN@"), QDir(dir_).absoluteFilePath(name));
}

void SkinManager::apply() {
  QString sheet = QString::fromUtf8(kBaseSheet);
  if (active_) {
    // A name the folder no longer holds (a skin removed since) shows the default look, not none.
    const QString name = skins_.contains(name_) ? name_ : QString::fromUtf8(kDefaultSkinName);
    if (skins_.contains(name)) sheet += sheetOf(name);
  }
  if (sheet != applied_) {
    applied_ = sheet;
    qApp->setStyleSheet(sheet);
  }
  emit changed();
}

}  // namespace virmeya
