// Start of the forms layer in a program: the forms serve the user-interface
// service, and the application-wide filters and hooks are installed.
#pragma once

namespace ui {

void InstallFormsLayer();

} // namespace ui
