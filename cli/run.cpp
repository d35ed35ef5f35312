// virmeya-cli run: executes a macro script against the studio model the window uses.
#include <QFile>
#include <QFileInfo>

#include <iostream>

#include "cli/command.h"
#include "workspace/macro.h"
#include "workspace/paths.h"
#include "workspace/studio.h"
#include "workspace/text_file.h"

namespace virmeya::cli {
namespace {

// Takes one script path and the two folder options in any order; a second path or an unknown
// option is refused.
int runScript(const std::vector<std::string>& args) {
  QString script, content, config;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--content" || a == "--config-dir") {
      // The folder is the next argument, which the assignment consumes with ++i.
      if (i + 1 >= args.size()) return fail(kUsage, a + ": не указана папка");
      (a == "--content" ? content : config) = QString::fromStdString(args[++i]);
    } else if (a.starts_with("--")) {
      return fail(kUsage, "неизвестный параметр «" + a + "»");
    } else if (script.isEmpty()) {
      script = QString::fromStdString(a);
    } else {
      return fail(kUsage, "лишний аргумент «" + a + "»");
    }
  }
  if (script.isEmpty()) return fail(kUsage, "не указан файл сценария");
  QFile file(script);
  if (!file.open(QIODevice::ReadOnly)) {
    return fail(kCannotRead, "не удалось прочитать сценарий «" + script.toStdString() + "»");
  }
  const QString text = decodeLegacyText(file.readAll());

  // The same start and close as the window: the recent list is read first and written at the end.
  Studio studio;
  studio.setConfigDir(configDir(config));
  studio.setContentRoot(contentRoot(content));
  studio.readRecentList();
  studio.showOpenPage();  // the window's first activation fills the recent strip

  // Output goes to standard output and messages to standard error; the script's folder is handed
  // over as an absolute path.
  MacroInterpreter interpreter(studio, std::cout, std::cerr, QFileInfo(script).absolutePath());
  const std::optional<MacroFailure> failure = interpreter.runScript(text);
  std::cout.flush();
  // The recent list is written even when the script stopped; a script failure is reported first
  // and its exit code wins over a failed write.
  const SaveResult saved = studio.writeRecentList();
  if (failure) {
    return fail(kScriptFailed, script.toStdString() + ", строка " + std::to_string(failure->line) + ": " +
                                   failure->message.toStdString());
  }
  if (!saved.ok) return fail(kCannotWrite, "не удалось записать список недавних файлов: " + saved.message.toStdString());
  return kOk;
}

// Supplies the extra help text that the help printer shows after the command list.
std::string scriptCommands() { return "Команды сценария:\n" + macroCommandsHelp(); }

const CommandRegistration kRun{Command{
    "run", "SCRIPT [--content DIR] [--config-dir DIR]",
    "выполнить сценарий команд студии (список команд: virmeya-cli run --help); пути — от папки сценария",
    runScript, scriptCommands}};

}  // namespace
}  // namespace virmeya::cli
