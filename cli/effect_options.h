// The options the commands `effect` and `thumbnails` share: the effect chosen, the controls set by
// name and the content root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "effects/content_root.h"
#include "effects/apply.h"

namespace virmeya::cli {

struct EffectOptions {
  EffectChoice choice;
  EffectsPanel panel;
  FilterSetupValues setup;
  ContentRoot content;
  std::optional<std::uint64_t> seed = std::nullopt;
  std::string outputDir;
  std::vector<std::string> files;
};

// Parses the arguments; returns an empty string or the reason they are refused (a usage error).
// `withApply` admits --variant, --area, --opacity, --seed and --output-dir.
std::string parseEffectOptions(const std::vector<std::string>& args, bool withApply, EffectOptions& options);

}  // namespace virmeya::cli
