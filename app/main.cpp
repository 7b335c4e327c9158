/*
 * Starts the Qt application, hands the command-line arguments to the deploy program and runs the
 * event loop, returning 1 when initialization fails.
 */
#include "app/DeployApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));

    std::vector<std::string> args(argv + 1, argv + argc);
    app::CDeployApp program(args);
    if (!program.InitInstance())
        return 1;
    const int result = QApplication::exec();
    program.ExitInstance();
    return result;
}
