#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Desktop integration and external programs. GUI thread.

// Opens a local folder in the desktop's file manager; false when it does not exist or no handler.
bool openFolderInDesktop(const QString& folder);
// Opens a URL with the desktop's default handler (browser for http/https).
bool openUrlInDesktop(const QUrl& url);
// Takes over what the two calls above would hand to the desktop (a folder as a file URL): a test
// sees what would open. An empty hook restores the desktop.
using DesktopOpenHook = std::function<bool(const QUrl& url)>;
void setDesktopOpenHook(DesktopOpenHook hook);
// Starts a program detached, with its arguments passed as a list (no shell, no command string
// parsing). Empty program: false. pid, when given, receives the process id.
bool startExternalProgram(const QString& program, const QStringList& arguments,
                          const QString& workingDirectory = QString(), qint64* pid = nullptr);

// Splits a stored command text into program and arguments (double quotes group, as a shell
// would, but nothing is expanded or executed by a shell). Empty text gives an empty list.
QStringList splitCommandText(const QString& command);
// Runs a stored command text: a URL ("scheme://...", one word) opens with the desktop's handler;
// anything else is split by splitCommandText and started as program plus arguments.
bool startCommandText(const QString& command);
