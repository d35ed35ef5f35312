// Conf.ini: the window settings that outlive the program — an initialisation file of one section,
// "Base", read once while the main window is created and written once while it closes. Lines the
// program does not own (other keys, other sections, comments) are kept as they were.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

#include "imaging/bitmap.h"

namespace virmeya {

inline constexpr const char* kSettingsFileName = "Conf.ini";
inline constexpr const char* kSettingsSection = "Base";

// An initialisation file as lines: `key=value` under `[section]` headers. Section and key names match
// without regard to case and to spaces around them; values are compared as written.
class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(QStringList lines) : lines_(std::move(lines)) {}

  // UTF-8, or Windows-1251 for a file an older version wrote. A missing file is an empty one.
  static IniFile read(const QString& path, bool* exists = nullptr);
  // UTF-8 with CRLF line ends, atomically: on failure the old file stays and *error says why.
  bool write(const QString& path, QString* error = nullptr) const;

  std::optional<QString> value(const QString& section, const QString& key) const;
  QString text(const QString& section, const QString& key, const QString& fallback = {}) const;
  // The value as a whole number, `fallback` when missing or not a number.
  int integer(const QString& section, const QString& key, int fallback) const;
  // A key already in the section keeps its line; a new one follows the section's last entry; a
  // missing section is added at the end.
  void setValue(const QString& section, const QString& key, const QString& value);

  const QStringList& lines() const { return lines_; }

 private:
  // Index of the section's header line, or -1.
  qsizetype sectionLine(const QString& section) const;
  // Index of the key's line within the section, or -1.
  qsizetype keyLine(qsizetype header, const QString& key) const;

  QStringList lines_;
};

// How the window is shown when it closes.
enum class WindowShow { Normal, Maximized, Minimized };

// Which item of "Поддержка скинов" the file checks at start-up.
enum class SkinSwitch { Neither, On, Off };

// Conf.ini as the window applies it at creation, read in the program's order (a missing key reads as
// its default: normal window at its design size and place, view panel at the bottom, side panel at
// the right, "Сохранять пропорции фотографии" checked, skins active with no name, the first effect
// category).
struct StartSettings {
  bool maximized = false;                      // "Window" is "Max"
  bool viewPanelTop = false;                   // "ViewPana" other than 1
  // With "Window" "Custom", each bound that reads as a whole number; the others keep the design value.
  std::optional<int> left, top, width, height;
  bool panelLeft = false;                      // "Panel" is exactly "Left"
  bool saveProportions = true;                 // "SaveProp" other than "No"
  SkinSwitch skinSwitch = SkinSwitch::Neither;  // "Skinable" "Yes" / "No" / anything else
  bool skinsActive = true;                     // the skin manager starts active; "No" turns it off
  bool widenModeButtons = true;                // "Skinable" other than "No"
  int effectTab = 0;                           // "MyTab", 0 to 6 (another number reads as 0)
  QString skin;                                // "Skin"
};

StartSettings readStartSettings(const IniFile& file);

// What the window writes when it closes.
struct CloseSettings {
  WindowShow show = WindowShow::Normal;
  QRect bounds;  // the window's place and size, written only in the normal state
  Bgr background{128, 128, 128};
  QString skin;
  bool viewPanelTop = false;
  bool panelLeft = false;
  bool saveProportions = true;
  bool skinsActive = true;
  int effectTab = 0;
};

// Writes the keys in the program's order: "Window" (with "Custom" the four bounds; nothing while
// minimised), "Color", "Skin", "ViewPana", "Panel", "SaveProp", "Skinable", "MyTab".
void writeCloseSettings(IniFile& file, const CloseSettings& settings);

// A colour in the notation of the old form library: the name of a named colour ("clGray"), otherwise
// "$00" followed by blue, green and red as hexadecimal digits.
QString colourText(Bgr colour);

}  // namespace virmeya
