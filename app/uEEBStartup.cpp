#include "uEEBStartup.h"

#include "uEEBVersion.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

void SetUpApplication()
{
    // The name a box without a headline shows in its title bar. Set as the application name,
    // not as the display name: Qt appends a display name to every other window title on X11,
    // and the main window's caption must read exactly as it is.
    QCoreApplication::setApplicationName(QString::fromUtf8(ZemroProductName));

    // Yes/No, OK/Cancel and the file dialogs speak German like the rest of the window.
    auto* Translator = new QTranslator(QCoreApplication::instance());
    if (Translator->load(
            QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(Translator);
    else
        delete Translator;

    // Only the family changes; the size stays the platform's. The window's controls carry their
    // own font, so this one reaches only what they do not: the menus, the message boxes, Qt's
    // own file dialogs and the tooltips.
    if (QFontDatabase::hasFamily(QString::fromLatin1(WindowFontFamily))) {
        QFont Font = QApplication::font();
        Font.setFamily(QString::fromLatin1(WindowFontFamily));
        QApplication::setFont(Font);
    }
}
