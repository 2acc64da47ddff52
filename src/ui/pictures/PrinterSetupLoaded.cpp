#include "PrinterSetup.h"

#include "ground/PartModule.h"

#include <QDialog>

// The viewer: Qt Print Support comes with the print module, on first use.
std::unique_ptr<QDialog> makePrinterSetupDialog()
{
    using Make = QDialog* (*)();
    static const auto make =
        reinterpret_cast<Make>(PartModule::entry("qvl-battery-viewer-print.so", "qvlMakePrinterSetupDialog"));
    return std::unique_ptr<QDialog>(make());
}
