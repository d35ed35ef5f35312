// virmeya-cli convert IN OUT, or IN... --output-dir DIR: reads any picture we read and writes it in the
// format of OUT's extension (or --format), keeping the photo's metadata. Several inputs show [i/n]
// progress on stderr; a file that fails is reported and the rest go on; the exit code is not zero
// when any failed.
#include <charconv>
#include <filesystem>
#include <iostream>

#include "cli/command.h"
#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"

namespace virmeya::cli {
namespace {

constexpr const char* kUsageLine =
    "использование: virmeya-cli convert ВХОД ВЫХОД | ВХОД... --output-dir ПАПКА [--format РАСШИРЕНИЕ] "
    "[--quality 1..100] [--smoothing 0..100] [--optimize] [--lossless] [--max-kb N] [--drop-gps]";
constexpr const char* kExtensions = "jpg, png, tif, gif, bmp, pcx, ico, cur, tga, ppm, webp";

// A whole decimal number within [lo, hi], or false.
bool parseInt(const std::string& text, int lo, int hi, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && value >= lo && value <= hi;
}

struct Settings {
  WriteOptions options;
  int maxKb = 0;  // 0: no size limit
};

// One file: read, then written whole or fitted under the size. Returns kOk or the failure's code,
// having printed the reason (with `prefix` in front, "[i/n] " in a batch).
void warnAbout(const DecodedPicture& picture, const std::filesystem::path& in, const std::string& prefix) {
  if (picture.incomplete) {
    std::cerr << "virmeya-cli: " << prefix << "предупреждение: «" << in.string() << "»: " << picture.warning << '\n';
  }
  if (!picture.notice.empty()) {
    std::cerr << "virmeya-cli: " << prefix << "предупреждение: «" << in.string() << "»: " << picture.notice << '\n';
  }
}

int convertOne(const std::filesystem::path& in, const std::filesystem::path& out, const Settings& settings,
               const std::string& prefix) {
  // Without a size to fit, the picture goes by rows where the formats allow it, never held whole.
  if (settings.maxKb == 0) {
    PhotoMetadata metadata = readMetadata(in);
    WriteOptions options = settings.options;
    options.metadata = &metadata;
    DecodedPicture report;
    try {
      if (convertPictureByRows(in, out, options, report)) {
        warnAbout(report, in, prefix);
        return kOk;
      }
    } catch (const ImagingError& e) {
      std::cerr << "virmeya-cli: " << prefix << e.what() << '\n';
      return e.kind() == ImagingErrorKind::WriteFailed ? kCannotWrite : kCannotRead;
    }
  }
  DecodedPicture picture;
  try {
    picture = readPicture(in);
  } catch (const ImagingError& e) {
    std::cerr << "virmeya-cli: " << prefix << e.what() << '\n';
    return kCannotRead;
  }
  warnAbout(picture, in, prefix);
  PhotoMetadata metadata = readMetadata(in);
  metadata.srgb = !picture.iccProfile.empty() && picture.notice.empty();
  WriteOptions options = settings.options;
  options.metadata = &metadata;
  try {
    if (settings.maxKb > 0) {
      const JpegFit fit = fitJpegSize(static_cast<std::size_t>(settings.maxKb) * 1024, [&](int quality) {
        options.jpeg.quality = quality;
        return encodePicture(picture.bitmap, PictureFormat::Jpeg, options);
      });
      if (!fit.fits) {
        std::cerr << "virmeya-cli: " << prefix << "«" << in.string() << "»: даже при качестве " << kJpegFitMinQuality
                  << " файл занимает " << (fit.file.size() + 1023) / 1024 << " КБ — больше " << settings.maxKb
                  << " КБ\n";
        return kCannotWrite;
      }
      options.jpeg.quality = fit.quality;
    }
    writePicture(picture.bitmap, out, options);
  } catch (const ImagingError& e) {
    std::cerr << "virmeya-cli: " << prefix << e.what() << '\n';
    return kCannotWrite;
  }
  return kOk;
}

int runConvert(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  Settings settings;
  WriteOptions& options = settings.options;
  std::string outputDir, format;
  bool qualityGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--optimize") {
      options.jpeg.optimize = true;
    } else if (a == "--lossless") {
      options.webp.lossless = true;
    } else if (a == "--drop-gps") {
      options.dropGps = true;
    } else if (a == "--output-dir" || a == "--format") {
      if (i + 1 >= args.size()) return fail(kUsage, "после " + a + " нужно значение; " + kUsageLine);
      (a == "--output-dir" ? outputDir : format) = args[++i];
    } else if (a == "--quality" || a == "--smoothing" || a == "--max-kb") {
      if (i + 1 >= args.size()) return fail(kUsage, "после " + a + " нужно число; " + kUsageLine);
      const bool quality = a == "--quality", size = a == "--max-kb";
      qualityGiven = qualityGiven || quality;
      int& target = quality ? options.jpeg.quality : size ? settings.maxKb : options.jpeg.smoothing;
      const int lo = quality || size ? 1 : 0, hi = size ? 1000000 : 100;
      if (!parseInt(args[++i], lo, hi, target)) {
        std::string message = a;
        message.append(": ожидается целое число от ").append(std::to_string(lo)).append(" до ");
        message.append(std::to_string(hi)).append(", получено «").append(args[i]).append("»");
        return fail(kUsage, message);
      }
    } else if (a.rfind("--", 0) == 0) {
      return fail(kUsage, "неизвестный параметр «" + a + "»; " + kUsageLine);
    } else {
      files.push_back(a);
    }
  }
  if (settings.maxKb > 0 && qualityGiven) return fail(kUsage, "--max-kb подбирает качество сам: --quality не нужен");
  options.webp.quality = options.jpeg.quality;
  if (!format.empty() && format[0] == '.') format.erase(0, 1);

  // The pairs to convert: one IN OUT, or every input into the folder.
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> jobs;
  if (outputDir.empty()) {
    if (files.size() != 2 || !format.empty()) return fail(kUsage, kUsageLine);
    jobs.emplace_back(files[0], files[1]);
  } else {
    if (files.empty()) return fail(kUsage, kUsageLine);
    std::error_code ec;
    if (!std::filesystem::is_directory(outputDir, ec)) {
      return fail(kCannotWrite, "папка «" + outputDir + "» не существует");
    }
    for (const std::string& in : files) {
      // Without --format each file keeps its format where we write it, else becomes a JPEG.
      std::string ext = format;
      if (ext.empty()) {
        const std::filesystem::path name(in);
        ext = formatForExtension(name) != PictureFormat::Unknown ? name.extension().string().substr(1) : "jpg";
      }
      jobs.emplace_back(in, std::filesystem::path(outputDir) / (std::filesystem::path(in).stem().string() + "." + ext));
    }
  }
  for (const auto& job : jobs) {
    const PictureFormat out = formatForExtension(job.second);
    if (out == PictureFormat::Unknown) {
      return fail(kUsage, "не удаётся определить формат по имени «" + job.second.string() + "»; возможны расширения " +
                              kExtensions);
    }
    if (settings.maxKb > 0 && out != PictureFormat::Jpeg) {
      return fail(kUsage, "--max-kb подбирает качество JPEG: «" + job.second.string() + "» не JPEG");
    }
  }

  int result = kOk;
  const std::size_t n = jobs.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::string prefix;
    if (n > 1 || !outputDir.empty()) {
      // Appended piece by piece: GCC 12 warns falsely about "[" + std::string.
      prefix.append(1, '[').append(std::to_string(i + 1)).append(1, '/').append(std::to_string(n)).append("] ");
      std::cerr << prefix << jobs[i].first.string() << " → " << jobs[i].second.string() << '\n';
    }
    const int code = convertOne(jobs[i].first, jobs[i].second, settings, prefix);
    if (result == kOk) result = code;
  }
  return result;
}

const CommandRegistration registration{
    {"convert",
     "ВХОД ВЫХОД | ВХОД... --output-dir ПАПКА [--format РАСШИРЕНИЕ] [--quality N] [--smoothing N] [--optimize] "
     "[--lossless] [--max-kb N] [--drop-gps]",
     "переводит изображения в формат по расширению ВЫХОДА или --format, сохраняя сведения о снимке (EXIF, XMP, "
     "IPTC); качество — для JPEG и WebP, сглаживание и оптимальное сжатие — для JPEG, сжатие без потерь — для "
     "WebP; --max-kb подбирает наибольшее качество JPEG, при котором файл не больше N КБ; --drop-gps убирает "
     "место съёмки; с --output-dir — много файлов, ход работы [i/n], ошибка одного не останавливает остальные",
     runConvert}};

}  // namespace
}  // namespace virmeya::cli
