#pragma once

// The desktop's font configuration (fontconfig), read on a thread of its own
// from the start of the program while the application object and the texts
// are made. Without it the first text measured reads it on the interface
// thread; read twice at once, it would be read in full twice.
namespace FontConfigWarmUp {

// Starts the reading; once per program.
void Start();
// Returns once the reading started has ended; at once when none was started.
// InstallStyle waits here first; so does a start that ends before any style,
// as Qt frees the configuration with the application object.
void Wait();

} // namespace FontConfigWarmUp
