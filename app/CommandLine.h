#pragma once

// What the command line asks for. The program reads no Qt options of its own from it: every
// argument that is not an option is part of the text to look up.

#include <QString>
#include <QStringList>

namespace app {

struct TCommandLine {
  enum class TAction {
    Start,    // start (or reach the running window) and look up text, if any
    Help,     // print the help to standard output, exit 0
    Version,  // print the version to standard output, exit 0
    Misuse,   // print the usage line to standard error, exit 2
  };
  TAction action = TAction::Start;
  QString text;                  // the words handed in, joined by one space
  bool selection = false;        // look up the primary selection in the main window
  bool lookupSelection = false;  // look up the primary selection in the selection popup
  bool lookupAtPointer = false;  // look up the word under the pointer in the popup
  QString picture;               // look up the words of this picture file ("-": standard input)
  // Look up the words of a picture from elsewhere, named as the bus action that does it:
  // "lookup-clipboard-picture" (the clipboard's), "lookup-screenshot" (a picture of the screen
  // taken through the desktop).
  QString pictureOf;
};

// args without the program name. "--" ends the options, so a word may begin with "-".
TCommandLine ParseCommandLine(const QStringList& args);

QString UsageLine();  // one line, ending in a line feed
QString HelpText();
QString VersionText();

// The bytes of one argument in the locale's character encoding.
QString FromLocaleBytes(const char* bytes);

}  // namespace app
