// "Skins": the program's looks. Every skin is one style sheet made from one template and a palette,
// so each covers every control the same way (menus, buttons, fields, sliders, tabs, scroll bars,
// disabled states, the status bar); a skin with character adds a few rules and pictures of its own
// (the walnut toolbar, the ocean's wave). The small pictures a sheet needs (arrows, check marks) are
// drawn here in the skin's colours.
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/codecs/codecs.h"
#include "tools/contentgen/contentgen.h"

namespace virmeya::contentgen {

namespace {

using Palette = std::map<std::string, std::string>;

// One entry of the skin list: drawSkins makes its style sheet from the shared template, its
// palette and its extra rules, and writes its small pictures and, when toolbar is set, a toolbar
// picture. The name is used both for the sheet's {NAME} and as the skin's folder name.
struct Skin {
  const char* name;
  Palette colours;
  std::string extra = {};                 // rules of this skin alone, after the template's
  Bitmap (*toolbar)(int, int) = nullptr;  // a picture under the toolbar, when the skin has one
};

// {KEY} is a colour of the palette; @SKIN@ is the skin's own folder (the program fills it in).
const char* const kTemplate = R"(/* {NAME}: a skin of Вирмея (generated) */
QMainWindow, QDialog, QMessageBox { background: {WIN}; }
QWidget { color: {TEXT}; }
QLabel { background: transparent; }
QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled { color: {DISABLED}; }
QToolTip { background: {TIP}; color: {TIPTEXT}; border: 1px solid {EDGE}; padding: 4px; }

QMenuBar { background: {MENUBAR}; color: {MENUBARTEXT}; border-bottom: 1px solid {EDGE}; padding: 1px 2px; }
QMenuBar::item { background: transparent; padding: 4px 10px; border-radius: 3px; }
QMenuBar::item:selected { background: {SEL}; color: {SELTEXT}; }
QMenuBar::item:pressed { background: {ACCENT}; color: {ACCENTTEXT}; }
QMenu { background: {MENU}; color: {TEXT}; border: 1px solid {EDGE}; padding: 4px 0px; }
QMenu::item { background: transparent; padding: 5px 30px 5px 28px; }
QMenu::item:selected { background: {SEL}; color: {SELTEXT}; }
QMenu::item:disabled { color: {DISABLED}; }
QMenu::item:selected:disabled { background: transparent; }
QMenu::separator { height: 1px; background: {EDGE}; margin: 4px 10px; }
QMenu::indicator { width: 14px; height: 14px; left: 7px; }
QMenu::indicator:checked { image: url(@SKIN@/check-menu.png); }
QMenu::right-arrow { image: url(@SKIN@/arrow-right.png); width: 10px; height: 10px; }
#SkinColumns QPushButton { background: transparent; color: {TEXT}; border: none; border-radius: 0px; padding: 5px 14px 5px 28px; text-align: left; min-height: 16px; }
#SkinColumns QPushButton:hover { background: {SEL}; color: {SELTEXT}; }
#SkinColumns QPushButton:checked { background: {ACCENT}; color: {ACCENTTEXT}; font-weight: bold; image: none; }

#sPanel1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {BARTOP}, stop:1 {BARBOTTOM}); border: none; border-bottom: 1px solid {BAREDGE}; }
#sPanel1 QToolButton { background: transparent; border: 1px solid transparent; border-radius: 8px; margin: 0px; padding: 0px; }
#sPanel1 QToolButton:hover { background: {BARHOVER}; border-color: {BARHOVEREDGE}; }
#sPanel1 QToolButton:pressed, #sPanel1 QToolButton:checked { background: {BARCHECKED}; border-color: {BARCHECKEDEDGE}; }
#sPanel1 QToolButton:disabled { background: transparent; border-color: transparent; }
#sPanel1 > QFrame { background: {BAREDGE}; border: none; max-width: 1px; min-width: 1px; }

#sPanel2 { background: {PANEL}; border: none; border-left: 1px solid {EDGE}; border-right: 1px solid {EDGE}; }
#MegaTab { background: transparent; border: none; }
QLabel[pageHeader="true"] { color: {HEADTEXT}; border-radius: 4px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {HEADTOP}, stop:1 {HEADBOTTOM}); }
virmeya--LinkLabel { qproperty-linkColor: {LINK}; }
#RecentLabel { color: {MUTED}; }

QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {BTNTOP}, stop:1 {BTNBOTTOM}); color: {BTNTEXT}; border: 1px solid {BTNEDGE}; border-radius: 4px; padding: 4px 12px; min-height: 18px; }
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {BTNHOVERTOP}, stop:1 {BTNHOVERBOTTOM}); border-color: {ACCENT}; }
QPushButton:pressed, QPushButton:checked { background: {BTNPRESSED}; border-color: {ACCENT}; }
QPushButton:default { border: 1px solid {ACCENT}; }
QPushButton:disabled { background: {DISBG}; color: {DISABLED}; border-color: {DISEDGE}; }
#MainModa QPushButton { min-height: 26px; font-weight: bold; }

QToolButton { color: {TEXT}; }
/* Rows of latching buttons that act as the tabs of a page (effect categories, Edit tabs). */
QToolButton[checkable="true"] { background: {TAB}; color: {TABTEXT}; border: 1px solid {EDGE}; border-radius: 4px; padding: 3px 4px; margin: 1px 0px; }
QToolButton[checkable="true"]:hover { background: {TABHOVER}; border-color: {ACCENT}; }
QToolButton[checkable="true"]:checked { background: {ACCENT}; color: {ACCENTTEXT}; border-color: {ACCENT}; }
QToolButton[checkable="true"]:disabled { color: {DISABLED}; }
#MegaTabs > QStackedWidget, #EditPanel > QStackedWidget { background: {PAGE}; border: 1px solid {EDGE}; border-radius: 4px; }
#ViewPana { background: {VIEWPANA}; border: none; border-top: 1px solid {EDGE}; border-bottom: 1px solid {EDGE}; }
#ViewPana QPushButton { padding: 3px 6px; }
#ViewPana QToolButton { background: transparent; border: 1px solid transparent; border-radius: 4px; padding: 2px; }
#ViewPana QToolButton:hover { border-color: {ACCENT}; background: {SEL}; }
QToolButton::up-arrow { image: url(@SKIN@/arrow-up.png); width: 12px; height: 12px; }
QToolButton::down-arrow { image: url(@SKIN@/arrow-down.png); width: 12px; height: 12px; }

QComboBox { background: {FIELD}; color: {FIELDTEXT}; border: 1px solid {FIELDEDGE}; border-radius: 4px; padding: 3px 8px; min-height: 18px; }
QComboBox:hover { border-color: {ACCENT}; }
QComboBox:disabled { background: {DISBG}; color: {DISABLED}; border-color: {DISEDGE}; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 22px; border: none; border-left: 1px solid {FIELDEDGE}; }
QComboBox::down-arrow { image: url(@SKIN@/arrow-down.png); width: 12px; height: 12px; }
QComboBox::down-arrow:disabled { image: url(@SKIN@/arrow-down-disabled.png); }
QComboBox QAbstractItemView { background: {MENU}; color: {TEXT}; border: 1px solid {EDGE}; selection-background-color: {SEL}; selection-color: {SELTEXT}; outline: none; padding: 2px; }
QSpinBox, QLineEdit, QPlainTextEdit, QTextEdit { background: {FIELD}; color: {FIELDTEXT}; border: 1px solid {FIELDEDGE}; border-radius: 3px; padding: 2px 4px; selection-background-color: {ACCENT}; selection-color: {ACCENTTEXT}; }
QSpinBox:disabled, QLineEdit:disabled { background: {DISBG}; color: {DISABLED}; border-color: {DISEDGE}; }
QSpinBox::up-button, QSpinBox::down-button { width: 16px; border: none; background: transparent; }
QSpinBox::up-arrow { image: url(@SKIN@/arrow-up.png); width: 9px; height: 9px; }
QSpinBox::down-arrow { image: url(@SKIN@/arrow-down.png); width: 9px; height: 9px; }

QCheckBox, QRadioButton { background: transparent; spacing: 7px; }
QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; background: {FIELD}; border: 1px solid {FIELDEDGE}; }
QCheckBox::indicator { border-radius: 3px; }
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: {ACCENT}; }
QCheckBox::indicator:checked { background: {ACCENT}; border-color: {ACCENT}; image: url(@SKIN@/check.png); }
QRadioButton::indicator:checked { border-color: {ACCENT}; image: url(@SKIN@/dot.png); }
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { background: {DISBG}; border-color: {DISEDGE}; }

QSlider { background: transparent; min-height: 18px; }
QSlider::groove:horizontal { height: 6px; background: {GROOVE}; border: 1px solid {GROOVEEDGE}; border-radius: 3px; }
QSlider::sub-page:horizontal { background: {ACCENT}; border: 1px solid {ACCENT}; border-radius: 3px; }
QSlider::handle:horizontal { width: 14px; margin: -5px 0px; border-radius: 7px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {HANDLETOP}, stop:1 {HANDLEBOTTOM}); border: 1px solid {HANDLEEDGE}; }
QSlider::groove:vertical { width: 6px; background: {GROOVE}; border: 1px solid {GROOVEEDGE}; border-radius: 3px; }
QSlider::add-page:vertical { background: {ACCENT}; border-radius: 3px; }
QSlider::handle:vertical { height: 14px; margin: 0px -5px; border-radius: 7px; background: {HANDLETOP}; border: 1px solid {HANDLEEDGE}; }
QSlider::handle:hover { border-color: {ACCENT}; }
QSlider::sub-page:horizontal:disabled { background: {DISEDGE}; border-color: {DISEDGE}; }
QSlider::handle:disabled { background: {DISBG}; border-color: {DISEDGE}; }

QScrollBar:vertical { background: {SCROLL}; width: 12px; margin: 0px; border: none; }
QScrollBar:horizontal { background: {SCROLL}; height: 12px; margin: 0px; border: none; }
QScrollBar::handle:vertical { background: {SCROLLHANDLE}; min-height: 28px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:horizontal { background: {SCROLLHANDLE}; min-width: 28px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:hover { background: {ACCENT}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QAbstractScrollArea { border: 1px solid {EDGE}; }
#Imaga { border: none; }

QTabWidget::pane { background: {PAGE}; border: 1px solid {EDGE}; border-radius: 4px; top: -1px; }
QTabBar::tab { background: {TAB}; color: {TABTEXT}; border: 1px solid {EDGE}; padding: 5px 12px; margin-right: 2px; border-top-left-radius: 4px; border-top-right-radius: 4px; }
QTabBar::tab:hover { background: {TABHOVER}; }
QTabBar::tab:selected { background: {ACCENT}; color: {ACCENTTEXT}; border-color: {ACCENT}; }
QTabBar::tab:disabled { color: {DISABLED}; }
QGroupBox { border: 1px solid {EDGE}; border-radius: 4px; margin-top: 14px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0px 4px; color: {MUTED}; }
QListView, QTreeView, QTableView { background: {FIELD}; color: {FIELDTEXT}; alternate-background-color: {PAGE}; selection-background-color: {SEL}; selection-color: {SELTEXT}; }
QHeaderView::section { background: {TAB}; color: {TABTEXT}; border: none; border-right: 1px solid {EDGE}; border-bottom: 1px solid {EDGE}; padding: 3px 6px; }

QStatusBar { background: {STATUS}; color: {STATUSTEXT}; border-top: 1px solid {EDGE}; }
QStatusBar::item { border: none; }
QStatusBar QLabel { color: {STATUSTEXT}; }
QProgressBar { background: {FIELD}; color: {FIELDTEXT}; border: 1px solid {FIELDEDGE}; border-radius: 3px; text-align: center; }
QProgressBar::chunk { background: {ACCENT}; border-radius: 2px; }
#TAbout QLabel#Banner { border: none; }
)";

// The keys a palette may leave out, and what they default to.
void fillDefaults(Palette& p) {
  // Sets key only when the palette lacks it, so any colour a palette gives itself always wins over
  // the default. The source is read with at(), so a source key that is also missing throws
  // std::out_of_range. The calls run in order, which matters for chains: MENU is filled from PANEL
  // before TIP is filled from MENU, so a palette with neither MENU nor TIP gets PANEL's colour for
  // tooltips.
  auto alias = [&](const char* key, const char* from) {
    if (!p.count(key)) p[key] = p.at(from);
  };
  alias("MENUBAR", "WIN");
  alias("MENUBARTEXT", "TEXT");
  alias("MENU", "PANEL");
  alias("PAGE", "PANEL");
  alias("VIEWPANA", "WIN");
  alias("STATUS", "WIN");
  alias("STATUSTEXT", "TEXT");
  alias("TIP", "MENU");
  alias("TIPTEXT", "TEXT");
  alias("FIELDTEXT", "TEXT");
  alias("FIELDEDGE", "EDGE");
  alias("BTNTEXT", "TEXT");
  alias("BTNEDGE", "EDGE");
  alias("BTNHOVERTOP", "BTNTOP");
  // The hover gradient's bottom falls back to BTNTOP, not BTNBOTTOM, so a palette without hover
  // colours gets a flat hover button.
  alias("BTNHOVERBOTTOM", "BTNTOP");
  alias("TABTEXT", "TEXT");
  alias("GROOVEEDGE", "EDGE");
  alias("HANDLEEDGE", "EDGE");
  alias("SCROLL", "PANEL");
  alias("BARHOVEREDGE", "BAREDGE");
  alias("BARCHECKEDEDGE", "ACCENT");
  alias("MUTED", "DISABLED");
}

// Substitutes every {KEY} of the template with the palette's value and appends the skin's own
// rules. NAME is added before the defaults are filled, so the header comment of the sheet names
// the skin.
std::string sheetOf(const Skin& skin) {
  Palette p = skin.colours;
  p["NAME"] = skin.name;
  fillDefaults(p);
  std::string out = kTemplate;
  // After a replacement i is moved past the inserted text, and after a non-key brace it moves one
  // character on, so each search resumes after what was already handled and the loop ends once no
  // '{' remains.
  for (std::size_t i = out.find('{'); i != std::string::npos; i = out.find('{', i)) {
    const std::size_t end = out.find('}', i);
    const std::string key = out.substr(i + 1, end - i - 1);
    // Rule bodies are braces too: only an upper-case word is a key.
    bool isKey = !key.empty();
    for (char ch : key) isKey = isKey && ((ch >= 'A' && ch <= 'Z'));
    if (!isKey) {
      // Stepping one character past a rule's opening brace lets the next search find a key nested
      // inside that rule.
      ++i;
      continue;
    }
    const auto found = p.find(key);
    // A key the palette lacks even after its defaults stops the whole run; the message names the
    // skin and the key, and main reports it and exits with 2.
    if (found == p.end()) throw std::runtime_error("skin " + std::string(skin.name) + ": no colour " + key);
    // Replaces the braces and the key together, end - i + 1 characters. For "{WIN}" in the light
    // palette five characters become "#f2f3f5", and i then moves seven places to the character
    // after it.
    out.replace(i, end - i + 1, found->second);
    i += found->second.size();
  }
  // The extra rules are appended after substitution, so braces in them are never taken as keys;
  // they carry literal colours instead, and @SKIN@ is left in them as in the template.
  return out + skin.extra;
}

// Reads "#rrggbb" by skipping the first character and parsing the rest as hexadecimal: "#2f6fd0"
// gives 47, 111, 208. A value sscanf cannot parse, such as an rgba(...) entry, leaves v at 0 and
// gives black, so drawSkins only passes keys whose palette values are hex.
Rgb colour(const std::string& hex) {
  unsigned v = 0;
  std::sscanf(hex.c_str() + 1, "%x", &v);
  return {double((v >> 16) & 255), double((v >> 8) & 255), double(v & 255)};
}

// ---- small pictures with soft edges, drawn as distances to strokes

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  // Clamping t to 0..1 makes points beyond either end measure to that end, which rounds the
  // stroke's ends.
  const double t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// A picture of `size` whose coverage at each pixel is f(x, y) (0..1), in one colour with alpha.
template <class Coverage>
Bitmap glyph(int size, Rgb c, Coverage&& f) {
  // The whole square is first filled with the glyph's colour and only the alpha channel carries
  // the shape, so its edges blend into any background. The Rgb channels are cast straight to
  // bytes, in blue, green, red order.
  Bitmap b(size, size, Bgr{static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.r)});
  b.addAlpha();
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Four samples a pixel.
      double cover = 0;
      // The four samples sit at the quarter points of the pixel: (x+0.25, y+0.25), (x+0.75,
      // y+0.25), (x+0.25, y+0.75) and (x+0.75, y+0.75).
      for (int s = 0; s < 4; ++s) cover += f(x + 0.25 + 0.5 * (s & 1), y + 0.25 + 0.5 * (s >> 1));
      // The coverage sum, 0 to 4, is scaled to 0..255: three samples of four inside give
      // lround(191.25) = 191. Because the coverage functions below return only 0 or 1, each
      // pixel's alpha is one of five levels.
      b.alphaRow(y)[x] = static_cast<std::uint8_t>(std::lround(255 * cover / 4));
    }
  }
  return b;
}

// A chevron pointing down, up or right, stroked 1.6 pixels wide.
Bitmap chevron(Rgb c, char direction) {
  // Each chevron is two strokes in a 12-pixel square meeting at a tip: (6, 7.5) for 'd', (6, 4.5)
  // for 'u' and (8, 6) for the right arrow. Any direction other than 'd' or 'u' draws the right
  // arrow.
  return glyph(12, c, [direction](double x, double y) {
    double d;
    if (direction == 'd') d = std::min(segmentDistance(x, y, 2.5, 4, 6, 7.5), segmentDistance(x, y, 6, 7.5, 9.5, 4));
    else if (direction == 'u') d = std::min(segmentDistance(x, y, 2.5, 8, 6, 4.5), segmentDistance(x, y, 6, 4.5, 9.5, 8));
    else d = std::min(segmentDistance(x, y, 4.5, 2.5, 8, 6), segmentDistance(x, y, 8, 6, 4.5, 9.5));
    // A sample counts as inside when it lies within 0.8 of either stroke; the only softening comes
    // from glyph's four samples a pixel.
    return d < 0.8 ? 1.0 : 0.0;
  });
}

// A tick in a 14-pixel square, matching the 14-pixel indicators in the template: a short stroke
// down to (5.8, 10) and a long one up to (11, 3.8), both filled within 1.0 of their line, so two
// pixels wide.
Bitmap checkMark(Rgb c) {
  return glyph(14, c, [](double x, double y) {
    const double d = std::min(segmentDistance(x, y, 3, 7.2, 5.8, 10), segmentDistance(x, y, 5.8, 10, 11, 3.8));
    return d < 1.0 ? 1.0 : 0.0;
  });
}

// A disc of radius 3.6 centred on (7, 7) of a 14-pixel square, used as the checked radio button's
// mark.
Bitmap dot(Rgb c) {
  return glyph(14, c, [](double x, double y) { return std::hypot(x - 7, y - 7) < 3.6 ? 1.0 : 0.0; });
}

// ---- pictures of skins with character

// Walnut boards, lengthwise grain with a few knots, lit from above.
Bitmap walnut(int width, int height) {
  // x and y are u and v multiplied by the picture's size, so the wave lengths, knot positions and
  // ring spacing below are in those units. drawSkins asks for 1600 by 81, which puts both knots
  // inside the picture.
  return paint(width, height, 11, [width, height](double u, double v, double) {
    const double x = u * width, y = v * height;
    // Grain: rings bent by slow waves and by two knots.
    double bend = 6 * std::sin(x / 97.0) + 3 * std::sin(x / 41.0 + 1.3);
    // Each knot adds a bump of 14 at its centre that falls to 14/e, about 5.2, where r*r reaches
    // 300. Dividing x by 2.2 stretches each knot lengthwise, along the grain.
    for (const auto& [kx, ky] : {std::pair{260.0, 30.0}, std::pair{1010.0, 52.0}}) {
      const double r = std::hypot((x - kx) / 2.2, y - ky);
      bend += 14 * std::exp(-r * r / 300.0);
    }
    // The rings repeat roughly every 2.7 * 2π, about 17 units of y, each shifted by the bend,
    // which is what curves them around the knots. The finer grain repeats about every 5.7 units
    // and uses a stronger bend.
    const double ring = 0.5 + 0.5 * std::sin((y + bend) / 2.7 + 0.3 * std::sin(x / 13.0));
    const double fine = 0.5 + 0.5 * std::sin((y + bend * 1.3) / 0.9 + x / 250.0);
    const Rgb dark{78, 48, 28}, light{138, 92, 56};
    // The mix weight stays between 0 and 0.75, so the wood never reaches the full light colour.
    Rgb c = mix(dark, light, 0.55 * ring + 0.2 * fine);
    // Light from above, a darker lower edge.
    const double light01 = 1.08 - 0.28 * v;
    // The factor falls from 1.08 at the top to 0.80 at the bottom. The brightest wood stays well
    // below 255 even at 1.08.
    c = {c.r * light01, c.g * light01, c.b * light01};
    return c;
  });
}

// Deep water with a soft crest of light running along the bar.
Bitmap ocean(int width, int height) {
  return paint(width, height, 23, [width](double u, double v, double) {
    const Rgb top{14, 104, 138}, bottom{6, 58, 84};
    // The base is a straight vertical blend from the lighter top colour to the darker bottom.
    Rgb c = mix(top, bottom, v);
    const double x = u * width;
    // The crest's height moves with x by at most 0.18, so it stays between v = 0.37 and v = 0.73.
    const double crest = 0.55 + 0.12 * std::sin(x / 140.0) + 0.06 * std::sin(x / 53.0 + 2.0);
    // The glow is 1 on the crest line and falls to 1/e at 0.07 from it, which keeps the band of
    // light thin.
    const double glow = std::exp(-std::pow((v - crest) / 0.07, 2));
    // At most 35 percent of the bright cyan is mixed in, and only near the crest.
    return mix(c, Rgb{70, 175, 200}, 0.35 * glow);
  });
}

// The palettes. Light skins keep the photo's surroundings calm; dark ones keep text well above the
// background (contrast of at least 7:1 for body text, 4.5:1 for disabled text on the high-contrast skin).
std::vector<Skin> skins() {
  // Eight skins; their names become folder names under Skins. Only Орех and Океан set a toolbar
  // picture, and their extra rules point #sPanel1's border-image at that toolbar.jpg. Values used
  // only in the sheet may be any style-sheet colour, including rgba(...); the keys drawSkins
  // passes to colour() are given as "#rrggbb" or fall back through fillDefaults to one that is.
  return {
      {"Светлый",
       {{"WIN", "#f2f3f5"}, {"PANEL", "#f9fafb"}, {"TEXT", "#1e2329"}, {"EDGE", "#c8ced6"}, {"ACCENT", "#2f6fd0"},
        {"ACCENTTEXT", "#ffffff"}, {"SEL", "#dbe7fa"}, {"SELTEXT", "#0f2f5c"}, {"MENUBAR", "#ffffff"}, {"MENU", "#ffffff"},
        {"BARTOP", "#ffffff"}, {"BARBOTTOM", "#e8ebf0"}, {"BAREDGE", "#c8ced6"}, {"BARHOVER", "#e3ecfa"},
        {"BARHOVEREDGE", "#b5c9ea"}, {"BARCHECKED", "#d3e2f8"}, {"HEADTOP", "#4e82c8"}, {"HEADBOTTOM", "#2f5f9f"},
        {"HEADTEXT", "#ffffff"}, {"LINK", "#1f5fbf"}, {"BTNTOP", "#ffffff"}, {"BTNBOTTOM", "#eceff3"},
        {"BTNHOVERTOP", "#ffffff"}, {"BTNHOVERBOTTOM", "#e3ecfa"}, {"BTNPRESSED", "#d3e2f8"}, {"DISBG", "#f1f2f4"},
        {"DISEDGE", "#dde1e6"}, {"DISABLED", "#9aa1ab"}, {"MUTED", "#5d6670"}, {"FIELD", "#ffffff"}, {"TAB", "#eef1f5"},
        {"TABHOVER", "#e3ecfa"}, {"GROOVE", "#e1e5ea"}, {"HANDLETOP", "#ffffff"}, {"HANDLEBOTTOM", "#e9edf2"},
        {"HANDLEEDGE", "#9aa6b5"}, {"SCROLL", "#f2f3f5"}, {"SCROLLHANDLE", "#c3cad3"}, {"VIEWPANA", "#eceff3"},
        {"STATUS", "#e8ebf0"}}},
      {"Тёмный",
       {{"WIN", "#25272b"}, {"PANEL", "#2c2f34"}, {"TEXT", "#e6e8eb"}, {"EDGE", "#454a52"}, {"ACCENT", "#4d8dff"},
        {"ACCENTTEXT", "#ffffff"}, {"SEL", "#35528a"}, {"SELTEXT", "#ffffff"}, {"MENUBAR", "#2c2f34"}, {"MENU", "#30343a"},
        {"BARTOP", "#363a40"}, {"BARBOTTOM", "#2a2d32"}, {"BAREDGE", "#1c1e21"}, {"BARHOVER", "#404650"},
        {"BARHOVEREDGE", "#555c68"}, {"BARCHECKED", "#2f4466"}, {"HEADTOP", "#3b5584"}, {"HEADBOTTOM", "#2b3f63"},
        {"HEADTEXT", "#ffffff"}, {"LINK", "#8ab4ff"}, {"BTNTOP", "#3b3f46"}, {"BTNBOTTOM", "#32363c"},
        {"BTNHOVERTOP", "#444a53"}, {"BTNHOVERBOTTOM", "#3a4048"}, {"BTNPRESSED", "#2f4466"}, {"DISBG", "#2a2c30"},
        {"DISEDGE", "#383b41"}, {"DISABLED", "#767c86"}, {"MUTED", "#a3a9b2"}, {"FIELD", "#1e2024"}, {"TAB", "#33373d"},
        {"TABHOVER", "#3d434c"}, {"GROOVE", "#1e2024"}, {"HANDLETOP", "#d9dde3"}, {"HANDLEBOTTOM", "#b9bfc8"},
        {"HANDLEEDGE", "#15171a"}, {"SCROLL", "#26292d"}, {"SCROLLHANDLE", "#4a505a"}, {"VIEWPANA", "#2c2f34"},
        {"STATUS", "#1f2125"}, {"STATUSTEXT", "#c9ced6"}}},
      {"Орех",
       {{"WIN", "#eee2ce"}, {"PANEL", "#f6ecdc"}, {"TEXT", "#3a2818"}, {"EDGE", "#c4a27c"}, {"ACCENT", "#9a5a22"},
        {"ACCENTTEXT", "#fff8ec"}, {"SEL", "#ecd2a8"}, {"SELTEXT", "#3a2818"}, {"MENUBAR", "#f6ecdc"}, {"MENU", "#fcf6ec"},
        {"BARTOP", "#7c4f2d"}, {"BARBOTTOM", "#5c3920"}, {"BAREDGE", "#3f2714"}, {"BARHOVER", "rgba(255, 236, 200, 60)"},
        {"BARHOVEREDGE", "rgba(255, 226, 180, 140)"}, {"BARCHECKED", "rgba(255, 230, 190, 95)"},
        {"BARCHECKEDEDGE", "#f3c98b"}, {"HEADTOP", "#8f5a2c"}, {"HEADBOTTOM", "#683e1b"}, {"HEADTEXT", "#fff3e0"},
        {"LINK", "#7a3d0c"}, {"BTNTOP", "#fdf6ea"}, {"BTNBOTTOM", "#ecdabd"}, {"BTNHOVERTOP", "#fffaf1"},
        {"BTNHOVERBOTTOM", "#f3dfbd"}, {"BTNPRESSED", "#e6c999"}, {"DISBG", "#f1e7d7"}, {"DISEDGE", "#ddcab0"},
        {"DISABLED", "#a89278"}, {"MUTED", "#6e5336"}, {"FIELD", "#fffaf2"}, {"TAB", "#f0e0c6"}, {"TABHOVER", "#f5e2c2"},
        {"GROOVE", "#e6d3b5"}, {"HANDLETOP", "#fffaf2"}, {"HANDLEBOTTOM", "#ecd9bb"}, {"HANDLEEDGE", "#9a7650"},
        {"SCROLL", "#f1e6d4"}, {"SCROLLHANDLE", "#cfb38e"}, {"VIEWPANA", "#e9d9bf"}, {"STATUS", "#e3cfae"}},
       "#sPanel1 { border-image: url(@SKIN@/toolbar.jpg) 0 0 0 0 stretch stretch; border-bottom: 2px solid #3f2714; }\n"
       "QMenuBar { border-bottom: 1px solid #c4a27c; }\n",
       walnut},
      {"Океан",
       {{"WIN", "#e4f0f4"}, {"PANEL", "#eff7fa"}, {"TEXT", "#0e2d3a"}, {"EDGE", "#9fc5d2"}, {"ACCENT", "#0a7ea4"},
        {"ACCENTTEXT", "#ffffff"}, {"SEL", "#c5e6f0"}, {"SELTEXT", "#06303f"}, {"MENUBAR", "#f5fbfd"}, {"MENU", "#f7fcfd"},
        {"BARTOP", "#0e688a"}, {"BARBOTTOM", "#073e55"}, {"BAREDGE", "#05303f"}, {"BARHOVER", "rgba(190, 240, 255, 55)"},
        {"BARHOVEREDGE", "rgba(190, 240, 255, 120)"}, {"BARCHECKED", "rgba(190, 240, 255, 85)"},
        {"BARCHECKEDEDGE", "#8fe3ff"}, {"HEADTOP", "#1593b9"}, {"HEADBOTTOM", "#0a6586"}, {"HEADTEXT", "#ffffff"},
        {"LINK", "#056a8d"}, {"BTNTOP", "#ffffff"}, {"BTNBOTTOM", "#e1f0f5"}, {"BTNHOVERTOP", "#ffffff"},
        {"BTNHOVERBOTTOM", "#d2ecf4"}, {"BTNPRESSED", "#bfe3ee"}, {"DISBG", "#eaf2f5"}, {"DISEDGE", "#d2e2e8"},
        {"DISABLED", "#8aa5b0"}, {"MUTED", "#3f6676"}, {"FIELD", "#ffffff"}, {"TAB", "#dcedf3"}, {"TABHOVER", "#cfe9f2"},
        {"GROOVE", "#d3e6ed"}, {"HANDLETOP", "#ffffff"}, {"HANDLEBOTTOM", "#dff0f6"}, {"HANDLEEDGE", "#5f98ad"},
        {"SCROLL", "#e8f3f6"}, {"SCROLLHANDLE", "#a9cfdc"}, {"VIEWPANA", "#d9ebf1"}, {"STATUS", "#d2e7ee"}},
       "#sPanel1 { border-image: url(@SKIN@/toolbar.jpg) 0 0 0 0 stretch stretch; }\n",
       ocean},
      {"Графит",
       {{"WIN", "#383b40"}, {"PANEL", "#404348"}, {"TEXT", "#eceef0"}, {"EDGE", "#565a61"}, {"ACCENT", "#ff8a1f"},
        {"ACCENTTEXT", "#1d1a16"}, {"SEL", "#ff8a1f"}, {"SELTEXT", "#1d1a16"}, {"MENUBAR", "#2f3236"}, {"MENU", "#3d4045"},
        {"BARTOP", "#2f3236"}, {"BARBOTTOM", "#26282c"}, {"BAREDGE", "#ff8a1f"}, {"BARHOVER", "#3d4046"},
        {"BARHOVEREDGE", "#5c6068"}, {"BARCHECKED", "#4a3a2a"}, {"HEADTOP", "#ff9b3d"}, {"HEADBOTTOM", "#e8731a"},
        {"HEADTEXT", "#1d1a16"}, {"LINK", "#ffb36b"}, {"BTNTOP", "#4d5056"}, {"BTNBOTTOM", "#43464c"},
        {"BTNHOVERTOP", "#565a61"}, {"BTNHOVERBOTTOM", "#4b4f55"}, {"BTNPRESSED", "#5c4530"}, {"DISBG", "#3a3d41"},
        {"DISEDGE", "#47494e"}, {"DISABLED", "#7f848b"}, {"MUTED", "#b2b6bc"}, {"FIELD", "#2e3034"}, {"TAB", "#484b51"},
        {"TABHOVER", "#53565c"}, {"GROOVE", "#2b2d31"}, {"HANDLETOP", "#f2f3f4"}, {"HANDLEBOTTOM", "#cfd2d6"},
        {"HANDLEEDGE", "#1f2124"}, {"SCROLL", "#383b40"}, {"SCROLLHANDLE", "#5d6168"}, {"VIEWPANA", "#33363a"},
        {"STATUS", "#2b2d31"}, {"STATUSTEXT", "#cfd2d6"}},
       "#sPanel1 { border-bottom: 2px solid #ff8a1f; }\n"},
      {"Контраст",
       {{"WIN", "#000000"}, {"PANEL", "#000000"}, {"TEXT", "#ffffff"}, {"EDGE", "#ffffff"}, {"ACCENT", "#ffe600"},
        {"ACCENTTEXT", "#000000"}, {"SEL", "#ffe600"}, {"SELTEXT", "#000000"}, {"MENUBAR", "#000000"}, {"MENU", "#000000"},
        {"BARTOP", "#000000"}, {"BARBOTTOM", "#000000"}, {"BAREDGE", "#ffffff"}, {"BARHOVER", "#333333"},
        {"BARHOVEREDGE", "#ffe600"}, {"BARCHECKED", "#1a1a1a"}, {"HEADTOP", "#ffe600"}, {"HEADBOTTOM", "#ffe600"},
        {"HEADTEXT", "#000000"}, {"LINK", "#00e5ff"}, {"BTNTOP", "#000000"}, {"BTNBOTTOM", "#000000"},
        {"BTNHOVERTOP", "#1f1f1f"}, {"BTNHOVERBOTTOM", "#1f1f1f"}, {"BTNPRESSED", "#333333"}, {"BTNEDGE", "#ffffff"},
        {"DISBG", "#000000"}, {"DISEDGE", "#7a7a7a"}, {"DISABLED", "#8a8a8a"}, {"MUTED", "#e0e0e0"}, {"FIELD", "#000000"},
        {"TAB", "#000000"}, {"TABHOVER", "#262626"}, {"GROOVE", "#000000"}, {"HANDLETOP", "#ffffff"},
        {"HANDLEBOTTOM", "#ffffff"}, {"HANDLEEDGE", "#ffe600"}, {"SCROLL", "#000000"}, {"SCROLLHANDLE", "#ffffff"},
        {"VIEWPANA", "#000000"}, {"STATUS", "#000000"}},
       "QWidget { font-weight: bold; }\n"
       "QToolButton[checkable=\"true\"] { padding: 2px 1px; font-weight: normal; }\n"
       "QToolButton[checkable=\"true\"]:checked { font-weight: bold; }\n"
       "QStatusBar QLabel, #ViewPana QPushButton { font-weight: normal; }\n"
       "QPushButton, QComboBox, QToolButton[checkable=\"true\"], QCheckBox::indicator, QRadioButton::indicator { border-width: 2px; }\n"
       "QPushButton:focus, QComboBox:focus, QSlider:focus { outline: 2px solid #00e5ff; }\n"
       "QPushButton:disabled { border-style: dashed; }\n"
       "#sPanel1 { border-bottom: 2px solid #ffffff; }\n"},
      {"Мята",
       {{"WIN", "#ecf6f1"}, {"PANEL", "#f6fbf8"}, {"TEXT", "#1b3a2d"}, {"EDGE", "#a9d2be"}, {"ACCENT", "#23936a"},
        {"ACCENTTEXT", "#ffffff"}, {"SEL", "#cdeedd"}, {"SELTEXT", "#123626"}, {"MENUBAR", "#ffffff"}, {"MENU", "#ffffff"},
        {"BARTOP", "#ffffff"}, {"BARBOTTOM", "#dcf0e6"}, {"BAREDGE", "#a9d2be"}, {"BARHOVER", "#d7f1e4"},
        {"BARHOVEREDGE", "#8fd0b0"}, {"BARCHECKED", "#c3ead6"}, {"HEADTOP", "#3db382"}, {"HEADBOTTOM", "#23885f"},
        {"HEADTEXT", "#ffffff"}, {"LINK", "#1a7a53"}, {"BTNTOP", "#ffffff"}, {"BTNBOTTOM", "#e4f3eb"},
        {"BTNHOVERTOP", "#ffffff"}, {"BTNHOVERBOTTOM", "#d5f0e2"}, {"BTNPRESSED", "#c3ead6"}, {"DISBG", "#eef5f1"},
        {"DISEDGE", "#d4e6dc"}, {"DISABLED", "#92ab9e"}, {"MUTED", "#4d6d5e"}, {"FIELD", "#ffffff"}, {"TAB", "#e2f2e9"},
        {"TABHOVER", "#d5f0e2"}, {"GROOVE", "#d8ebe1"}, {"HANDLETOP", "#ffffff"}, {"HANDLEBOTTOM", "#e2f3ea"},
        {"HANDLEEDGE", "#6fb895"}, {"SCROLL", "#eef7f2"}, {"SCROLLHANDLE", "#b3dbc7"}, {"VIEWPANA", "#e2f2e9"},
        {"STATUS", "#dcefe5"}}},
      {"Слива",
       {{"WIN", "#2c2231"}, {"PANEL", "#35293b"}, {"TEXT", "#f3eaf6"}, {"EDGE", "#54425c"}, {"ACCENT", "#c27cf5"},
        {"ACCENTTEXT", "#1b1220"}, {"SEL", "#62437a"}, {"SELTEXT", "#ffffff"}, {"MENUBAR", "#33273a"}, {"MENU", "#3a2d41"},
        {"BARTOP", "#4b3556"}, {"BARBOTTOM", "#30223a"}, {"BAREDGE", "#1e1524"}, {"BARHOVER", "#5a4166"},
        {"BARHOVEREDGE", "#7a5a8a"}, {"BARCHECKED", "#4e3561"}, {"HEADTOP", "#9a5ac6"}, {"HEADBOTTOM", "#6c3a92"},
        {"HEADTEXT", "#ffffff"}, {"LINK", "#e0b3ff"}, {"BTNTOP", "#47374f"}, {"BTNBOTTOM", "#3d2f45"},
        {"BTNHOVERTOP", "#54415d"}, {"BTNHOVERBOTTOM", "#483751"}, {"BTNPRESSED", "#4e3561"}, {"DISBG", "#30253a"},
        {"DISEDGE", "#433649"}, {"DISABLED", "#8c7b93"}, {"MUTED", "#c2aecb"}, {"FIELD", "#241b29"}, {"TAB", "#3f3146"},
        {"TABHOVER", "#4b3a53"}, {"GROOVE", "#221a27"}, {"HANDLETOP", "#f3eaf6"}, {"HANDLEBOTTOM", "#d6c3dd"},
        {"HANDLEEDGE", "#1b1220"}, {"SCROLL", "#2f2535"}, {"SCROLLHANDLE", "#5c4866"}, {"VIEWPANA", "#33273a"},
        {"STATUS", "#241b29"}, {"STATUSTEXT", "#d9cbe0"}}},
  };
}

// Opened in binary mode, so the sheet's newlines are written as they are. A failed open leaves the
// stream failed and the write does nothing, so the single check after writing catches both a
// failed open and a failed write and throws with the path.
void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file << text;
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

// Writes directly rather than through Output, so these pictures do not add to Output's written
// count.
void writePng(const Bitmap& picture, const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  writePicture(picture, path, WriteOptions{});
}

}  // namespace

// For each skin the sheet is written first, so a palette missing a colour throws in sheetOf before
// any picture of that skin is written. The palette is then copied and its defaults filled again,
// because the glyph colours below read keys a palette may leave out, such as FIELDTEXT, which
// falls back to TEXT.
void drawSkins(Output& out) {
  for (const Skin& skin : skins()) {
    const std::filesystem::path dir = out.root() / "Skins" / skin.name;
    writeText(dir / "Options.dat", sheetOf(skin));
    Palette p = skin.colours;
    fillDefaults(p);
    const Rgb text = colour(p.at("FIELDTEXT")), accentText = colour(p.at("ACCENTTEXT")), accent = colour(p.at("ACCENT"));
    // The file names match the url(@SKIN@/...) references in the template. The down arrow takes
    // FIELDTEXT because combo boxes and spin boxes draw it inside a field.
    writePng(chevron(text, 'd'), dir / "arrow-down.png");
    writePng(chevron(colour(p.at("DISABLED")), 'd'), dir / "arrow-down-disabled.png");
    writePng(chevron(colour(p.at("TEXT")), 'u'), dir / "arrow-up.png");
    writePng(chevron(colour(p.at("TEXT")), 'r'), dir / "arrow-right.png");
    // The check box's tick is drawn in ACCENTTEXT because a checked indicator's background is
    // ACCENT. The menu tick uses TEXT, since the menu's checked indicator sets no background.
    writePng(checkMark(accentText), dir / "check.png");
    writePng(checkMark(colour(p.at("TEXT"))), dir / "check-menu.png");
    // The radio dot is drawn in ACCENT because the checked radio indicator sets only its border
    // colour, leaving the FIELD background behind the dot.
    writePng(dot(accent), dir / "dot.png");
    // The toolbar picture goes through Output, so it is counted, and its relative path
    // "Skins/<name>/toolbar.jpg" lands in the same folder as dir, since both start at the output
    // root.
    if (skin.toolbar != nullptr) out.jpeg(skin.toolbar(1600, 81), "Skins/" + std::string(skin.name) + "/toolbar.jpg", 90);
  }
}

}  // namespace virmeya::contentgen
