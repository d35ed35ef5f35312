// The macro language: words, quotes, comments, key=value, errors with line numbers, and `state`.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sstream>

#include "imaging/codecs/codecs.h"
#include "workspace/macro.h"
#include "workspace/studio.h"

using namespace virmeya;

namespace {

// Turns UTF-8 literals, including the Cyrillic ones, into QString.
QString q(const char* s) { return QString::fromUtf8(s); }

TEST(MacroTokens, WordsQuotesAndComments) {
  // Leading spaces are skipped and the quoted path loses its quotes, with \" turned into ". The
  // trailing # comment is dropped, which leaves three tokens.
  const auto t = tokenizeMacroLine(q(R"(  open "/мои фото/a \"1\".jpg" level=3 # comment)"));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].text, q("open"));
  EXPECT_EQ(t[1].text, q(R"(/мои фото/a "1".jpg)"));
  EXPECT_TRUE(t[1].quoted);
  EXPECT_EQ(t[2].text, q("level=3"));
  EXPECT_TRUE(tokenizeMacroLine(q("# only a comment")).empty());
  EXPECT_TRUE(tokenizeMacroLine(q("   ")).empty());
  EXPECT_EQ(tokenizeMacroLine(q("save a#b.png"))[1].text, q("a#b.png"));  // # inside a word is kept
  // A quoted value keeps its key: item="Цветовой тон" is one key=value word.
  const auto kv = tokenizeMacroLine(q(R"(effect item="Цветовой тон" "x=1")"));
  ASSERT_EQ(kv.size(), 3u);
  EXPECT_EQ(kv[1].text, q("item=Цветовой тон"));
  EXPECT_FALSE(kv[1].quoted);
  EXPECT_TRUE(kv[2].quoted);
  // A quote that is never closed makes the tokenizer throw instead of returning a partial word.
  EXPECT_THROW(tokenizeMacroLine(q(R"(open "unclosed)")), MacroError);
}

// Every run builds a new interpreter on the same studio and streams. dir.path() is the base for
// relative names, so "open a.png" finds the file written into dir.
class MacroTest : public ::testing::Test {
 protected:
  std::optional<MacroFailure> run(const char* script) {
    MacroInterpreter interpreter(studio, out, err, dir.path());
    return interpreter.runScript(q(script));
  }
  // Takes the last line printed. Searching backwards from size() − 2 skips the final newline: for
  // "A\nB\n" it finds index 1 and yields "B\n". With a single line, npos makes it start at 0.
  QJsonObject lastState() {
    const std::string text = out.str();
    const std::size_t start = text.rfind('\n', text.size() - 2);
    const std::string line = text.substr(start == std::string::npos ? 0 : start + 1);
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
  }
  QTemporaryDir dir;
  Studio studio;
  std::ostringstream out, err;
};

TEST_F(MacroTest, ErrorsStopTheRunWithTheLineNumber) {
  struct Case { const char* script; int line; const char* text; };
  const Case cases[] = {
      {"state\n\nfrobnicate\nstate\n", 3, "неизвестная команда"},
      {"page sideways\n", 1, "неизвестная страница"},
      {"# nothing yet\nundo\n", 2, "недоступна"},
      {"redo\n", 1, "недоступна"},
      {"open\n", 1, "open PATH"},
      {"state extra\n", 1, "без аргументов"},
      {"open missing.png\n", 1, "Не удалось открыть файл"},
      {"open-recent 0\n", 1, "пуст"},
      {"state\nundo level=2\n", 2, "неизвестный параметр «level»"},
  };
  for (const Case& c : cases) {
    // The output is cleared between cases, so each case's printed output starts empty.
    out.str({});
    const auto failure = run(c.script);
    ASSERT_TRUE(failure) << c.script;
    EXPECT_EQ(failure->line, c.line) << c.script;
    EXPECT_TRUE(failure->message.contains(q(c.text))) << failure->message.toStdString();
  }
}

// Exactly one newline in the output shows that open and page print nothing and that state prints a
// single JSON line.
TEST_F(MacroTest, StatePrintsOneJsonLineWithTheListedKeys) {
  writePicture(Bitmap(30, 20, Bgr{10, 20, 30}), dir.filePath(q("a.png")).toStdString());
  ASSERT_FALSE(run("open a.png\npage effects\nstate\n"));
  const std::string text = out.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  const QJsonObject s = lastState();
  const char* keys[] = {"width", "height", "layers", "current_layer", "mode", "page", "modified",
                        "template_preview", "undo_menu", "redo_menu", "undo_button", "redo_button",
                        "committed_width", "committed_height", "committed_equals_layer0", "hint", "recent"};
  for (const char* k : keys) EXPECT_TRUE(s.contains(q(k))) << k;
  EXPECT_EQ(s.value(q("width")).toInt(), 30);
  EXPECT_EQ(s.value(q("height")).toInt(), 20);
  EXPECT_EQ(s.value(q("page")).toString(), q("effects"));
  EXPECT_EQ(s.value(q("mode")).toInt(), 1);
  EXPECT_TRUE(s.value(q("committed_equals_layer0")).toBool());
  EXPECT_EQ(s.value(q("undo_menu")).toObject().value(q("caption")).toString(), q("Отменить"));
  EXPECT_FALSE(s.value(q("undo_button")).toObject().value(q("enabled")).toBool());
  // The opened file becomes the first entry of the recent list, stored as the full path in dir.
  EXPECT_EQ(s.value(q("recent")).toArray().at(0).toString(), dir.filePath(q("a.png")));
}

// Revert, undo and redo leave the revert step on the undo menu with the redo button disabled. The
// save clears the modified flag and writes the original pixels.
TEST_F(MacroTest, RevertUndoRedoAndSaveDriveTheSameModel) {
  writePicture(Bitmap(8, 6, Bgr{10, 20, 30}), dir.filePath(q("a.png")).toStdString());
  ASSERT_FALSE(run("open a.png\nrevert\nundo\nredo\nsave out.png\nstate\n"));
  const QJsonObject s = lastState();
  EXPECT_EQ(s.value(q("undo_menu")).toObject().value(q("caption")).toString(), q("Отменить возврат к исходному"));
  EXPECT_TRUE(s.value(q("undo_menu")).toObject().value(q("enabled")).toBool());
  EXPECT_FALSE(s.value(q("redo_button")).toObject().value(q("enabled")).toBool());
  EXPECT_FALSE(s.value(q("modified")).toBool());  // saved
  EXPECT_TRUE(readPicture(dir.filePath(q("out.png")).toStdString()).bitmap.samePixels(Bitmap(8, 6, Bgr{10, 20, 30})));
}

TEST(MacroTable, EveryCommandIsNamedOnceAndDocumented) {
  QStringList names;
  // Each name may appear once, must have a summary, and must allow no more minimum words than
  // maximum words.
  for (const MacroCommand& c : macroCommands()) {
    EXPECT_FALSE(names.contains(q(c.name))) << c.name;
    names << q(c.name);
    EXPECT_NE(std::string(c.summary), "");
    EXPECT_LE(c.minWords, c.maxWords);
  }
  for (const char* n : {"open", "open-recent", "page", "undo", "redo", "revert", "save", "view", "state", "set"}) {
    EXPECT_TRUE(names.contains(q(n))) << n;
  }
  // The registry is the table: every tool's commands, each once, and the help prints every one.
  int fromTools = 0;
  // The command count summed over all tools equals the number of distinct names. So no command
  // exists outside a tool and none is registered twice.
  for (const MacroTool* tool : macroTools()) fromTools += static_cast<int>(tool->commands.size());
  EXPECT_EQ(fromTools, names.size());
  const QString help = QString::fromStdString(macroCommandsHelp());
  // The help lists each command name indented by two spaces.
  for (const QString& n : names) EXPECT_TRUE(help.contains(QStringLiteral("  ") + n)) << n.toStdString();
}

TEST_F(MacroTest, SetReachesEveryToolsControlsAndStateShowsThem) {
  // Values are parsed per control. off gives 0, the area word Центр gives 3, and #FF8000 is read
  // as hexadecimal 0xFF8000. DarkAllBrid belongs to the settings dialog, yet the same set reaches
  // it.
  ASSERT_FALSE(run("set BlurVal=7 DeFoc=off DarkAllBrid=60 AreaBox=Центр PenCola=#FF8000\nstate\n"));
  const QJsonObject effects = lastState().value(q("effects")).toObject();
  const QJsonObject controls = effects.value(q("controls")).toObject();
  EXPECT_EQ(controls.value(q("BlurVal")).toInt(), 7);
  EXPECT_EQ(controls.value(q("DeFoc")).toInt(), 0);
  EXPECT_EQ(controls.value(q("DarkAllBrid")).toInt(), 60);  // a control of the settings dialog
  EXPECT_EQ(controls.value(q("AreaBox")).toInt(), 3);
  EXPECT_EQ(controls.value(q("PenCola")).toInt(), 0xFF8000);
  EXPECT_EQ(controls.value(q("NoiseLev")).toInt(), 45);  // untouched: its table's start
  EXPECT_EQ(effects.value(q("category")).toInt(), 0);
  // A selector of the active tab runs its handler: its panel shows.
  ASSERT_FALSE(run("set MegaTabs=3 BasaModa=3\nstate\n"));
  EXPECT_EQ(lastState().value(q("effects")).toObject().value(q("panel")).toString(), q("BlurPana"));
  struct Case {
    const char* script;
    const char* text;
  };
  // Every failure stops the run with a message: unknown name, BlurVal 26 out of range (7 was
  // accepted), a word that is not a boolean, and a bare set that prints its usage.
  for (const Case& c : {Case{"set Nothing=1\n", "неизвестный элемент"}, Case{"set BlurVal=26\n", "недопустимое значение"},
                        Case{"set DeFoc=maybe\n", "недопустимое значение"}, Case{"set\n", "ИМЯ=ЗНАЧЕНИЕ"}}) {
    const auto failure = run(c.script);
    ASSERT_TRUE(failure) << c.script;
    EXPECT_TRUE(failure->message.contains(q(c.text))) << failure->message.toStdString();
  }
}

}  // namespace
