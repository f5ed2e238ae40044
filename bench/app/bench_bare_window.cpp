// Start-up benchmark child: a bare Qt Widgets window of the same size and caption,
// started the same way, as the yardstick.
#include "shown_clock.h"
#include "uEEBVersion.h"

#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication Application(argc, argv);
    QMainWindow Window;
    Window.setWindowTitle(QString::fromUtf8(ZemroCaption));
    Window.setCentralWidget(new QWidget(&Window));
    Window.resize(932, 604);
    TShownClock Clock(Window);
    Window.show();
    return QApplication::exec();
}
