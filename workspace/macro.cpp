// The macro interpreter and its command table.
#include "workspace/macro.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <ostream>
#include <utility>

#include "workspace/edit_tool.h"
#include "workspace/effects_tool.h"
#include "workspace/page_tool.h"
#include "workspace/saving.h"
#include "workspace/studio.h"

namespace virmeya {
namespace {

QString fromUtf8(const char* s) { return QString::fromUtf8(s); }

// ---- the commands

void openCommand(MacroContext& c, const MacroArgs& a) {
  // The path is taken relative to the script's folder unless it is absolute. A failed open stops
  // the script through MacroError. An incomplete photo only writes the message to `err`, and the
  // script goes on.
  const OpenResult r = c.studio.openPhoto(c.resolve(a.words.at(0)));
  if (r.status == OpenResult::Status::Failed) throw MacroError(r.message);
  if (r.status == OpenResult::Status::Incomplete) c.err << r.message.toStdString() << '\n';
}

// The empty list is refused before the index is parsed, because the range 0 … count − 1 would be
// empty. With three recent files, only the words 0, 1 and 2 pass intWord.
void openRecentCommand(MacroContext& c, const MacroArgs& a) {
  const int count = static_cast<int>(c.studio.recentStrip().size());
  if (count == 0) throw MacroError(QStringLiteral("список недавних файлов пуст"));
  c.studio.selectRecent(a.intWord(0, 0, count - 1));
  const OpenResult r = c.studio.openSelectedRecent();
  if (r.status == OpenResult::Status::Failed) throw MacroError(r.message);
  if (r.status == OpenResult::Status::Incomplete) c.err << r.message.toStdString() << '\n';
}

void pageCommand(MacroContext& c, const MacroArgs& a) {
  Page page;
  // Only the five page words listed in the message are accepted. The page then changes exactly as
  // a press of its toolbar button would change it.
  if (!pageFromWord(a.words.at(0), &page)) {
    throw MacroError(QStringLiteral("неизвестная страница «%1»: open, edit, effects, montage или decor")
                         .arg(a.words.at(0)));
  }
  c.studio.pressPageButton(page);
}

void undoCommand(MacroContext& c, const MacroArgs&) {
  // Undo reports false when there is nothing to undo, so a script that expects a step to exist
  // fails at this line rather than going on silently.
  if (!c.studio.undo()) throw MacroError(QStringLiteral("отменять нечего: команда «Отменить» недоступна"));
}

void redoCommand(MacroContext& c, const MacroArgs&) {
  if (!c.studio.redo()) throw MacroError(QStringLiteral("повторять нечего: команда «Повторить» недоступна"));
}

void revertCommand(MacroContext& c, const MacroArgs&) {
  const OpenResult r = c.studio.revert();
  if (r.status == OpenResult::Status::Failed) throw MacroError(r.message);
  if (r.status == OpenResult::Status::Incomplete) c.err << r.message.toStdString() << '\n';
}

void viewCommand(MacroContext& c, const MacroArgs& a) {
  // The file shows every visible layer, as the window shows them, and not only the current layer.
  const SaveResult r = c.studio.saveView(c.resolve(a.words.at(0)));
  if (!r.ok) throw MacroError(QStringLiteral("не удалось сохранить файл: ") + r.message);
}

// The JSON is compact and ends with one newline, so each `state` is exactly one line of `out` that
// a test can read line by line.
void stateCommand(MacroContext& c, const MacroArgs&) { c.out << studioStateJson(c.studio).toStdString() << '\n'; }

// set NAME=VALUE ...: a control of any tool, as the user would set it.
void setCommand(MacroContext& c, const MacroArgs& a) {
  // `set` accepts no plain words (maxWords is 0), so a call without any NAME=VALUE pair has
  // nothing to do and is refused.
  if (a.options.empty()) throw MacroError(QStringLiteral("set: нужно ИМЯ=ЗНАЧЕНИЕ"));
  for (const auto& [name, text] : a.options) {
    PageTool* owner = nullptr;
    // Every tool is asked, and the last tool in registry order that knows the name owns it. Each
    // pair is resolved and set on its own, so pairs before a failing one stay applied.
    for (const MacroTool* tool : macroTools()) {
      if (tool->controls != nullptr && tool->controls(c.studio).hasControl(name)) owner = &tool->controls(c.studio);
    }
    if (owner == nullptr) throw MacroError(QStringLiteral("set: неизвестный элемент управления «%1»").arg(name));
    // setControlText also returns false while a job runs, so in that case this message reports a
    // refused change, not a bad value.
    if (!owner->setControlText(name, text)) {
      throw MacroError(QStringLiteral("set: недопустимое значение %1=%2").arg(name, text));
    }
  }
}

// The fields are, in order: name, usage, summary, fewest and most plain words, handler, and
// accepted keys. Only `set` takes keys, and its "*" lets any key through to setCommand.
const MacroTool kStudioTool{
    "studio",
    {
        {"open", "PATH", "открыть фотографию (как выбор в диалоге «Открыть»)", 1, 1, openCommand},
        {"open-recent", "INDEX", "выделить недавний файл (с 0) и нажать «Открыть выбранный файл»", 1, 1,
         openRecentCommand},
        {"page", "open|edit|effects|montage|decor", "кнопка страницы на панели инструментов", 1, 1, pageCommand},
        {"undo", "", "Правка > Отменить", 0, 0, undoCommand},
        {"redo", "", "Правка > Повторить", 0, 0, redoCommand},
        {"revert", "", "Правка > Вернуться к исходному", 0, 0, revertCommand},
        {"view", "PATH", "записать то, что показывает окно (все видимые слои)", 1, 1, viewCommand},
        {"state", "", "состояние студии одной строкой JSON", 0, 0, stateCommand},
        {"set", "ИМЯ=ЗНАЧЕНИЕ ...",
         "задаёт элементы управления страниц и окон по имени (число, on/off, пункт списка, RRGGBB)", 0, 0, setCommand,
         "*"},
    },
};

// A key is nonempty and made only of letters, digits, '-' and '_'. So "quality=80" is a pair,
// while "a/b=1" or "x.y=2" stays a plain word.
bool isOptionKey(const QString& key) {
  if (key.isEmpty()) return false;
  for (QChar ch : key) {
    if (!(ch.isLetterOrNumber() || ch == QLatin1Char('-') || ch == QLatin1Char('_'))) return false;
  }
  return true;
}

// Anything that is not a whole integer, or lies outside [lo, hi], raises MacroError naming `what`.
// For example, "7" with the range 0 … 5 fails, and so does "abc".
int parseInt(const QString& text, int lo, int hi, const QString& what) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < lo || v > hi) {
    throw MacroError(QStringLiteral("%1: ожидается целое число от %2 до %3, а не «%4»").arg(what).arg(lo).arg(hi).arg(text));
  }
  return v;
}

QJsonObject menuState(bool enabled, const QString& caption) {
  return QJsonObject{{QStringLiteral("enabled"), enabled}, {QStringLiteral("caption"), caption}};
}

}  // namespace

// The list is built once, on the first call, and fixes the registry order. Both `set` and `state`
// walk it, so a later tool overrides an earlier one.
const std::vector<const MacroTool*>& macroTools() {
  static const std::vector<const MacroTool*> tools = {&kStudioTool, &savingMacroTool(), &effectsMacroTool(), &editMacroTool()};
  return tools;
}

const std::vector<MacroCommand>& macroCommands() {
  // Every tool's commands are copied into one flat list the first time it is needed. Later calls
  // return the same list.
  static const std::vector<MacroCommand> all = [] {
    std::vector<MacroCommand> list;
    for (const MacroTool* tool : macroTools()) list.insert(list.end(), tool->commands.begin(), tool->commands.end());
    return list;
  }();
  return all;
}

std::string macroCommandsHelp() {
  std::string text;
  for (const MacroCommand& c : macroCommands()) {
    // A command with an empty usage gets no space after its name. For example, undo prints as "
    // undo", then a newline, six spaces and its summary.
    text += std::string("  ") + c.name + (*c.usage ? " " : "") + c.usage + "\n      " + c.summary + '\n';
  }
  return text;
}

QString MacroArgs::option(const QString& key, const QString& fallback) const {
  // When a key appears twice, the first pair wins here.
  for (const auto& [k, v] : options) {
    if (k == key) return v;
  }
  return fallback;
}

bool MacroArgs::hasOption(const QString& key) const {
  for (const auto& kv : options) {
    if (kv.first == key) return true;
  }
  return false;
}

int MacroArgs::intOption(const QString& key, int fallback, int lo, int hi) const {
  // An absent key returns `fallback` without any range check; only a written value must lie in
  // [lo, hi].
  if (!hasOption(key)) return fallback;
  return parseInt(option(key), lo, hi, key);
}

int MacroArgs::intWord(int index, int lo, int hi) const {
  // The word is named 1-based in the message, so index 0 is reported as "аргумент 1".
  return parseInt(words.at(index), lo, hi, QStringLiteral("аргумент %1").arg(index + 1));
}

QString MacroContext::resolve(const QString& path) const {
  // An absolute path, or a context with no base folder, is returned as it is.
  if (baseDir.isEmpty() || QDir::isAbsolutePath(path)) return path;
  return QDir(baseDir).filePath(path);
}

// Tokens end at whitespace outside quotes. A '#' starts a comment only where a token would begin,
// so "a#b" stays one word. For example, `set name="a b" # x` gives "set" and the unquoted "name=a
// b".
std::vector<MacroToken> tokenizeMacroLine(const QString& line) {
  std::vector<MacroToken> tokens;
  qsizetype i = 0;
  const qsizetype n = line.size();
  while (i < n) {
    while (i < n && line.at(i).isSpace()) ++i;
    if (i >= n || line.at(i) == QLatin1Char('#')) break;
    MacroToken token;
    while (i < n && !line.at(i).isSpace()) {
      const QChar ch = line.at(i);
      // A quote may open anywhere in a word, and the quoted text joins the word. So a"b c"d
      // becomes the single word "ab cd", and only a leading quote marks the token as quoted.
      if (ch == QLatin1Char('"')) {
        // A word that opens with a quote is a plain word; key="a value" stays a key=value pair.
        if (token.text.isEmpty()) token.quoted = true;
        ++i;
        bool closed = false;
        while (i < n) {
          QChar q = line.at(i++);
          if (q == QLatin1Char('"')) {
            closed = true;
            break;
          }
          if (q == QLatin1Char('\\') && i < n) q = line.at(i++);
          token.text.append(q);
        }
        // Running off the end of the line inside quotes is an error; the partial word is never
        // used.
        if (!closed) throw MacroError(QStringLiteral("не закрыта кавычка"));
      } else {
        token.text.append(ch);
        ++i;
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

MacroInterpreter::MacroInterpreter(Studio& studio, std::ostream& out, std::ostream& err, QString baseDir)
    : context_{studio, out, err, std::move(baseDir)} {}

void MacroInterpreter::runLine(const QString& line) {
  const std::vector<MacroToken> tokens = tokenizeMacroLine(line);
  if (tokens.empty()) return;
  const QString name = tokens.front().text;
  const MacroCommand* command = nullptr;
  // The search does not stop at the first match, so if two tools registered the same name, the
  // later one in registry order would run.
  for (const MacroCommand& c : macroCommands()) {
    if (name == fromUtf8(c.name)) command = &c;
  }
  if (!command) throw MacroError(QStringLiteral("неизвестная команда «%1»").arg(name));
  MacroArgs args;
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const MacroToken& t = tokens[i];
    // Only the first '=' splits, so "a=b=c" is key "a" with value "b=c". Because eq must be above
    // 0, "=x" stays a plain word, as does any quoted token.
    const qsizetype eq = t.quoted ? -1 : t.text.indexOf(QLatin1Char('='));
    if (eq > 0 && isOptionKey(t.text.left(eq))) {
      args.options.emplace_back(t.text.left(eq), t.text.mid(eq + 1));
    } else {
      args.words.append(t.text);
    }
  }
  // A command's accepted keys are one space-separated string; an empty string accepts none.
  const QStringList accepted = fromUtf8(command->options).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (const auto& kv : args.options) {
    if (!accepted.contains(kv.first) && !accepted.contains(QStringLiteral("*"))) {
      throw MacroError(QStringLiteral("%1: неизвестный параметр «%2»").arg(name, kv.first));
    }
  }
  const int words = static_cast<int>(args.words.size());
  // Keys and word counts are both checked before the handler runs, so a refused line changes
  // nothing in the studio.
  if (words < command->minWords || words > command->maxWords) {
    const QString usage = fromUtf8(command->usage);
    throw MacroError(QStringLiteral("%1: ожидается %2").arg(name, usage.isEmpty() ? QStringLiteral("без аргументов")
                                                                                      : name + QLatin1Char(' ') + usage));
  }
  command->run(context_, args);
}

std::optional<MacroFailure> MacroInterpreter::runScript(const QString& text) {
  // The text is split on '\n' alone, with one trailing '\r' dropped, so CRLF scripts behave like
  // LF ones.
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = lines.at(i);
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    try {
      // Any std::exception ends the run, not just MacroError, and is reported with its 1-based
      // line. Lines that ran before it keep their effects.
      runLine(line);
    } catch (const std::exception& e) {
      return MacroFailure{static_cast<int>(i + 1), QString::fromUtf8(e.what())};
    }
  }
  return std::nullopt;
}

QString studioStateJson(const Studio& studio) {
  // The photo and the committed image are read from the const studio, so building the state
  // changes nothing in it.
  const LayeredImage& image = std::as_const(studio).image();
  const Bitmap& photo = image.photo().bitmap;
  const Bitmap& committed = studio.committedImage();
  QJsonObject o;
  o.insert(QStringLiteral("width"), photo.width());
  o.insert(QStringLiteral("height"), photo.height());
  o.insert(QStringLiteral("layers"), image.layerCount());
  o.insert(QStringLiteral("current_layer"), image.currentLayer());
  o.insert(QStringLiteral("mode"), studio.mode());
  o.insert(QStringLiteral("page"), fromUtf8(pageWord(studio.page())));
  o.insert(QStringLiteral("modified"), studio.modifiedFlag());
  o.insert(QStringLiteral("template_preview"), studio.templatePreviewFlag());
  o.insert(QStringLiteral("undo_menu"), menuState(studio.undoMenuEnabled(), studio.undoCaption()));
  o.insert(QStringLiteral("redo_menu"), menuState(studio.redoMenuEnabled(), studio.redoCaption()));
  o.insert(QStringLiteral("undo_button"), QJsonObject{{QStringLiteral("enabled"), studio.undoButtonEnabled()}});
  o.insert(QStringLiteral("redo_button"), QJsonObject{{QStringLiteral("enabled"), studio.redoButtonEnabled()}});
  o.insert(QStringLiteral("committed_width"), committed.width());
  o.insert(QStringLiteral("committed_height"), committed.height());
  // The comparison checks whether CommittedImage still holds the photo's pixels, which several
  // page handlers reset it to.
  o.insert(QStringLiteral("committed_equals_layer0"), committed.samePixels(photo));
  o.insert(QStringLiteral("hint"), studio.hint());
  o.insert(QStringLiteral("recent"), QJsonArray::fromStringList(studio.recentList()));
  o.insert(QStringLiteral("zoom"), studio.zoom());
  o.insert(QStringLiteral("size_text"), studio.sizeText());
  o.insert(QStringLiteral("zoom_text"), studio.zoomText());
  o.insert(QStringLiteral("picture_commands"), studio.pictureCommandsEnabled());
  // Each tool adds its own fields after the studio's fields, in registry order. A tool writing an
  // existing key replaces that key's value.
  for (const MacroTool* tool : macroTools()) {
    if (tool->state != nullptr) tool->state(studio, o);
  }
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace virmeya
