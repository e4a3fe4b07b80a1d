// Start-up steps that other parts of the program fill in as they land.
#pragma once

// On Windows, the explicit application user model id "Morvena.App.1"; elsewhere nothing.
void startup_platform_identity();
// Registers the bundled fallback fonts with Qt's application font database.
void register_bundled_fonts();
// Applies the theme's application-wide style.
void apply_application_style();
// Sets the application's window icon: assets/app.ico when present, else theme::app_icon().
void apply_application_icon();
