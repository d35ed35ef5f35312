// The one-click commands of the menu "Изображение" on a picture: mirror, vertical flip, grey,
// sharpening and the soft drop shadow flattened onto white.
#pragma once

#include <string_view>

#include "imaging/bitmap.h"

namespace virmeya {

enum class ImageCommand { Mirror, FlipVertical, Monochrome, Sharpen, Shadow };
inline constexpr int kImageCommandCount = 5;

struct ImageCommandInfo {
  ImageCommand command;
  std::string_view word;         // the macro word: mirror, flip, mono, sharpen, shadow
  std::string_view menuName;     // the menu item's object name
  std::string_view caption;      // the menu item
  std::string_view undoCaption;  // what the Undo item says afterwards
  bool refreshesPreview;         // the Edit preview is rebuilt afterwards
  bool previewBeforeCommit;      // the preview is rebuilt before CommittedImage is set
};
const ImageCommandInfo& imageCommandInfo(ImageCommand command);
// By macro word; nullptr when there is none.
const ImageCommandInfo* findImageCommand(std::string_view word);

// The shadow of a picture `width` pixels wide: radius round(W / 70) and offset round(0.8 · radius),
// both with halves to the even neighbour.
struct ShadowSize {
  int radius = 0;
  int offset = 0;
  friend bool operator==(const ShadowSize&, const ShadowSize&) = default;
};
ShadowSize shadowSizeFor(int width);

// Sharpening as the menu asks for it: intensity 10 over a neighbourhood of 4.
inline constexpr int kSharpenIntensity = 10;
inline constexpr int kSharpenNeighbourhood = 4;

// Runs the command on the picture (the shadow replaces it by a larger one, flattened onto white).
void runImageCommand(Bitmap& picture, ImageCommand command);

}  // namespace virmeya
