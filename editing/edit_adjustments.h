// The Edit page's corrections without widgets: the five tabs and their values, the one adjustment a
// tab applies (to the small preview or to the photo), the angle box's reading, the crop proportions
// and the geometry of the crop selection.
#pragma once

#include <array>
#include <string_view>

#include "imaging/bitmap.h"

namespace virmeya {

// The tabs of EditPanel, in order.
enum class EditTab : int { Brightness = 0, Hues = 1, Balance = 2, Rotate = 3, Crop = 4 };
inline constexpr int kEditTabCount = 5;
// The tab captions ("Яркость" …) and their macro words ("brightness" …).
extern const std::array<std::string_view, kEditTabCount> kEditTabCaptions;
extern const std::array<std::string_view, kEditTabCount> kEditTabWords;
// The tab for a macro word; false when the word names none.
bool editTabFromWord(std::string_view word, EditTab* tab);

// Every slider of the page (all start at 0) and the crop tab's choices.
struct EditValues {
  int eBrid = 0, eCont = 0, eSat = 0;          // "Яркость": −100 … 100
  int eHue = 0, eLight = 0;                    // "Оттенки": −180 … 180, −100 … 100
  int eRed = 0, eGreen = 0, eBlue = 0;         // "Баланс": −250 … 250
  int alv = 0;                                 // "Поворот": −180 … 180, positive turns clockwise
  int props = 0;                               // "Кадрировать": proportion index 0 … 7
  bool asPort = false;                         // portrait column
};

// What one tab does to a picture with its own values only: brightness–contrast–saturation; hue
// shift with lightness (saturation unchanged); intensity per channel; a turn by −ALV degrees (the
// preview with antialiasing, the photo without, the new corners in `background`). The crop tab does
// nothing here. A turn by 0 leaves the picture as it is.
void applyEditTab(Bitmap& picture, EditTab tab, const EditValues& values, Bgr background, bool antialias);

// The angle box's text as the slider takes it: a whole number, anything else 0, limited to −180 … 180.
int angleFromText(std::string_view text);

// ---- crop proportions (height divided by width; a negative value is free)
struct CropProportion {
  std::string_view caption;
  double landscape;
  double portrait;
};
inline constexpr int kCropProportionCount = 8;
// The two columns are not reciprocals of each other (0.69 against 1.45): they are used as listed.
inline constexpr std::array<CropProportion, kCropProportionCount> kCropProportions = {{
    {"Свободные", -1.0, -1.0},
    {"Равные стороны", 1.0, 1.0},
    {"Золотое сечение", 0.618, 1.618},
    {"Для фото 9 x 13", 0.69, 1.45},
    {"Для фото 10 x 15", 0.667, 1.5},
    {"Для фото 15 x 21", 0.714, 1.4},
    {"Стандартный монитор", 0.75, 1.34},
    {"Монитор wide-screen", 0.5625, 1.78},
}};
// The value for an item and the portrait check; out-of-range items are free.
double cropRatio(int props, bool portrait);

// A selection rectangle in bitmap pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The selection made on entering the crop tab: a margin of round(0.05 × W) (halves to even) on all
// four sides, taken from the width.
PixelRect initialCropSelection(int width, int height);

// The selection brought to `ratio` (height per width; ≤ 0 leaves it as it is): the top-left corner
// and the width stay, the height follows; where the picture's bottom would be crossed both sides
// shrink together. An empty result stays empty.
PixelRect keepSelectionRatio(PixelRect rect, double ratio, int width, int height);

// A selection dragged from `anchor` to `point` (bitmap pixels, clamped to the picture), its height
// following its width when `ratio` > 0, limited to the picture. Empty when it has no area.
PixelRect dragSelection(int anchorX, int anchorY, int pointX, int pointY, double ratio, int width, int height);

// What a press on the picture takes hold of: a corner or a side of the selection (to resize it),
// its inside (to move it), or nothing of it (a new selection begins).
enum class SelectionGrip { None, Move, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The grip at a point (bitmap pixels, fractions allowed): within `reach` of a corner, of a side
// between the corners, or inside. Corners win over sides, sides over the inside.
SelectionGrip selectionGripAt(PixelRect rect, double x, double y, double reach);

// `start` with a corner or side grip dragged to `point` (bitmap pixels, clamped to the picture).
// A corner resizes from the opposite corner as dragSelection does. A side moves alone while the
// opposite side stays; the other two sides stay too when free, and with `ratio` > 0 they follow
// about the selection's middle line (height = width · ratio, kept inside the picture, the width
// giving way where the picture is too small). A side dragged across its opposite flips the
// selection. Empty when it has no area; other grips give `start`.
PixelRect resizeSelection(PixelRect start, SelectionGrip grip, int pointX, int pointY, double ratio, int width, int height);

}  // namespace virmeya
