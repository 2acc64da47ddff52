#pragma once

#include <memory>

class QDialog;

// The printer's page set-up dialog, on one printer kept for the program's
// life. Qt Print Support draws it, which the viewer loads with the print
// module when the dialog is first asked for. Throws AppError when that module
// cannot be loaded.
std::unique_ptr<QDialog> makePrinterSetupDialog();
