// ScriptRunner: runs a macro script against the real window. Every command of the macro language
// works as in `virmeya-cli run`; the window adds its own (zoom, fit, scroll, screenshot, quit) and
// opens photos and answers the close question its own way. Each command ends only when the window
// has finished what the command started and has painted the result, so a script reproduces a session
// and `--timings` tells how long a user waits for each step.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <iosfwd>
#include <memory>
#include <optional>

#include "workspace/edit_tool.h"
#include "workspace/macro.h"
#include "workspace/saving.h"

namespace virmeya {

class MainWindow;

class ScriptRunner : public QObject {
  Q_OBJECT

 public:
  // `baseDir`: relative paths of the script are taken from here.
  ScriptRunner(MainWindow& window, std::ostream& out, std::ostream& err, QString baseDir = {});
  ~ScriptRunner() override;

  // Prints, after each command, its line, its text and the milliseconds to its painted frame.
  void setTimings(bool shown) { timings_ = shown; }

  // Runs one line; MacroError when it fails. Returns once the window is idle and painted.
  void runLine(const QString& line);
  // Runs a whole script, stopping at the first failing line.
  std::optional<MacroFailure> runScript(const QString& text);
  // The script asked the window to close and it did.
  bool quitRequested() const { return quit_; }

  // The window has nothing left to do for the last command: no job running (the progress bar is
  // hidden), no thumbnail still being made.
  bool windowIdle() const;

  // The macro commands the window handles itself, for the help text.
  static const std::vector<MacroCommand>& windowCommands();

 private:
  void waitUntilIdle();
  void closeWindow(std::optional<CloseAnswer> answer, const QString& savePath);
  // `resize` and `enhance` played through the menu's dialogs: values set in their controls, then
  // their buttons clicked.
  void resizeThroughDialog(const ResizeRequest& request);
  void enhanceThroughDialog(int variant);

  MainWindow& window_;
  std::ostream& out_;
  std::ostream& err_;
  QString baseDir_;
  MacroInterpreter interpreter_;
  QPointer<EditTool> editTool_;  // drives its dialogs through this runner while both live
  bool timings_ = false;
  bool quit_ = false;
  int line_ = 0;
  QString pendingMessage_;  // a message box the window would have shown during the command
  bool pendingFailure_ = false;
};

}  // namespace virmeya
