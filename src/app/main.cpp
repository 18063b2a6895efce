// Quorvale: looks up entries in a telephone directory.

#include <QApplication>

#include "app/Program.h"
#include "config/ProgramDirectory.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // The program ends when Exit or the close box says so, not when a window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    quorvale::Program program(quorvale::executableDirectory(argv[0]));
    program.startUp();
    return program.run();
}
