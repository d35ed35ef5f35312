// TAbout, "О программе": the banner, four lines about the program, a separator and "OK".
#pragma once

#include <QDialog>

namespace virmeya {

inline constexpr int kAboutBannerWidth = 480;
inline constexpr int kAboutBannerHeight = 94;
// The banner in the content root.
inline constexpr const char* kAboutBannerFile = "Data/About.png";

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  // `contentRoot`: where the banner is found; without it the banner's place stays plain.
  explicit AboutDialog(const QString& contentRoot, QWidget* parent = nullptr);
  // Shown centred on the desktop; modal runs its own loop.
  void present(bool modal);
};

}  // namespace virmeya
