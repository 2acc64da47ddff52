#include "PrinterSetup.h"

#include "ground/PartModule.h"

#include <QDialog>

// The viewer: Qt Print Support comes with the print module, on first use.
std::unique_ptr<QDialog> makePrinterSetupDialog()
{
    static const auto make =
        PartModule::function<QDialog*()>("qvl-battery-viewer-print.so", "qvlMakePrinterSetupDialog");
    return std::unique_ptr<QDialog>(make());
}
