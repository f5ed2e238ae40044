// The program: one window, no command line, no settings.
#include "main.h"
#include "uEEBGuard.h"
#include "uEEBStartup.h"

#include <QApplication>

namespace {

// Last resort behind the handlers' own guard: nothing may leave through Qt's event loop.
class TGuardedApplication final : public QApplication {
public:
    TGuardedApplication(int& AArgc, char** AArgv, IEEBDialogs& ADialogs)
        : QApplication(AArgc, AArgv)
        , FDialogs(ADialogs)
    {
    }

    bool notify(QObject* AReceiver, QEvent* AEvent) override
    {
        bool Handled = false;
        RunGuarded(FDialogs, [&] { Handled = QApplication::notify(AReceiver, AEvent); });
        return Handled;
    }

private:
    IEEBDialogs& FDialogs;
};

} // namespace

int main(int argc, char* argv[])
{
    TQtEEBDialogs Dialogs;
    TGuardedApplication Application(argc, argv, Dialogs);
    SetUpApplication();
    TMainForm Form(Dialogs);
    MainForm = &Form;
    Form.show();
    const int Result = TGuardedApplication::exec();
    MainForm = nullptr;
    return Result;
}
