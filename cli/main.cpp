// virmeya-cli entry: dispatches to the registered commands.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "cli/command.h"

namespace virmeya::cli {

// Returns a function-local static, so the vector is built on the first call, even when that call
// comes from another file's static initialiser; main looks commands up here and printHelp lists
// them.
std::vector<Command>& commandTable() {
  static std::vector<Command> table;
  return table;
}

// Prints the message to standard error after the program prefix and hands the code back, so a
// caller can report and exit in one `return fail(...)`.
int fail(int code, std::string_view message) {
  std::cerr << "virmeya-cli: " << message << '\n';
  return code;
}

namespace {

void printCommandHelp(const Command& c) {
  std::cout << "Использование: virmeya-cli " << c.name << ' ' << c.usage << "\n\n" << c.summary << '\n';
  if (c.details != nullptr) std::cout << '\n' << c.details();
}

// Sorts a copy by name and leaves the table's own order alone; it prints every command's usage and
// summary first, then the details of the commands that have them.
void printHelp() {
  std::vector<Command> sorted = commandTable();
  std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
  std::cout << "Вирмея — фотостудия эффектов, командная строка\n\n"
               "Использование: virmeya-cli КОМАНДА [АРГУМЕНТЫ]\n\nКоманды:\n";
  for (const Command& c : sorted) {
    std::cout << "  " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
  }
  for (const Command& c : sorted) {
    if (c.details != nullptr) std::cout << "\nvirmeya-cli " << c.name << ":\n" << c.details();
  }
  std::cout << "\n  --help       эта справка\n  --version    версия программы\n\n"
               "Коды выхода: 0 успех, 1 ошибка в аргументах, 2 не удалось прочитать файл,\n"
               "3 не удалось записать файл, 4 сценарий остановлен на ошибке.\n";
}

}  // namespace
}  // namespace virmeya::cli

// No arguments prints the help but exits with kUsage; an explicit help flag exits with kOk.
int main(int argc, char** argv) {
  using namespace virmeya::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    printHelp();
    return kUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    printHelp();
    return kOk;
  }
  if (args[0] == "--version") {
    std::cout << "virmeya-cli " << VIRMEYA_VERSION << '\n';
    return kOk;
  }
  for (const Command& c : commandTable()) {
    if (c.name == args[0]) {
      // `NAME --help` shows one command's help only when the flag is the sole argument after the
      // name; otherwise the flag reaches the command itself.
      if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
        printCommandHelp(c);
        return kOk;
      }
      // Any exception escaping a command is reported as a read failure (kCannotRead) instead of
      // ending the program.
      try {
        return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
      } catch (const std::exception& e) {
        return fail(kCannotRead, e.what());
      }
    }
  }
  return fail(kUsage, "неизвестная команда «" + args[0] + "»; список команд: virmeya-cli --help");
}
