/*
 * Finds out whether the feed offers a release newer than the running one. build_updater collects
 * the address and the public key and refuses to go on without usable ones. The resulting Updater
 * fetches the manifest in check, parse_manifest turns it into an UpdateRelease, and
 * version_is_newer decides whether it is offered. Version numbers stay strings of digits
 * throughout, so a long number cannot overflow. The package's signature is carried along here but
 * not verified.
 */
#include "update/update_feed.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "update/update_endpoint.h"
#include "util/text_trim.h"

namespace pdv {
namespace {

bool numeric_id(std::string_view s) {
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // "0" and "10" pass; "01" does not. compare_numeric depends on this form.
  return s.size() == 1 || s[0] != '0';
}

// Dot-separated identifiers of letters, digits and hyphens; numeric ones
// without leading zeros when "strict" (pre-release), free in build metadata.
bool ids_ok(std::string_view s, bool strict) {
  if (s.empty()) return false;
  size_t start = 0;
  // The "<=" allows one more round when the text ends in a dot: for "rc." start becomes 3, equal
  // to the size, and the empty identifier found there is refused.
  while (start <= s.size()) {
    size_t end = std::min(s.find('.', start), s.size());
    std::string_view id = s.substr(start, end - start);
    if (id.empty()) return false;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold for bytes outside ASCII.
    if (!std::all_of(id.begin(), id.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; })) {
      return false;
    }
    bool all_digits = std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
    // As a pre-release "rc.01" is refused, but "01a" passes because it is not a number.
    if (strict && all_digits && !numeric_id(id)) return false;
    start = end + 1;
  }
  return true;
}

// An absolute address: a scheme, "://" and a host without blanks.
bool url_parses(const std::string& url) {
  size_t colon = url.find("://");
  // The colon == 0 test also guarantees that url[0] is part of a scheme.
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
    return false;
  }
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  std::string rest = url.substr(colon + 3);
  // Without a "/", "?" or "#" the search gives npos and the whole rest is the host.
  std::string host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty() || host.find_first_of(" \t\r\n") != std::string::npos) return false;
  return host[0] != ':' && host[0] != '@';
}

// A value of another type counts as missing, so a number under "version" ends up as an invalid
// version.
std::string text_or_empty(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Result<UpdateRelease> parse_manifest(const std::string& body) {
  Result<Json> parsed = parse_json(body);
  if (!parsed.ok() || !parsed.value().is_object()) {
    return Error::Invalid("o manifesto de versões não é um JSON válido");
  }
  const Json& m = parsed.value();
  UpdateRelease release;
  release.version = text_or_empty(m, "version");
  // A missing version is an empty string here and fails as well, so a returned release has a
  // version that can be compared.
  if (!parse_semver(release.version)) {
    return Error::Invalid("versão inválida no manifesto: " + release.version);
  }
  std::string notes = text_or_empty(m, "notes");
  if (!notes.empty()) release.notes = notes;
  auto platforms = m.find("platforms");
  // A manifest without this platform is not an error: url and signature stay empty, the release
  // can still be announced, and verified_package refuses it at install time.
  if (platforms != m.end() && platforms->is_object()) {
    auto entry = platforms->find(kUpdatePlatform);
    if (entry != platforms->end() && entry->is_object()) {
      release.url = text_or_empty(*entry, "url");
      release.signature = text_or_empty(*entry, "signature");
    }
  }
  return release;
}

// -1, 0 or 1: "a" before, equal to or after "b", both numeric identifiers
// without leading zeros.
int compare_numeric(const std::string& a, const std::string& b) {
  // Without leading zeros the longer number is the larger one, so "10" comes after "9". At equal
  // length the order of the text is the order of the numbers.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

std::vector<std::string> dot_ids(const std::string& s) {
  std::vector<std::string> ids;
  size_t start = 0;
  for (size_t end; (end = s.find('.', start)) != std::string::npos; start = end + 1) {
    ids.push_back(s.substr(start, end - start));
  }
  // The loop stops at the last dot, so the final identifier is added here; a text without dots
  // gives one identifier.
  ids.push_back(s.substr(start));
  return ids;
}

// Pre-release order: a release without one comes after any with one;
// identifiers compare one by one, numbers numerically and below words.
int compare_pre(const std::string& a, const std::string& b) {
  // 1.0.0 comes after 1.0.0-rc.1, and two versions without a pre-release are equal.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : a.empty() ? 1 : -1;
  std::vector<std::string> x = dot_ids(a), y = dot_ids(b);
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    bool xn = numeric_id(x[i]), yn = numeric_id(y[i]);
    // Two numbers compare by value, a number comes before a word, and two words compare byte by
    // byte, so upper case sorts before lower case.
    int c = xn && yn ? compare_numeric(x[i], y[i]) : xn != yn ? (xn ? -1 : 1) : x[i].compare(y[i]);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  // When the shared identifiers are equal the shorter list comes first: "rc" is before "rc.1".
  return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

}  // namespace

bool version_is_newer(const std::string& offered, const std::string& running) {
  std::optional<SemVer> a = parse_semver(offered), b = parse_semver(running);
  // A version that cannot be parsed, on either side, means that no update is offered.
  if (!a || !b) return false;
  // The first part that differs decides: for 1.10.0 against 1.9.3 the majors are equal, "10" beats
  // "9", and patch is not looked at.
  for (auto part : {&SemVer::major, &SemVer::minor, &SemVer::patch}) {
    int c = compare_numeric(*a.*part, *b.*part);
    if (c != 0) return c > 0;
  }
  // An equal version is not newer. Build metadata plays no part, so 1.4.0+2 is not offered over
  // 1.4.0+1.
  return compare_pre(a->pre, b->pre) > 0;
}

std::optional<SemVer> parse_semver(const std::string& text) {
  std::string_view s = text;
  SemVer v;
  // The build part is cut off first because it may contain hyphens, which would otherwise be taken
  // for the start of a pre-release. "1.4.0-rc.1+5" yields build "5", then pre "rc.1", then
  // "1.4.0".
  size_t plus = s.find('+');
  if (plus != std::string_view::npos) {
    v.build = std::string(s.substr(plus + 1));
    if (!ids_ok(v.build, false)) return std::nullopt;
    s = s.substr(0, plus);
  }
  size_t dash = s.find('-');
  if (dash != std::string_view::npos) {
    v.pre = std::string(s.substr(dash + 1));
    if (!ids_ok(v.pre, true)) return std::nullopt;
    s = s.substr(0, dash);
  }
  size_t d1 = s.find('.');
  size_t d2 = d1 == std::string_view::npos ? d1 : s.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  v.major = std::string(s.substr(0, d1));
  v.minor = std::string(s.substr(d1 + 1, d2 - d1 - 1));
  v.patch = std::string(s.substr(d2 + 1));
  if (!numeric_id(v.major) || !numeric_id(v.minor) || !numeric_id(v.patch)) return std::nullopt;
  return v;
}

Result<std::optional<UpdateRelease>> Updater::check(const FeedFetch& fetch) const {
  HttpGetAnswer answer = fetch(endpoint_);
  // Tested before "answered", so an oversized manifest gets its own message whatever that flag
  // says.
  if (answer.too_large) {
    return Error::Invalid("o manifesto de versões é grande demais (mais de " +
                          std::to_string(kHttpGetMaxBody / 1024) + " KB)");
  }
  if (!answer.answered) return Error::Internal("o servidor de atualizações não respondeu");
  if (answer.status < 200 || answer.status > 299) {
    return Error::Internal("o servidor de atualizações respondeu " +
                           std::to_string(answer.status));
  }
  Result<UpdateRelease> release = parse_manifest(answer.body);
  if (!release.ok()) return release.error();
  // An older or equal version is a success with an empty optional, which callers can tell apart
  // from a failed check.
  if (!version_is_newer(release.value().version, current_)) return std::optional<UpdateRelease>();
  return std::optional<UpdateRelease>(release.value());
}

Result<Updater> build_updater(Platform& app, const UpdateFeedConfig& feed,
                              const std::string& current) {
  std::optional<std::string> endpoint = update_endpoint(app, feed);
  if (!endpoint) return Error::Invalid("O endereço de atualizações ainda não foi configurado.");
  if (!url_parses(*endpoint)) return Error::Invalid("Endereço de atualizações inválido.");
  // An address from the configuration file has not passed this rule on its way here, so it is
  // applied before an Updater exists that could fetch from it.
  if (!update_address_secure(*endpoint)) return Error::Denied(kInsecureFeedText);
  Result<UpdatePublicKey> key = decode_update_public_key(feed.public_key);
  if (!key.ok()) {
    // A key that does not decode (kInvalid) is a key not configured; the
    // decoder's wording decides nothing.
    if (key.error().kind() == Error::Kind::kInvalid) {
      return Error::Internal(
          "A chave pública de atualização deste aplicativo ainda não foi configurada.");
    }
    // Other kinds of failure are passed on unchanged, so they are not mistaken for a key that was
    // not configured.
    return key.error();
  }
  return Updater(*endpoint, key.value(), current);
}

}  // namespace pdv
