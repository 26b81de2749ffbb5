/*
 * Finds the strings that tie a path to this computer's user and masks them in report text.
 * personal_paths_of collects the data folder's paths and the user's names, and the two hide
 * functions take that result and return a scrubbed copy. hide_data_dirs looks for whole literal
 * paths, while hide_user_folders walks the text once and rewrites single folder names. A data
 * folder below "/home/" is found by hide_data_dirs only while its path is intact, so that function
 * has to run before hide_user_folders.
 */
#include "telemetry/personal_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "json/unicode_text.h"

namespace pdv {
namespace {

char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

// A blank is not in this set, so a folder name with spaces is hidden whole: "/home/ana maria/x"
// becomes "/home/<u>/x".
bool ends_folder_name(char32_t c) { return c == U'\\' || c == U'/' || c == U'"' || c == U'\''; }

bool is_separator(char32_t c) { return c == U'\\' || c == U'/'; }

// Ends a path part: a separator, a quote, a blank or a character that
// cannot be in a name written in a message.
bool ends_part(char32_t c) {
  return ends_folder_name(c) || c == U' ' || c == U':' || c == U';' || c == U',' || c == U'(' ||
         c == U')' || c == U'<' || c == U'>' || c == U'=';
}

struct FolderPrefix {
  // Must be lower case when any_case is set, because matches_at lowers only the input.
  std::u32string text;
  bool any_case;
};

const std::vector<FolderPrefix>& folder_prefixes() {
  static const std::vector<FolderPrefix> kPrefixes = {
      {U"\\users\\", true}, {U"/home/", false}, {U"/media/", false}};
  return kPrefixes;
}

bool matches_at(const std::u32string& in, size_t i, const FolderPrefix& p) {
  if (i + p.text.size() > in.size()) return false;
  for (size_t k = 0; k < p.text.size(); ++k) {
    char32_t c = p.any_case ? ascii_lower(in[i + k]) : in[i + k];
    if (c != p.text[k]) return false;
  }
  return true;
}

void add_name(std::vector<std::u32string>& names, const std::string& name) {
  // Counting code points makes an accented letter one letter, although it takes two bytes in
  // UTF-8.
  std::u32string n = utf8_to_code_points(name);
  // One letter would hide ordinary path parts, and is no name to protect.
  if (n.size() < 2 || std::find(names.begin(), names.end(), n) != names.end()) return;
  names.push_back(n);
}

std::vector<std::u32string> user_names() {
  std::vector<std::u32string> names;
  char buf[4096];
  passwd pw{};
  passwd* found = nullptr;
  // The call can return 0 and still leave "found" null when the account has no entry. The name
  // points into buf, so it is copied while buf is alive.
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr) {
    add_name(names, found->pw_name);
  }
  for (const char* var : {"USER", "LOGNAME"}) {
    const char* v = std::getenv(var);
    if (v != nullptr) add_name(names, v);
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr) add_name(names, std::filesystem::path(home).filename().string());
  return names;
}

// Replaces the part that starts at "i" when it is one of the names.
size_t hide_name_part(const std::u32string& in, size_t i, const PersonalPaths& personal,
                      std::u32string& out) {
  size_t end = i;
  while (end < in.size() && !ends_part(in[end])) ++end;
  // A name in running text stays: "ana" is hidden in "/srv/ana" and in "ana/docs", but not in
  // "erro de ana".
  bool beside_separator = (i > 0 && is_separator(in[i - 1])) ||
                          (end < in.size() && is_separator(in[end]));
  std::u32string part = in.substr(i, end - i);
  bool named = beside_separator && std::find(personal.user_names.begin(),
                                             personal.user_names.end(),
                                             part) != personal.user_names.end();
  out += named ? std::u32string(U"<u>") : part;
  // The character that ended the part is left to the caller, which copies it.
  return end;
}

}  // namespace

PersonalPaths personal_paths_of(const std::filesystem::path& data_dir) {
  PersonalPaths p;
  p.user_names = user_names();
  std::string plain = data_dir.string();
  while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  // A lone "/" is left out, since replacing it would destroy every path in the text.
  if (plain.size() > 1) p.data_dirs.push_back(utf8_to_code_points(plain));
  std::error_code ec;
  std::string resolved = std::filesystem::weakly_canonical(data_dir, ec).string();
  if (!ec && resolved.size() > 1 && resolved != plain) {
    p.data_dirs.push_back(utf8_to_code_points(resolved));
  }
  return p;
}

std::u32string hide_data_dirs(const std::u32string& text, const PersonalPaths& personal) {
  std::u32string out = text;
  for (const std::u32string& dir : personal.data_dirs) {
    for (size_t at = out.find(dir); at != std::u32string::npos; at = out.find(dir, at)) {
      out.replace(at, dir.size(), U"<dados>");
      // Steps over the 7 characters of "<dados>", so the search does not look inside its own
      // replacement.
      at += 7;
    }
  }
  return out;
}

std::u32string hide_user_folders(const std::u32string& in, const PersonalPaths& personal) {
  std::u32string out;
  size_t i = 0;
  while (i < in.size()) {
    auto prefix = std::find_if(folder_prefixes().begin(), folder_prefixes().end(),
                               [&](const FolderPrefix& p) { return matches_at(in, i, p); });
    if (prefix != folder_prefixes().end()) {
      // The prefix is copied from the input and keeps its letter case: "\Users\ana\x" becomes
      // "\Users\<u>\x".
      out.append(in, i, prefix->text.size());
      i += prefix->text.size();
      while (i < in.size() && !ends_folder_name(in[i])) ++i;
      out += U"<u>";
    } else if (!ends_part(in[i]) && (out.empty() || ends_part(out.back()))) {
      // Reached only at the start of a part, so a name inside a longer word is not matched. At
      // least one character is consumed, which keeps the loop moving.
      i = hide_name_part(in, i, personal, out);
    } else {
      out.push_back(in[i++]);
    }
  }
  return out;
}

}  // namespace pdv
