// How a launcher turns the command line it was given (a desktop entry's Exec key, a file
// manager's action) and the files the user selected into the arguments of the program it starts,
// each by its own rules. Tests start the program from what these return, so that a command line
// that only one launcher would spoil is caught.
#pragma once

#include <string>
#include <vector>

namespace tarnbeck::testing {

enum class Expansion {
  // The Desktop Entry Specification's Exec key, as desktop launchers and Dolphin's service menus
  // read it: the key file's escapes (\s \n \t \r \\) undone, the value split at blanks outside
  // double quotes (inside them \" \` \$ \\ are escapes), then a field code standing alone as an
  // argument replaced: %F by one argument per file, %f by the first file, %U and %u by their
  // file:// URIs; %% is a percent sign; other field codes are dropped.
  kDesktopEntry,
  // Caja's actions and Thunar's custom actions: %F in the text replaced by the full paths, %N by
  // the names alone (Thunar), each quoted as g_shell_quote does and joined by blanks; the text
  // then split as GLib's g_shell_parse_argv does.
  kShellQuoted,
  // Nemo's actions with Quote=double: %F replaced by the paths, each in double quotes with its
  // double quotes escaped by a backslash, joined by blanks; then split as g_shell_parse_argv does.
  kDoubleQuoted,
  // Nemo's actions without Quote: the same with the paths unquoted.
  kUnquoted,
};

// The arguments (the program first) that `command` gives for `paths` (full paths).
std::vector<std::string> ExpandCommand(Expansion expansion, const std::string& command,
                                       const std::vector<std::string>& paths);

// GLib's g_shell_parse_argv: blanks (space, tab, newline) separate arguments; '...' is literal;
// in "..." a backslash escapes only $ ` " \ and a newline; outside quotes a backslash escapes any
// character (a backslash and a newline vanish); a '#' starting an argument comments out the rest
// of its line. Nothing is expanded.
std::vector<std::string> ShellParse(const std::string& command);

// The value of `key` in `group` of a key file's text ("[group]", then "key=value" lines), as it
// stands in the file; empty when there is none.
std::string KeyFileValue(const std::string& text, const std::string& group, const std::string& key);

}  // namespace tarnbeck::testing
