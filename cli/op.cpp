// virmeya-cli op NAME [key=value ...] IN OUT: one image operation on a picture file, read from the
// operations table (imaging/ops/operations.h) with its parameters, ranges and defaults.
#include <algorithm>
#include <cctype>
#include <iostream>

#include "cli/command.h"
#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"
#include "imaging/layered_image.h"
#include "imaging/ops/operations.h"

namespace virmeya::cli {
namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 127; only single-byte
// letters change, so a key in Cyrillic passes through as typed.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

void printList() {
  for (const ImageOperation& op : imageOperations()) {
    std::cout << op.name;
    if (op.params.empty()) std::cout << "  (без параметров)";
    std::cout << '\n';
    for (const OpParam& p : op.params) std::cout << "    " << describeOpParam(p) << '\n';
  }
}

constexpr const char* kUsageLine = "использование: virmeya-cli op ИМЯ [ключ=значение ...] ВХОД ВЫХОД; список операций: virmeya-cli op --list";

// Formats whose files carry no transparency: a picture with alpha is flattened onto white for them.
bool keepsAlpha(PictureFormat f) {
  return f != PictureFormat::Jpeg && f != PictureFormat::Pcx && f != PictureFormat::Pnm && f != PictureFormat::Wbmp;
}

// Checks run in order: list flag, argument count, operation name, each key=value, missing
// parameters, output format; only then is the file read, transformed and written, so usage errors
// never touch the disk.
int runOp(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--list" || args[0] == "-l")) {
    printList();
    return kOk;
  }
  if (args.size() < 3) return fail(kUsage, kUsageLine);
  const ImageOperation* op = findImageOperation(args[0]);
  if (op == nullptr) return fail(kUsage, "неизвестная операция «" + args[0] + "»; список операций: virmeya-cli op --list");

  OpValues values;
  // The parameters lie between the name at index 0 and the last two arguments, IN and OUT; with
  // five arguments i takes 1 and 2, and with three the loop does not run.
  for (std::size_t i = 1; i + 2 < args.size(); ++i) {
    const std::string& a = args[i];
    const std::size_t eq = a.find('=');
    // Refuses "radius", "=5" and "radius=": a key and a value must both be present.
    if (eq == std::string::npos || eq == 0 || eq + 1 == a.size()) {
      return fail(kUsage, "«" + a + "»: параметр задаётся как ключ=значение; " + kUsageLine);
    }
    // Only the key is lowered; the table's parameter names are compared as they stand.
    const std::string key = lower(a.substr(0, eq));
    std::string value = a.substr(eq + 1);
    const auto p = std::find_if(op->params.begin(), op->params.end(), [&](const OpParam& q) { return q.name == key; });
    if (p == op->params.end()) {
      std::string known;
      for (const OpParam& q : op->params) known += (known.empty() ? "" : ", ") + q.name;
      return fail(kUsage, "у операции " + op->name + " нет параметра «" + a.substr(0, eq) + "»" +
                              (known.empty() ? " (она без параметров)" : "; параметры: " + known));
    }
    // The check uses the lowered key, so "R=1 r=2" counts as the same parameter given twice.
    if (values.text.count(key)) return fail(kUsage, "параметр «" + key + "» задан дважды");
    const std::string why = checkOpValue(*p, value);
    if (!why.empty()) return fail(kUsage, op->name + ": " + key + "=" + a.substr(eq + 1) + ": " + why);
    values.text[key] = value;
  }
  // A parameter left out takes its fallback; an empty fallback marks it required.
  for (const OpParam& p : op->params) {
    if (values.text.count(p.name)) continue;
    if (p.fallback.empty()) return fail(kUsage, op->name + ": не задан обязательный параметр " + p.name + " (" + describeOpParam(p) + ")");
    values.text[p.name] = p.fallback;
  }
  const std::string& in = args[args.size() - 2];
  const std::string& out = args.back();
  const PictureFormat outFormat = formatForExtension(out);
  if (outFormat == PictureFormat::Unknown) {
    return fail(kUsage, "не удаётся определить формат по имени «" + out + "»; возможны расширения jpg, png, tif, gif, bmp, pcx, ico, cur, tga, ppm");
  }

  DecodedPicture picture;
  try {
    picture = readPicture(in);
  } catch (const ImagingError& e) {
    return fail(kCannotRead, e.what());
  }
  // A partly decoded picture is still processed; only a warning is printed.
  if (picture.incomplete) std::cerr << "virmeya-cli: предупреждение: «" << in << "»: " << picture.warning << '\n';
  try {
    op->run(picture.bitmap, values);
  } catch (const ImagingError& e) {
    // Size and argument errors from the operation count as usage errors; any other imaging error
    // exits with kCannotRead.
    return fail(e.kind() == ImagingErrorKind::TooLarge || e.kind() == ImagingErrorKind::InvalidArgument ? kUsage : kCannotRead,
                op->name + ": " + e.what());
  }
  if (picture.bitmap.hasAlpha() && !keepsAlpha(outFormat)) flattenAlphaOntoWhite(picture.bitmap);
  try {
    writePicture(picture.bitmap, out);
  } catch (const ImagingError& e) {
    return fail(kCannotWrite, e.what());
  }
  return kOk;
}

const CommandRegistration registration{
    {"op", "ИМЯ [ключ=значение ...] ВХОД ВЫХОД | --list",
     "выполняет одну операцию обработки над изображением (список операций и параметров: op --list)", runOp}};

}  // namespace
}  // namespace virmeya::cli
