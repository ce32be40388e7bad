/*
 * Turns a launcher's command template and a list of file paths into the argument vector that would
 * be executed. kDesktopEntry treats the command as a key-file Exec value: it undoes the key-file
 * escapes, splits the text by desktop-entry quoting, then expands the %F, %f, %U and %u field
 * codes. The other three expansions first substitute %F and %N textually, with each path
 * shell-quoted, double-quoted or left bare, and then split the result with ShellParse.
 * KeyFileValue pulls a raw, still-escaped value out of a key file's text, which can then be given
 * to ExpandCommand.
 */
#include "tests/desktop/exec_line.h"

#include <cctype>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace tarnbeck::testing {
namespace {

// When there is no '/', rfind returns npos, and npos + 1 wraps to 0, so the whole text is
// returned. For example, "/a/b.bin" gives "b.bin" and "b.bin" stays "b.bin".
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string FileUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // Every other byte is written as %XX in upper-case hex. For example, a space becomes %20, and
    // each byte of a multi-byte UTF-8 letter is escaped on its own.
    if (std::isalnum(byte) || std::string_view("/-._~").find(c) != std::string_view::npos) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

// g_shell_quote: the text in single quotes, each single quote written as '\''.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  // For example, it's becomes 'it'\''s'. The quote closes, an escaped quote follows, and the quote
  // reopens.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string DoubleQuote(const std::string& text) {
  std::string quoted = "\"";
  // Only '"' is escaped, so a"b becomes "a\"b" and every other byte stays inside the quotes as it
  // is.
  for (const char c : text) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Joined(const std::vector<std::string>& items) {
  std::string joined;
  // A space goes only between items, so {"a","b"} gives "a b" and an empty list gives "".
  for (const std::string& item : items) joined += (joined.empty() ? "" : " ") + item;
  return joined;
}

// The key file's escapes undone.
std::string Unescaped(const std::string& value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    const char next = value[++i];
    switch (next) {
      case 's':
        text += ' ';
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      default:
        text += next;
        break;
    }
  }
  return text;
}

// The Exec value split into arguments by the Desktop Entry Specification's quoting rules.
std::vector<std::string> DesktopSplit(const std::string& exec) {
  std::vector<std::string> arguments;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size() &&
                 std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
        current += exec[++i];
      } else {
        current += c;
      }
    } else if (c == ' ') {
      // The test is on in_argument rather than on current being empty. That way a quoted "" still
      // yields an empty argument, while a run of spaces yields none.
      if (in_argument) arguments.push_back(current);
      current.clear();
      in_argument = false;
    } else {
      in_argument = true;
      // A quote can open in the middle of a word and joins onto it: a"b c"d is one argument, "ab
      // cd".
      if (c == '"') {
        quoted = true;
      } else {
        current += c;
      }
    }
  }
  // An unclosed quote throws std::invalid_argument instead of returning a partial split.
  if (quoted) throw std::invalid_argument("an open double quote in: " + exec);
  if (in_argument) arguments.push_back(current);
  return arguments;
}

std::vector<std::string> DesktopEntryArguments(const std::string& exec,
                                               const std::vector<std::string>& paths) {
  std::vector<std::string> arguments;
  // The key-file escapes are undone before the split, so \s in the value becomes a space that then
  // separates arguments.
  for (const std::string& argument : DesktopSplit(Unescaped(exec))) {
    // A field code is expanded only when it stands alone as a whole argument. %F and %U add one
    // argument per path; %f and %u add only the first path, and nothing when paths is empty.
    if (argument == "%F") {
      arguments.insert(arguments.end(), paths.begin(), paths.end());
    } else if (argument == "%f") {
      if (!paths.empty()) arguments.push_back(paths.front());
    } else if (argument == "%U") {
      for (const std::string& path : paths) arguments.push_back(FileUri(path));
    } else if (argument == "%u") {
      if (!paths.empty()) arguments.push_back(FileUri(paths.front()));
    } else {
      std::string kept;
      // In any other argument, %% becomes %, a trailing % is kept, and %x is dropped along with
      // its letter. So --x=%c gives --x=, and an argument that is just %i is left out entirely.
      for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%' || i + 1 == argument.size()) {
          kept += argument[i];
        } else if (argument[++i] == '%') {
          kept += '%';
        }  // any other field code is dropped
      }
      if (!kept.empty()) arguments.push_back(kept);
    }
  }
  return arguments;
}

// `command` with %F and %N replaced by `paths` (and their names), each quoted by `quote`.
template <typename Quote>
std::string Substituted(const std::string& command, const std::vector<std::string>& paths,
                        Quote quote) {
  std::vector<std::string> full;
  std::vector<std::string> names;
  for (const std::string& path : paths) {
    full.push_back(quote(path));
    names.push_back(quote(BaseName(path)));
  }
  std::string text;
  for (std::size_t i = 0; i < command.size(); ++i) {
    // A '%' at the very end is copied as text. For example, with ShellQuote, "cp %F /d" and paths
    // {"/a b"} give "cp '/a b' /d", which ShellParse splits into cp, /a b and /d.
    if (command[i] == '%' && i + 1 < command.size()) {
      const char code = command[++i];
      if (code == 'F') {
        text += Joined(full);
      } else if (code == 'N') {
        text += Joined(names);
      } else if (code == '%') {
        text += '%';
      }
      continue;
    }
    text += command[i];
  }
  return text;
}

}  // namespace

std::vector<std::string> ExpandCommand(Expansion expansion, const std::string& command,
                                       const std::vector<std::string>& paths) {
  switch (expansion) {
    case Expansion::kDesktopEntry:
      return DesktopEntryArguments(command, paths);
    case Expansion::kShellQuoted:
      return ShellParse(Substituted(command, paths, ShellQuote));
    case Expansion::kDoubleQuoted:
      return ShellParse(Substituted(command, paths, DoubleQuote));
    case Expansion::kUnquoted:
      // Paths go in bare, so a path holding a space or a quote is split or requoted by ShellParse.
      return ShellParse(Substituted(command, paths, [](const std::string& path) { return path; }));
  }
  // This line is reached only if expansion holds a value that matches none of the four cases.
  return {};
}

std::vector<std::string> ShellParse(const std::string& command) {
  std::vector<std::string> arguments;
  std::string current;
  bool in_argument = false;
  const auto end_argument = [&] {
    if (in_argument) arguments.push_back(current);
    current.clear();
    in_argument = false;
  };
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      end_argument();
    } else if (c == '#' && !in_argument) {
      while (i + 1 < command.size() && command[i + 1] != '\n') ++i;
    } else if (c == '\'') {
      in_argument = true;
      const std::size_t close = command.find('\'', i + 1);
      // Single quotes take everything up to the next ' literally, backslashes included, and an
      // unclosed quote throws.
      if (close == std::string::npos) throw std::invalid_argument("an open ' in: " + command);
      current += command.substr(i + 1, close - i - 1);
      i = close;
    } else if (c == '"') {
      in_argument = true;
      for (++i;; ++i) {
        if (i == command.size()) throw std::invalid_argument("an open \" in: " + command);
        if (command[i] == '"') break;
        if (command[i] == '\\' && i + 1 < command.size() &&
            std::string_view("$`\"\\\n").find(command[i + 1]) != std::string_view::npos) {
          ++i;
          if (command[i] != '\n') current += command[i];
          continue;
        }
        current += command[i];
      }
    } else if (c == '\\' && i + 1 < command.size()) {
      ++i;
      if (command[i] != '\n') {
        current += command[i];
        in_argument = true;
      }
    } else {
      current += c;
      in_argument = true;
    }
  }
  end_argument();
  return arguments;
}

std::string KeyFileValue(const std::string& text, const std::string& group,
                         const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  bool in_group = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("[")) {
      // A line matches only as exactly "[group]". In that group, the first line starting with key=
      // returns its raw text after the '='. A group or key that is missing gives "".
      in_group = line == "[" + group + "]";
    } else if (in_group && line.starts_with(key + "=")) {
      return line.substr(key.size() + 1);
    }
  }
  return {};
}

}  // namespace tarnbeck::testing
