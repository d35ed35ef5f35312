// SkinManager: paints every window of the program from a skin of the content root's "Skins" folder.
// A skin is a sub-folder holding "Options.dat", a Qt style sheet in UTF-8; "@SKIN@" in it stands for
// the skin's folder, so that a sheet can name its own pictures. Inactive, the program has the plain
// desktop style.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace virmeya {

inline constexpr const char* kSkinFileName = "Options.dat";
// The look of an active manager whose skin name is empty (a first start, a file without "Skin") or
// names no skin of the folder.
inline constexpr const char* kDefaultSkinName = "Светлый";

class SkinManager : public QObject {
  Q_OBJECT

 public:
  explicit SkinManager(QObject* parent = nullptr);
  ~SkinManager() override;  // the application returns to the plain style

  void setSkinDirectory(const QString& dir);
  QString skinDirectory() const { return dir_; }
  // The skins found in the folder, in the folder's name order: sub-folders with Options.dat.
  QStringList skins() const { return skins_; }

  QString skinName() const { return name_; }
  void setSkinName(const QString& name);
  bool active() const { return active_; }
  void setActive(bool on);
  // The style sheet in force (empty: the plain desktop style).
  QString styleSheet() const { return applied_; }

 signals:
  void changed();

 private:
  void apply();
  QString sheetOf(const QString& name) const;

  QString dir_;
  QStringList skins_;
  QString name_;
  bool active_ = true;
  QString applied_;
};

}  // namespace virmeya
