// The Windows printer of printed downloads: the page printer over a GDI
// device context of the printer named in WIN.INI.
#ifndef TARN_PROGRAM_ENGINE_WIN32_GDI_PRINTER_H
#define TARN_PROGRAM_ENGINE_WIN32_GDI_PRINTER_H

namespace tarn::program {

// Installs it as the download run's Printer.
void InstallWindowsPrinter();

}  // namespace tarn::program

#endif
