// The Image menu's one-click commands.
#include "editing/image_commands.h"

#include <array>

#include "imaging/layered_image.h"
#include "imaging/ops/colour_adjust.h"
#include "imaging/ops/filters.h"
#include "imaging/ops/geometry.h"
#include "imaging/pixel.h"

namespace virmeya {

namespace {

// imageCommandInfo indexes this array by the enum's value, so the rows must stay in the order of
// ImageCommand.
const std::array<ImageCommandInfo, kImageCommandCount> kCommands = {{
    {ImageCommand::Mirror, "mirror", "N39", "Зеркально", "Отменить зеркальное отражение", true, true},
    {ImageCommand::FlipVertical, "flip", "N41", "Вертикально", "Отменить вертикальное отражение", true, true},
    {ImageCommand::Monochrome, "mono", "N29", "Сделать монохромным", "Отменить монохромный эффект", true, false},
    {ImageCommand::Sharpen, "sharpen", "N34", "Повысить резкость", "Отменить повышение резкости", false, false},
    {ImageCommand::Shadow, "shadow", "N40", "Добавить тень", "Отменить добавление тени", true, false},
}};

constexpr int kShadowIntensity = 100;

}  // namespace

const ImageCommandInfo& imageCommandInfo(ImageCommand command) { return kCommands[static_cast<std::size_t>(command)]; }

// Linear search by exact word; the first match is returned.
const ImageCommandInfo* findImageCommand(std::string_view word) {
  for (const ImageCommandInfo& c : kCommands) {
    if (c.word == word) return &c;
  }
  return nullptr;
}

ShadowSize shadowSizeFor(int width) {
  const int r = roundEvenInt(width / 70.0);
  return ShadowSize{r, roundEvenInt(r * 0.8)};
}

void runImageCommand(Bitmap& picture, ImageCommand command) {
  switch (command) {
    case ImageCommand::Mirror: Flip(picture, FlipDirection::Horizontal); break;
    case ImageCommand::FlipVertical: Flip(picture, FlipDirection::Vertical); break;
    case ImageCommand::Monochrome: ConvertToGray(picture); break;
    case ImageCommand::Sharpen: Sharpen(picture, kSharpenIntensity, kSharpenNeighbourhood); break;
    case ImageCommand::Shadow: {
      const ShadowSize s = shadowSizeFor(picture.width());
      // SoftShadow returns a new, larger bitmap that replaces the picture; the shadow is offset
      // right and down by the same amount.
      picture = SoftShadow(picture, s.radius, s.offset, s.offset, kBlack, kShadowIntensity);
      // The shadow ends as grey tones on a white margin: the transparency is mixed with white.
      flattenAlphaOntoWhite(picture);
      break;
    }
  }
}

}  // namespace virmeya
