#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

class QString;
class TSingleInstance;

// The program body: the install step when the first argument is "-INSTALL"
// in any letter case, otherwise the player. Returns the exit code.
int RunProgram(int argc, char **argv);

// The player, once the application object exists: the global objects, the
// main and settings windows, the message loop until the main window is
// closed (or SIGTERM or SIGINT closes it), then everything freed in reverse.
// The running instance, when given, brings the window to the front on a later
// start's request and plays the files it hands over; Files play once the
// window shows. Returns the exit code; a failed start has been shown to the
// user by then.
int RunPlayer(TSingleInstance *Instance = nullptr, const QList<QUrl> &Files = {});

// Makes this start the user's one running player. Nothing when it is; else
// the exit code: 0 when another player runs (asked to show its window, with
// ActivationToken, and handed Files), 1 when no running player can be made, after telling the
// user why.
std::optional<int> ClaimInstance(
    TSingleInstance &Instance, const QList<QUrl> &Files = {}, const QString &ActivationToken = {});

// The files (paths or URLs) among the program's arguments, paths made
// absolute against WorkingFolder; options ("-install") are none.
QList<QUrl> FilesOfArguments(const QStringList &Arguments, const QString &WorkingFolder);

// What the desktop knows the running player by, once the application object
// exists. No display name: Qt would add it to every window title, and the
// main window's caption begins with the program's name already.
void SetUpApplication();

bool IsInstallArgument(const QString &FirstArgument);
// Registers the browser emulation value and puts the empty saved-tracks table
// in place unless a table exists; the template is removed either way.
void RunInstallStep();
