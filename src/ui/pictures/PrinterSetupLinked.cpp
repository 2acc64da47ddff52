#include "PrinterSetup.h"

#include <QPageSetupDialog>
#include <QPrinter>

// Where Qt Print Support is linked in: the tests, the print module.
std::unique_ptr<QDialog> makePrinterSetupDialog()
{
    static QPrinter printer;
    return std::make_unique<QPageSetupDialog>(&printer);
}
