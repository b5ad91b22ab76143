// The program's four forms, created in order when the program starts and kept until it ends.
#pragma once

#include <filesystem>
#include <string>

namespace sarvento {

// Creates FormBases (which runs its start-up, reading the settings file named after executablePath in
// settingsDirectory), BasesDlg, OKBottomDlgAbout and OKBottomDlgCurrConfig, in this order. The unit
// variables of the main window first get their program-start values, so every call starts like a
// fresh program.
void CreateForms(const std::filesystem::path& settingsDirectory, const std::string& executablePath);

// Destroys the four forms; the main window leaves the clipboard viewer chain as it goes.
void DestroyForms();

}  // namespace sarvento
