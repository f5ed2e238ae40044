// Start-up benchmark child: the program's own start sequence and window.
#include "main.h"
#include "shown_clock.h"
#include "uEEBStartup.h"

int main(int argc, char* argv[])
{
    TQtEEBDialogs Dialogs;
    QApplication Application(argc, argv);
    SetUpApplication();
    TMainForm Form(Dialogs);
    MainForm = &Form;
    TShownClock Clock(Form);
    Form.show();
    return QApplication::exec();
}
