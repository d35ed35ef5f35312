// Conf.ini: reading and writing the window settings, keeping every line the program does not own.
#include "workspace/settings_file.h"

#include <QFile>

#include <array>

#include "workspace/text_file.h"

namespace virmeya {
namespace {

// Takes the name between the brackets of a section header, trimmed on both sides, so "  [ Base ] "
// gives "Base". A line that is not a header gives an empty name.
QString header(const QString& line) {
  const QString t = line.trimmed();
  if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']'))) return {};
  return t.mid(1, t.size() - 2).trimmed();
}

// The same bracket test as header() without taking out the name. sectionLine() and keyLine() use
// it to find where a section starts and where it ends.
bool isHeader(const QString& line) {
  const QString t = line.trimmed();
  return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The key of an entry line, empty for comments and lines without '='.
QString keyOf(const QString& line) {
  const QString t = line.trimmed();
  if (t.startsWith(QLatin1Char(';'))) return {};
  // The test eq > 0 means a line that starts with '=' has no key, so it is never matched and
  // setValue() never overwrites it.
  const qsizetype eq = t.indexOf(QLatin1Char('='));
  return eq > 0 ? t.left(eq).trimmed() : QString();
}

QString valueOf(const QString& line) {
  // Takes everything after the first '=' and trims it, so "Width = 800 " gives "800". It is only
  // called on lines that keyLine() matched, and those always contain '='.
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return line.mid(eq + 1).trimmed();
}

QString section() { return QString::fromLatin1(kSettingsSection); }

// Each value is packed with blue in the high byte and red in the low byte. colourText() looks a
// colour up by exact value, and the first entry that matches wins.
struct NamedColour {
  const char* name;
  std::uint32_t value;  // $00BBGGRR
};
// The named colours of the old form library's colour notation.
constexpr std::array<NamedColour, 20> kNamedColours{{
    {"clBlack", 0x000000},     {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},      {"clPurple", 0x800080}, {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},    {"clRed", 0x0000FF},    {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

}  // namespace

// ---- the file

IniFile IniFile::read(const QString& path, bool* exists) {
  QFile file(path);
  const bool there = file.exists();
  // *exists reports only whether the file is there. An existing file that cannot be opened still
  // yields an empty IniFile while *exists is true.
  if (exists) *exists = there;
  if (!there || !file.open(QIODevice::ReadOnly)) return {};
  QString text = decodeLegacyText(file.readAll());
  // Splitting on '\n' and then dropping a trailing '\r' accepts both CRLF and LF line ends.
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  }
  // The last line end does not open one more, empty line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return IniFile(std::move(lines));
}

bool IniFile::write(const QString& path, QString* error) const { return writeTextLines(path, lines_, error); }

qsizetype IniFile::sectionLine(const QString& name) const {
  // The first header that matches wins, so a later section of the same name is never read or
  // written.
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    if (isHeader(lines_.at(i)) && sameName(header(lines_.at(i)), name)) return i;
  }
  return -1;
}

qsizetype IniFile::keyLine(qsizetype headerLine, const QString& key) const {
  // The scan stops at the next header, so a key found in another section never matches.
  for (qsizetype i = headerLine + 1; i < lines_.size() && !isHeader(lines_.at(i)); ++i) {
    if (sameName(keyOf(lines_.at(i)), key)) return i;
  }
  return -1;
}

std::optional<QString> IniFile::value(const QString& sectionName, const QString& key) const {
  const qsizetype h = sectionLine(sectionName);
  if (h < 0) return std::nullopt;
  const qsizetype k = keyLine(h, key);
  if (k < 0) return std::nullopt;
  return valueOf(lines_.at(k));
}

QString IniFile::text(const QString& sectionName, const QString& key, const QString& fallback) const {
  return value(sectionName, key).value_or(fallback);
}

int IniFile::integer(const QString& sectionName, const QString& key, int fallback) const {
  const std::optional<QString> v = value(sectionName, key);
  if (!v) return fallback;
  bool ok = false;
  // A value that is not wholly a number, such as "12px" or an empty one, fails toInt and gives the
  // fallback.
  const int n = v->toInt(&ok);
  return ok ? n : fallback;
}

void IniFile::setValue(const QString& sectionName, const QString& key, const QString& value) {
  const QString line = key + QLatin1Char('=') + value;
  qsizetype h = sectionLine(sectionName);
  // A missing section is appended with its entry at the very end, with no blank line before it.
  if (h < 0) {
    lines_.append(QLatin1Char('[') + sectionName + QLatin1Char(']'));
    lines_.append(line);
    return;
  }
  if (const qsizetype k = keyLine(h, key); k >= 0) {
    lines_[k] = line;
    return;
  }
  // After the section's last non-empty line, so that a blank line before the next section stays.
  qsizetype last = h;
  for (qsizetype i = h + 1; i < lines_.size() && !isHeader(lines_.at(i)); ++i) {
    if (!lines_.at(i).trimmed().isEmpty()) last = i;
  }
  lines_.insert(last + 1, line);
}

// ---- the settings

StartSettings readStartSettings(const IniFile& file) {
  const QString base = section();
  StartSettings s;
  const QString window = file.text(base, QStringLiteral("Window"));
  s.maximized = window == QLatin1String("Max");
  // A missing or unreadable "ViewPana" falls back to 1, which gives false. Any other number, such
  // as the 0 that writeCloseSettings() writes, puts the panel on top.
  s.viewPanelTop = file.integer(base, QStringLiteral("ViewPana"), 1) != 1;
  if (window == QLatin1String("Custom")) {
    // A bound that cannot be read keeps the design value instead of stopping the start.
    auto bound = [&](const char* key) -> std::optional<int> {
      bool ok = false;
      // A missing key reads as an empty text, which fails toInt and leaves that bound as nullopt.
      const int v = file.text(base, QString::fromLatin1(key)).toInt(&ok);
      return ok ? std::optional<int>(v) : std::nullopt;
    };
    s.left = bound("Left");
    s.top = bound("Top");
    s.width = bound("Width");
    s.height = bound("Height");
  }
  s.panelLeft = file.text(base, QStringLiteral("Panel")) == QLatin1String("Left");
  s.saveProportions = file.text(base, QStringLiteral("SaveProp")) != QLatin1String("No");
  const QString skinable = file.text(base, QStringLiteral("Skinable"));
  // "Yes" gives On and "No" gives Off with skins inactive. Any other value, or none, keeps Neither
  // with skins active and wide mode buttons.
  if (skinable == QLatin1String("Yes")) {
    s.skinSwitch = SkinSwitch::On;
    s.skinsActive = true;
  }
  s.widenModeButtons = skinable != QLatin1String("No");
  if (skinable == QLatin1String("No")) {
    s.skinSwitch = SkinSwitch::Off;
    s.skinsActive = false;
  }
  const int tab = file.integer(base, QStringLiteral("MyTab"), 0);
  // A missing, unreadable or out-of-range tab reads as 0.
  s.effectTab = tab >= 0 && tab <= 6 ? tab : 0;
  s.skin = file.text(base, QStringLiteral("Skin"));
  return s;
}

void writeCloseSettings(IniFile& file, const CloseSettings& s) {
  const QString base = section();
  // Each key goes through setValue(), so an existing key keeps its line and a new key follows the
  // section's last entry.
  auto put = [&](const char* key, const QString& value) { file.setValue(base, QString::fromLatin1(key), value); };
  switch (s.show) {
    case WindowShow::Maximized:
      put("Window", QStringLiteral("Max"));  // the bounds of an earlier run stay for the normal state
      break;
    case WindowShow::Normal:
      put("Window", QStringLiteral("Custom"));
      put("Left", QString::number(s.bounds.x()));
      put("Top", QString::number(s.bounds.y()));
      put("Width", QString::number(s.bounds.width()));
      put("Height", QString::number(s.bounds.height()));
      break;
    case WindowShow::Minimized:
      break;  // the next start uses what the file held before
  }
  put("Color", colourText(s.background));
  put("Skin", s.skin);
  // This is the inverse of readStartSettings(): a panel on top is written as 0.
  put("ViewPana", QString::number(s.viewPanelTop ? 0 : 1));
  put("Panel", s.panelLeft ? QStringLiteral("Left") : QStringLiteral("Right"));
  put("SaveProp", s.saveProportions ? QStringLiteral("Yes") : QStringLiteral("No"));
  put("Skinable", s.skinsActive ? QStringLiteral("Yes") : QStringLiteral("No"));
  put("MyTab", QString::number(s.effectTab));
}

QString colourText(Bgr c) {
  // Builds the $00BBGGRR value. For example, Bgr{128,128,128} gives 0x808080, which is "clGray".
  const std::uint32_t value = (std::uint32_t{c.b} << 16) | (std::uint32_t{c.g} << 8) | c.r;
  for (const NamedColour& n : kNamedColours) {
    if (n.value == value) return QString::fromLatin1(n.name);
  }
  // Pads to eight hexadecimal digits and upper-cases them, so r=1, g=2, b=3 gives "$00030201".
  return QStringLiteral("$%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace virmeya
