#pragma once

// The desktop's font configuration (fontconfig), read on a thread of its own
// from the start of the program while the application object and the texts
// are made. Without it the first text measured reads it on the interface
// thread; read twice at once, it would be read in full twice.
namespace FontConfigWarmUp {

// Starts the reading; once per program.
void Start();
// Once the application object exists: waits for the reading, then has Qt
// make its list of the desktop's fonts on a thread of its own, which the
// first text measured would otherwise make on the interface thread.
void StartFontList();
// Returns once the reading (or the list) started has ended; at once when
// none was started. A start that ends before any style waits here, as Qt
// frees the configuration with the application object; that object waits
// here for the list before it goes.
void Wait();

} // namespace FontConfigWarmUp
