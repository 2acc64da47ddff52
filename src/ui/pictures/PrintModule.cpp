#include "PrinterSetup.h"

#include <QDialog>

// The print module's one entry: loaded by the viewer when the printer set-up is first asked for.
extern "C" __attribute__((visibility("default"))) QDialog* qvlMakePrinterSetupDialog()
{
    return makePrinterSetupDialog().release();
}
