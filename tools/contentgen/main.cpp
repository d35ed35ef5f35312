// virmeya-contentgen OUTDIR: draws every content picture of the program into OUTDIR.
#include <cstdio>
#include <exception>
#include <iterator>

#include "imaging/codecs/codecs.h"
#include "imaging/parallel.h"
#include "tools/contentgen/contentgen.h"

namespace virmeya::contentgen {

// Builds the target under the output root and creates any missing parent folders first, so a
// nested relative path such as "Skins/<name>/toolbar.jpg" can be written on an empty output
// directory. The counter grows only after writePicture returns, so a write that throws is not
// counted.
void Output::jpeg(const Bitmap& picture, const std::string& relative, int quality) {
  const std::filesystem::path path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  WriteOptions options;
  options.jpeg.quality = quality;
  options.jpeg.optimize = true;
  writePicture(picture, path, options);
  ++written_;
}

}  // namespace virmeya::contentgen

int main(int argc, char** argv) {
  using namespace virmeya::contentgen;
  // Exactly one argument, the output folder, is accepted; anything else prints the usage line and
  // exits with 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: virmeya-contentgen OUTDIR\n");
    return 1;
  }
  try {
    Output out{std::filesystem::path(argv[1])};
    // The sets write different files, so they are drawn as independent tasks on the executor.
    void (*const sets[])(Output&) = {drawAreaMasks, drawGradients, drawColorLights, drawCatalogueSamples,
                                      drawSkins, drawAboutBanner, writeHelp,
                                      drawNightGlows, drawLights, drawSpecLights, drawSpotlights,
                                      drawStars, drawAtmosphere, drawFireLight};
    // The lambda receives a range of set indices [i0, i1) and calls each set in it with the shared
    // Output.
    virmeya::parallelRows(static_cast<int>(std::size(sets)), [&](int i0, int i1) {
      for (int i = i0; i < i1; ++i) sets[i](out);
    }, 1);
    // The count comes from Output::written(), so it includes only pictures that went through
    // Output.
    std::printf("virmeya-contentgen: %d pictures in %s\n", out.written(), argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "virmeya-contentgen: %s\n", e.what());
    return 2;
  }
  return 0;
}
