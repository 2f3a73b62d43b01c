#pragma once
// The command-line export: loads the model file, computes it, and exports it to the "-export"
// mesh file with the options of the "-export_options" file, without showing anything. Runs on
// the GUI thread inside main, with the main window registered in batch mode.
//
// Every failure (model not loaded, no exporter for the extension, a faulty options file, a
// failed or cancelled export) is one "<sylvaform error>" line on standard output and a
// non-zero result; on success the written files are listed on standard output.
#include <string>

// 0 when the export was written, 1 otherwise.
int ExportCommandLineTree(const std::string& modelPath, const std::string& exportPath,
                          const std::string& optionsPath);
