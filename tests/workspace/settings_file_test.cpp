// Conf.ini: the keys read at start-up with their exact tests and defaults, the keys written at closing
// in their order, and every line the program does not own kept as it was.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "workspace/settings_file.h"

namespace virmeya {
namespace {

// Builds a file whose first line is the [Base] header followed by the given entries, so each case
// reads its keys from the one section the program owns.
IniFile base(const QStringList& entries) {
  QStringList lines{QStringLiteral("[Base]")};
  lines += entries;
  return IniFile(lines);
}

// An IniFile built with no lines stands for a Conf.ini that does not exist, and every field of
// StartSettings must then come out at its default.
TEST(SettingsFile, MissingFileReadsAsEveryDefault) {
  const StartSettings s = readStartSettings(IniFile());
  EXPECT_FALSE(s.maximized);
  EXPECT_FALSE(s.viewPanelTop);
  // left, top, width and height are optionals, so || tests has_value: none of the four bounds may
  // be set when the file is missing.
  EXPECT_FALSE(s.left || s.top || s.width || s.height);
  EXPECT_FALSE(s.panelLeft);
  EXPECT_TRUE(s.saveProportions);
  EXPECT_TRUE(s.skinsActive);
  EXPECT_EQ(s.skinSwitch, SkinSwitch::Neither);
  EXPECT_TRUE(s.widenModeButtons);
  EXPECT_EQ(s.effectTab, 0);
  EXPECT_EQ(s.skin, "");
}

// Values are compared case-sensitively ("Max" but not "max", "Left" but not "left", "No" but not
// "no"), while key names ignore case and spaces around key and value are trimmed. For ViewPana
// only 1, or text that is no number, leaves the panel at the bottom; 0 and 2 both put it on top.
// MyTab=3 is accepted, but 9 and -1 fall back to tab 0.
TEST(SettingsFile, EachKeyIsTestedExactlyAsWritten) {
  // A plain function pointer is enough because captureless lambdas convert to one, which keeps the
  // table a const array.
  struct Case {
    const char* entry;
    bool (*holds)(const StartSettings&);
  };
  const Case cases[] = {
      {"Window=Max", [](const StartSettings& s) { return s.maximized; }},
      {"Window=max", [](const StartSettings& s) { return !s.maximized; }},
      {"ViewPana=0", [](const StartSettings& s) { return s.viewPanelTop; }},
      {"ViewPana=2", [](const StartSettings& s) { return s.viewPanelTop; }},
      {"ViewPana=1", [](const StartSettings& s) { return !s.viewPanelTop; }},
      {"ViewPana=низ", [](const StartSettings& s) { return !s.viewPanelTop; }},  // not a number: default 1
      {"Panel=Left", [](const StartSettings& s) { return s.panelLeft; }},
      {"Panel=left", [](const StartSettings& s) { return !s.panelLeft; }},  // lower case counts as right
      {"Panel=", [](const StartSettings& s) { return !s.panelLeft; }},
      {"SaveProp=No", [](const StartSettings& s) { return !s.saveProportions; }},
      {"SaveProp=no", [](const StartSettings& s) { return s.saveProportions; }},
      {"MyTab=3", [](const StartSettings& s) { return s.effectTab == 3; }},
      {"MyTab=9", [](const StartSettings& s) { return s.effectTab == 0; }},
      {"MyTab=-1", [](const StartSettings& s) { return s.effectTab == 0; }},
      {"Skin=Океан", [](const StartSettings& s) { return s.skin == QStringLiteral("Океан"); }},
      {"  window = Max  ", [](const StartSettings& s) { return s.maximized; }},  // key names ignore case
  };
  // The entry is decoded as UTF-8 because some cases hold Cyrillic text, and it is streamed into
  // the failure message so a failing row names itself.
  for (const Case& c : cases) {
    EXPECT_TRUE(c.holds(readStartSettings(base({QString::fromUtf8(c.entry)})))) << c.entry;
  }
}

// Skinable is read two ways. skinSwitch is On or Off only for the exact words "Yes" and "No" and
// Neither otherwise, including a missing key. skinsActive and widenModeButtons turn false only for
// the exact "No".
TEST(SettingsFile, SkinableHasItsTwoReadings) {
  struct Case {
    const char* value;  // nullptr: key missing
    SkinSwitch checked;
    bool active;
    bool widen;
  };
  const Case cases[] = {
      {"Yes", SkinSwitch::On, true, true},
      {"No", SkinSwitch::Off, false, false},
      {"yes", SkinSwitch::Neither, true, true},
      {"Maybe", SkinSwitch::Neither, true, true},
      {nullptr, SkinSwitch::Neither, true, true},
  };
  for (const Case& c : cases) {
    // Latin-1 suffices since every value here is ASCII; a null value yields a file holding only
    // the [Base] header.
    const IniFile file = c.value ? base({QStringLiteral("Skinable=") + QString::fromLatin1(c.value)}) : base({});
    const StartSettings s = readStartSettings(file);
    // "(missing)" replaces the null pointer because streaming a null char pointer into the message
    // would be undefined.
    EXPECT_EQ(s.skinSwitch, c.checked) << (c.value ? c.value : "(missing)");
    EXPECT_EQ(s.skinsActive, c.active) << (c.value ? c.value : "(missing)");
    EXPECT_EQ(s.widenModeButtons, c.widen) << (c.value ? c.value : "(missing)");
  }
}

// The four bounds are read only when Window is Custom. A value that is empty or not a number
// leaves its optional unset, so the caller keeps its own size for that side.
TEST(SettingsFile, BoundsAreReadOnlyWithCustomAndUnreadableOnesKeepTheDesignValue) {
  const StartSettings custom = readStartSettings(
      base({"Window=Custom", "Left=104", "Top=abc", "Width=835", "Height="}));
  EXPECT_EQ(custom.left, 104);
  EXPECT_FALSE(custom.top.has_value());
  EXPECT_EQ(custom.width, 835);
  EXPECT_FALSE(custom.height.has_value());
  EXPECT_FALSE(custom.maximized);

  // With Window=Max, bounds that are present and numeric are still ignored, and maximized wins.
  const StartSettings max = readStartSettings(base({"Window=Max", "Left=10", "Top=10", "Width=500", "Height=400"}));
  EXPECT_TRUE(max.maximized);
  EXPECT_FALSE(max.left || max.top || max.width || max.height);
}

// A normal window at 104,4 sized 835 by 724 on a mid-grey background. Every other field keeps its
// default, which the expected lines below show as ViewPana=1, Panel=Right, SaveProp=Yes,
// Skinable=Yes and MyTab=0.
CloseSettings normalWindow() {
  CloseSettings s;
  s.show = WindowShow::Normal;
  s.bounds = QRect(104, 4, 835, 724);
  s.background = rgb(128, 128, 128);
  return s;
}

// Writing into a file with no lines creates the [Base] section and appends every key in one fixed
// order. The grey background is written by its name rather than as digits.
TEST(SettingsFile, NewFileHoldsTheKeysInTheProgramsOrder) {
  IniFile file;
  writeCloseSettings(file, normalWindow());
  EXPECT_EQ(file.lines(), QStringList({"[Base]", "Window=Custom", "Left=104", "Top=4", "Width=835", "Height=724",
                                       "Color=clGray", "Skin=", "ViewPana=1", "Panel=Right", "SaveProp=Yes",
                                       "Skinable=Yes", "MyTab=0"}));
}

// Closing maximised writes Window=Max but leaves Left to Height as they were, so the earlier
// normal bounds survive. Closing minimised writes neither Window nor any bound.
TEST(SettingsFile, ClosingMaximisedKeepsTheEarlierBoundsAndMinimisedWritesNoWindow) {
  const QStringList earlier{"[Base]", "Window=Custom", "Left=1", "Top=2", "Width=600", "Height=500"};
  IniFile max(earlier);
  CloseSettings s = normalWindow();
  s.show = WindowShow::Maximized;
  writeCloseSettings(max, s);
  EXPECT_EQ(max.text("Base", "Window"), "Max");
  EXPECT_EQ(max.text("Base", "Left"), "1");
  EXPECT_EQ(max.text("Base", "Height"), "500");
  // The Max written here reads back as maximized, so the kept Custom bounds are not used until the
  // window is normal again.
  EXPECT_TRUE(readStartSettings(max).maximized);

  IniFile min(earlier);
  s.show = WindowShow::Minimized;
  writeCloseSettings(min, s);
  EXPECT_EQ(min.text("Base", "Window"), "Custom");
  EXPECT_EQ(min.text("Base", "Width"), "600");
  // In a file without those keys, a minimised close adds no Window and no bounds at all, rather
  // than writing a placeholder.
  IniFile fresh;
  writeCloseSettings(fresh, s);
  EXPECT_FALSE(fresh.value("Base", "Window").has_value());
  EXPECT_FALSE(fresh.value("Base", "Left").has_value());
}

// The section header is matched ignoring case, so [base] is the program's section. Keys already in
// it are rewritten in place: MyTab stays before Extra, and Window=Max becomes Window=Custom.
// Missing keys go after the section's last key, before the blank line that precedes [Tail]. The
// leading comment, Extra=1, the Panel key in [Other] and the whole [Tail] section stay as they
// were.
TEST(SettingsFile, KeysInTheFileKeepTheirPlaceAndForeignLinesStay) {
  IniFile file(QStringList{"; written by hand", "[Other]", "Panel=Left", "", "[base]", "MyTab=5", "Extra=1",
                           "Window=Max", "", "[Tail]", "x=y"});
  CloseSettings s = normalWindow();
  s.panelLeft = true;
  s.effectTab = 2;
  writeCloseSettings(file, s);
  EXPECT_EQ(file.lines(),
            QStringList({"; written by hand", "[Other]", "Panel=Left", "", "[base]", "MyTab=2", "Extra=1",
                         "Window=Custom", "Left=104", "Top=4", "Width=835", "Height=724", "Color=clGray", "Skin=",
                         "ViewPana=1", "Panel=Left", "SaveProp=Yes", "Skinable=Yes", "", "[Tail]", "x=y"}));
  EXPECT_EQ(file.text("Other", "Panel"), "Left");
}

// A colour with a name is written as that name. Any other colour is written as $ and eight hex
// digits: 00, then blue, green and red. For example, rgb(0x12, 0x34, 0x56) becomes $00563412.
TEST(SettingsFile, ColoursUseNamesOrBlueGreenRedDigits) {
  EXPECT_EQ(colourText(rgb(128, 128, 128)), "clGray");
  EXPECT_EQ(colourText(rgb(255, 255, 255)), "clWhite");
  EXPECT_EQ(colourText(rgb(255, 0, 0)), "clRed");
  EXPECT_EQ(colourText(rgb(0, 0, 128)), "clNavy");
  EXPECT_EQ(colourText(rgb(0x12, 0x34, 0x56)), "$00563412");
  EXPECT_EQ(colourText(rgb(0xAB, 0xCD, 0xEF)), "$00EFCDAB");
}

// write stores UTF-8 with CRLF line ends, starting with the [Base] header. The same reader also
// accepts a file whose bytes are Windows-1251.
TEST(SettingsFile, WrittenAsUtf8WithCrlfAndReadBackFromWindows1251) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("Conf.ini");
  IniFile file;
  CloseSettings s = normalWindow();
  s.skin = QStringLiteral("Ёлка");
  writeCloseSettings(file, s);
  // Writes the lines to disk after writeCloseSettings has changed them in memory.
  ASSERT_TRUE(file.write(path));
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray bytes = written.readAll();
  EXPECT_TRUE(bytes.startsWith("[Base]\r\nWindow=Custom\r\n"));
  EXPECT_TRUE(bytes.contains(QStringLiteral("Skin=Ёлка\r\n").toUtf8()));
  EXPECT_EQ(readStartSettings(IniFile::read(path)).skin, QStringLiteral("Ёлка"));

  // "Skin=Лес" in Windows-1251.
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // Opening WriteOnly replaces the earlier contents, so only these bytes are read back.
  old.write("[Base]\r\nSkin=\xCB\xE5\xF1\r\n");
  old.close();
  EXPECT_EQ(readStartSettings(IniFile::read(path)).skin, QStringLiteral("Лес"));
}

// write returns false and fills the error text when the target cannot be replaced.
TEST(SettingsFile, AFileThatCannotBeWrittenSaysWhyAndLeavesTheOldOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A folder in the file's place cannot be replaced by a file.
  ASSERT_TRUE(QDir(dir.path()).mkdir("Conf.ini"));
  QString error;
  // The error pointer is optional; passing it is what makes the reason available.
  EXPECT_FALSE(IniFile(QStringList{"[Base]"}).write(dir.filePath("Conf.ini"), &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace virmeya
