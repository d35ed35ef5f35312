// virmeya: the desktop program. `virmeya [PHOTO] [--content DIR] [--config-dir DIR]`, or
// `virmeya --script FILE [--timings]` to run a macro script against the window.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QLibraryInfo>
#include <QTranslator>

#include "imaging/bitmap.h"
#include "ui/glyphs.h"
#include "ui/main_window.h"
#include "ui/script_runner.h"
#include "workspace/paths.h"
#include "workspace/studio.h"
#include "workspace/text_file.h"

#include <iostream>

namespace {

// Exit codes shared with virmeya-cli.
constexpr int kCannotRead = 2;
constexpr int kScriptFailed = 4;

// Runs the script once the window has started, then ends the program with the script's exit code.
void runScriptWhenStarted(virmeya::MainWindow& window, const QString& script, bool timings) {
  window.addStartupHook([&window, script, timings] {
    QTimer::singleShot(0, &window, [&window, script, timings] {
      QFile file(script);
      if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "virmeya: не удалось прочитать сценарий «" << script.toStdString() << "»\n";
        QCoreApplication::exit(kCannotRead);
        return;
      }
      const QString text = virmeya::decodeLegacyText(file.readAll());
      auto* runner = new virmeya::ScriptRunner(window, std::cout, std::cerr, QFileInfo(script).absolutePath());
      runner->setTimings(timings);
      const std::optional<virmeya::MacroFailure> failure = runner->runScript(text);
      std::cout.flush();
      if (failure) {
        std::cerr << "virmeya: " << script.toStdString() << ", строка " << failure->line << ": "
                  << failure->message.toStdString() << '\n';
        QCoreApplication::exit(kScriptFailed);
        return;
      }
      if (!runner->quitRequested()) window.studio().writeRecentList();
      QCoreApplication::exit(0);
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  // The memory for the first photo's pictures is mapped on the executor while the window starts:
  // the first opening and the first commands then find it ready.
  virmeya::Bitmap::fillKeptMemory();

  QApplication app(argc, argv);
  QApplication::setApplicationName("virmeya");
  QApplication::setApplicationDisplayName("Вирмея");
  QApplication::setDesktopFileName("virmeya");
  QApplication::setWindowIcon(virmeya::applicationIcon());

  // Qt's own dialogs (the file dialogs' column headers, standard buttons) speak Russian like the rest
  // of the program; without the translation package they stay in English.
  QTranslator qtTranslator;
  for (const QString& dir : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                             QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
    if (qtTranslator.load(QStringLiteral("qtbase_ru"), dir)) {
      QApplication::installTranslator(&qtTranslator);
      break;
    }
  }

  QCommandLineParser parser;
  parser.setApplicationDescription("Вирмея — фотостудия эффектов");
  parser.addHelpOption();
  const QCommandLineOption contentOption("content", "Папка с содержимым программы.", "DIR");
  const QCommandLineOption configOption("config-dir", "Папка для Recent.lst и Conf.ini.", "DIR");
  const QCommandLineOption scriptOption("script", "Выполнить сценарий команд в окне программы.", "FILE");
  const QCommandLineOption timingsOption("timings", "С --script: время каждой команды до готового кадра.");
  parser.addOption(contentOption);
  parser.addOption(configOption);
  parser.addOption(scriptOption);
  parser.addOption(timingsOption);
  parser.addPositionalArgument("PHOTO", "Фотография, которую открыть при запуске.", "[PHOTO]");
  parser.process(app);

  virmeya::Studio studio;
  studio.setConfigDir(virmeya::configDir(parser.value(configOption)));
  studio.setContentRoot(virmeya::contentRoot(parser.value(contentOption)));
  studio.readRecentList();

  virmeya::MainWindow window(studio);
  if (parser.isSet(scriptOption)) runScriptWhenStarted(window, parser.value(scriptOption), parser.isSet(timingsOption));
  const QStringList photos = parser.positionalArguments();
  // The full name, so that the recent list can find the photo again from any folder.
  window.start(photos.isEmpty() ? QString() : QFileInfo(photos.first()).absoluteFilePath());
  return QApplication::exec();
}
