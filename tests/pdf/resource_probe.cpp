// Prints GetAppResourcePath() and, for each argument, the display text of a court with
// that code, one per line.
#include "uEEBCodeList.h"
#include "uEEBPdfBuilder.h"

#include <iostream>

int main(int argc, char** argv)
{
    try {
        std::cout << GetAppResourcePath() << '\n';
        for (int i = 1; i < argc; ++i)
            std::cout << PartnerToText(TEEBPartner { epGericht, argv[i], "" }) << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
