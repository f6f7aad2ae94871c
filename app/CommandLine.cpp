/*
 * Turns the arguments, program name left out, into one TCommandLine: an action, the words joined
 * by one space, and which other source of text was asked for. Options are read until "--"; every
 * other argument, and every one after it, is a word. A bad option ends the parse at once as
 * Misuse. Two sources of text together are Misuse only when neither --help nor --version came
 * first. The other functions build the texts printed for each action and decode a raw argument by
 * the locale.
 */
#include "app/CommandLine.h"

#include <langinfo.h>

#include <QStringDecoder>
#include <clocale>
#include <iterator>

#ifndef QINGHE_VERSION
#define QINGHE_VERSION "unknown"
#endif

namespace app {

TCommandLine ParseCommandLine(const QStringList& args) {
  TCommandLine line;
  QStringList words;
  bool options = true;
  for (auto it = args.begin(); it != args.end(); ++it) {
    const QString& arg = *it;
    // The session manager restarts a program as "-session ID -name NAME" (Qt's own form);
    // those pairs are its business, not a text to look up.
    if (options && (arg == QLatin1String("-session") || arg == QLatin1String("-name")) &&
        std::next(it) != args.end()) {
      // The pair is skipped only when a value follows it: a trailing "-session" or "-name" falls
      // through to the option checks and, being unknown, is Misuse.
      ++it;
      continue;
    }
    // After "--" even "--help" is a word; before it, a lone "-" fails the size() > 1 test below
    // and is a word too.
    if (options && arg == QLatin1String("--")) {
      options = false;
    } else if (options && arg.size() > 1 && arg.startsWith(QLatin1Char('-'))) {
      if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
        // The first of --help and --version wins, as a user reads the line.
        if (line.action == TCommandLine::TAction::Start) line.action = TCommandLine::TAction::Help;
      } else if (arg == QLatin1String("--version")) {
        if (line.action == TCommandLine::TAction::Start) {
          line.action = TCommandLine::TAction::Version;
        }
      } else if (arg == QLatin1String("--selection")) {
        line.selection = true;
      } else if (arg == QLatin1String("--lookup-selection")) {
        line.lookupSelection = true;
      } else if (arg == QLatin1String("--lookup-at-pointer")) {
        line.lookupAtPointer = true;
      } else if ((arg == QLatin1String("--lookup-clipboard-picture") ||
                  arg == QLatin1String("--lookup-screenshot")) &&
                 line.pictureOf.isEmpty()) {
        // mid(2) drops the dashes, so "--lookup-screenshot" becomes "lookup-screenshot". A second
        // of either option finds pictureOf set and reaches the Misuse branch.
        line.pictureOf = arg.mid(2);
      } else if (arg == QLatin1String("--lookup-in-picture") && std::next(it) != args.end() &&
                 line.picture.isEmpty()) {
        // The next argument is taken whatever it looks like: "--lookup-in-picture -" names
        // standard input, and "--lookup-in-picture --help" names a file called "--help".
        line.picture = *++it;
      } else {
        // An unknown option returns at once, so "--help --bogus" is Misuse, not Help.
        line.action = TCommandLine::TAction::Misuse;
        return line;
      }
    } else {
      words << arg;
    }
  }
  // Each source counts once however often its flag was given, and all the words count as one:
  // "--selection hello" gives 2, while "--selection --selection" gives 1.
  const int texts = (line.selection ? 1 : 0) + (line.lookupSelection ? 1 : 0) +
                    (line.lookupAtPointer ? 1 : 0) + (line.picture.isEmpty() ? 0 : 1) +
                    (line.pictureOf.isEmpty() ? 0 : 1) + (words.isEmpty() ? 0 : 1);
  // Help and Version survive two texts: "--help --selection word" still prints the help.
  if (texts > 1 && line.action == TCommandLine::TAction::Start) {
    // Two texts to look up: which one was meant is not ours to guess.
    line.action = TCommandLine::TAction::Misuse;
    return line;
  }
  line.text = words.join(QLatin1Char(' '));
  return line;
}

QString UsageLine() {
  return QStringLiteral(
      "usage: qinghe-dict [--selection | --lookup-selection | --lookup-at-pointer | "
      "--lookup-in-picture FILE | --lookup-clipboard-picture | --lookup-screenshot | WORD...] "
      "[--help] [--version]\n");
}

QString HelpText() {
  return UsageLine() + QStringLiteral(
                           "\n"
                           "青禾英语词典: an offline English-Chinese and Chinese-English "
                           "dictionary.\n"
                           "\n"
                           "  WORD...             look the words up (joined by one space), as if "
                           "typed into the search box\n"
                           "  --selection         look up the text selected in another program "
                           "(the primary selection)\n"
                           "  --lookup-selection  show the text selected in another program in "
                           "the selection popup\n"
                           "                      (for a key of the desktop's own)\n"
                           "  --lookup-at-pointer show the word under the mouse pointer in the "
                           "popup (X11)\n"
                           "  --lookup-in-picture FILE\n"
                           "                      show the words of a picture in the popup, the "
                           "one nearest its\n"
                           "                      centre first (FILE - reads standard input)\n"
                           "  --lookup-clipboard-picture\n"
                           "                      the same for the picture on the clipboard\n"
                           "  --lookup-screenshot the same for a part of the screen, chosen in "
                           "the desktop's\n"
                           "                      screenshot dialog\n"
                           "  --help              print this help and exit\n"
                           "  --version           print the version and exit\n"
                           "\n"
                           "When the dictionary already runs in this session, its window is "
                           "brought to the front and\n"
                           "shows the words; this command then exits at once.\n");
}

// QINGHE_VERSION is pasted into the literal at compile time; a build that leaves it undefined
// reports "unknown".
QString VersionText() { return QStringLiteral("qinghe-dict " QINGHE_VERSION "\n"); }

QString FromLocaleBytes(const char* bytes) {
  // Qt takes Unix arguments as UTF-8; a user in a GBK locale hands in GBK bytes.
  std::setlocale(LC_CTYPE, "");
  // nl_langinfo reports the codeset of the locale just taken from the environment; the setlocale
  // call above changes LC_CTYPE for the whole process.
  const char* codeset = ::nl_langinfo(CODESET);
  QStringDecoder decoder(codeset != nullptr && *codeset != '\0' ? codeset : "UTF-8");
  // A codeset name Qt cannot decode also ends in UTF-8, so the bytes are never handed to an
  // invalid decoder.
  if (!decoder.isValid() || QByteArrayView(codeset) == "ANSI_X3.4-1968") {
    // The C locale: UTF-8 is what a terminal sends far more often than ASCII.
    decoder = QStringDecoder(QStringDecoder::Utf8);
  }
  return decoder.decode(QByteArrayView(bytes));
}

}  // namespace app
