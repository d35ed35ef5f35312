// virmeya-cli effect: Apply on one photo (or a batch) as the Effects page runs it — the effect, then
// the processing area or the opacity — with every control of the page and of the settings dialog
// settable by name.
#include <charconv>
#include <filesystem>
#include <iostream>

#include <QString>

#include "cli/command.h"
#include "cli/effect_options.h"
#include "imaging/codecs/codecs.h"
#include "imaging/errors.h"
#include "workspace/paths.h"

namespace virmeya::cli {

namespace {

// Reads the whole string as a decimal number with std::from_chars. Trailing characters, an empty
// string or a value outside [lo, hi] all give false; for example, "12x" stops at 'x', so ptr
// differs from end. After false, value may still have been changed, so callers use it only after
// true.
bool parseWhole(const std::string& text, long long lo, long long hi, long long& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && value >= lo && value <= hi;
}

// Sets one control from text in two steps: parseControlValue turns the text into a value, then
// setControlValue stores it in state, checked against the whole table. If either step fails, the
// result is a message quoting the control's minimum and maximum. On success it is an empty string.
template <class State>
std::string setByName(State& state, std::span<const Control<State>> table, const Control<State>& c,
                      const std::string& value) {
  const auto parsed = parseControlValue(c, value);
  if (!parsed || !setControlValue(state, table, c, *parsed)) {
    return std::string(c.name) + ": недопустимое значение «" + value + "» (допустимо от " + std::to_string(c.minimum) +
           " до " + std::to_string(c.maximum) + ")";
  }
  return {};
}

// Splits at the first '=', so the value may itself contain '='. A missing '=' or an empty name is
// refused. The name is looked up in the Effects page controls first and then in the settings
// dialog controls, so a name found in both tables sets the page's control.
std::string setControl(EffectOptions& o, const std::string& assignment) {
  const auto eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) return "--set ожидает ИМЯ=ЗНАЧЕНИЕ, а не «" + assignment + "»";
  const std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
  const auto page = effectsPanelControls();
  if (const auto* c = findControl(page, name)) return setByName(o.panel, page, *c, value);
  const auto dialog = filterSetupControls();
  if (const auto* c = findControl(dialog, name)) return setByName(o.setup, dialog, *c, value);
  return "неизвестный элемент управления «" + name + "»";
}

constexpr const char* kEffectUsage =
    "--category C --item I [--variant A] [--area N] [--opacity P] [--set ИМЯ=ЗНАЧЕНИЕ ...] [--content ПАПКА] "
    "[--seed N] ВХОД ВЫХОД | ... --output-dir ПАПКА ВХОД...";

}  // namespace

// Anything not starting with "--" is taken as a file. With withApply false, only --category,
// --item, --set and --content are accepted, and every other option is reported as unknown. Options
// take effect in the order given, so a later --set can overwrite a field an earlier option set.
// The result is the first error message, or empty.
std::string parseEffectOptions(const std::vector<std::string>& args, bool withApply, EffectOptions& o) {
  std::string categoryText, itemText, variantText, contentDir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      o.files.push_back(a);
      continue;
    }
    const bool takesValue = a == "--category" || a == "--item" || a == "--set" || a == "--content" ||
                            (withApply && (a == "--variant" || a == "--area" || a == "--opacity" ||
                                           a == "--seed" || a == "--output-dir"));
    if (!takesValue) return "неизвестный параметр «" + a + "»";
    if (i + 1 >= args.size()) return "после " + a + " нужно значение";
    const std::string& v = args[++i];
    long long n = 0;
    if (a == "--category") {
      categoryText = v;
    } else if (a == "--item") {
      itemText = v;
    } else if (a == "--variant") {
      variantText = v;
    } else if (a == "--area") {
      if (!parseWhole(v, 0, kAreaCount - 1, n)) return "--area: ожидается число от 0 до 6";
      o.panel.areaBox = static_cast<int>(n);
    } else if (a == "--opacity") {
      if (!parseWhole(v, 0, 255, n)) return "--opacity: ожидается число от 0 до 255";
      // Giving an opacity also switches opasCheck on, so the opacity step is requested along with
      // the value.
      o.panel.opasCheck = true;
      o.panel.opasBar = static_cast<int>(n);
    } else if (a == "--seed") {
      // The upper bound is the largest long long, because parseWhole reads into a signed type; the
      // result is then stored unsigned.
      if (!parseWhole(v, 0, 0x7FFFFFFFFFFFFFFFLL, n)) return "--seed: ожидается неотрицательное целое число";
      o.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--output-dir") {
      o.outputDir = v;
    } else if (a == "--content") {
      contentDir = v;
    } else if (a == "--set") {
      if (std::string e = setControl(o, v); !e.empty()) return e;
    }
  }
  // Category and item are looked up only after every argument is read, so they may appear anywhere
  // among the options.
  if (categoryText.empty() || itemText.empty()) return "нужны --category и --item";
  o.choice.category = findEffectCategory(categoryText);
  if (o.choice.category < 0) return "нет категории эффектов «" + categoryText + "»";
  o.choice.item = findEffectItem(o.choice.category, itemText);
  if (o.choice.item < 0) {
    return "в категории «" + std::string(effectCategory(o.choice.category).caption) + "» нет эффекта «" + itemText + "»";
  }
  // The page state is pointed at the chosen category and item, so the settings that Apply reads
  // match the choice.
  o.panel.megaTabs = o.choice.category;
  o.panel.setSelectorIndex(o.choice.category, o.choice.item);
  const EffectItem& item = effectItem(o.choice.category, o.choice.item);
  // Without --variant the selection rests where filling the strip leaves it: on the last thumbnail.
  o.choice.variant = item.showsPanel() ? 0 : item.thumbnailCount - 1;
  // --variant counts only for items without a panel; for panel items it is ignored and variant
  // stays 0. For an item with thumbnailCount 5, it accepts 0 to 4 and defaults to 4.
  if (!variantText.empty() && !item.showsPanel()) {
    long long n = 0;
    if (!parseWhole(variantText, 0, item.thumbnailCount - 1, n)) {
      return "--variant: у эффекта «" + std::string(item.caption) + "» варианты от 0 до " +
             std::to_string(item.thumbnailCount - 1);
    }
    o.choice.variant = static_cast<int>(n);
  }
  // contentRoot receives the --content folder, which is an empty string when the option is not
  // given.
  o.content.dir = contentRoot(QString::fromStdString(contentDir)).toStdString();
  return {};
}

namespace {

int runEffect(const std::vector<std::string>& args) {
  EffectOptions o;
  if (std::string e = parseEffectOptions(args, true, o); !e.empty()) {
    return fail(kUsage, e + "; использование: virmeya-cli effect " + kEffectUsage);
  }
  std::vector<std::pair<std::string, std::filesystem::path>> jobs;
  // Without --output-dir there is exactly one job; with it, each output keeps the input's file
  // name inside the folder.
  if (o.outputDir.empty()) {
    if (o.files.size() != 2) return fail(kUsage, std::string("нужны ВХОД и ВЫХОД; использование: virmeya-cli effect ") + kEffectUsage);
    jobs.emplace_back(o.files[0], o.files[1]);
  } else {
    if (o.files.empty()) return fail(kUsage, "нет входных файлов");
    std::error_code ec;
    // Any error from making the folder is left in ec and not checked here.
    std::filesystem::create_directories(o.outputDir, ec);
    for (const std::string& f : o.files) jobs.emplace_back(f, std::filesystem::path(o.outputDir) / std::filesystem::path(f).filename());
  }
  // Every output's extension is checked before any file is read, so one bad name stops the run
  // with nothing written.
  for (const auto& [in, out] : jobs) {
    if (formatForExtension(out) == PictureFormat::Unknown) return fail(kUsage, "не удаётся определить формат по имени «" + out.string() + "»");
  }
  // One context is built once and shared by every file, so all of them use the same settings and
  // seed.
  const EffectContext context{o.panel, o.setup, o.content, nullptr, o.seed};
  // Each failure overwrites worst with its code, so the run ends with the code of the last
  // failure. For example, a read failure followed by a write failure returns kCannotWrite.
  int worst = kOk;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const auto& [in, out] = jobs[i];
    if (jobs.size() > 1) std::cerr << "[" << i + 1 << "/" << jobs.size() << "] " << in << '\n';
    DecodedPicture picture;
    try {
      picture = readPicture(in);
    } catch (const ImagingError& e) {
      worst = fail(kCannotRead, e.what());
      continue;
    }
    // The alpha channel is dropped before the effect, so renderEffect always gets a picture
    // without transparency.
    picture.bitmap.dropAlpha();
    Bitmap result;
    const ApplyOutcome outcome = renderEffect(picture.bitmap, o.choice, context, kWhite, result);
    if (!outcome) {
      // Nothing half-done is written.
      worst = fail(kCannotRead, in + ": " + outcome.message);
      // A single job stops at once; in a batch, the remaining files go on.
      if (jobs.size() == 1) return worst;
      continue;
    }
    try {
      writePicture(result, out);
    } catch (const ImagingError& e) {
      worst = fail(kCannotWrite, e.what());
    }
  }
  return worst;
}

// Registration adds the command to the table during static initialisation, before main runs.
const CommandRegistration registration{
    {"effect", kEffectUsage,
     "применяет эффект к фотографии, как кнопка OK страницы «Эффекты» (категория, эффект, вариант, область, "
     "прозрачность, настройки)",
     runEffect}};

}  // namespace
}  // namespace virmeya::cli
