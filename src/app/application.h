// The program's four forms: the main window, created when the program starts, and the three dialogs,
// created on their first use; all of them are kept until the program ends.
#pragma once

#include <filesystem>
#include <string>

#include "app/dialogforms.h"

class QIcon;

namespace sarvento {

// Creates FormBases, which runs its start-up, reading the settings file named after executablePath in
// settingsDirectory. The unit variables of the main window first get their program-start values, so
// every call starts like a fresh program.
void CreateForms(const std::filesystem::path& settingsDirectory, const std::string& executablePath);

// Destroys the forms; the main window leaves the clipboard viewer chain as it goes.
void DestroyForms();

// The window icon: the PNG renderings of the program's SVG icon compiled into the program, one per
// size given to the window manager. An icon of pixmaps needs no SVG icon engine at start-up.
QIcon ProgramIcon();

}  // namespace sarvento
