/*
 * Opens a link by starting a detached helper program with the address as its argument, after a
 * check that admits only https addresses free of blanks and control bytes.
 */
#include "util/browser.h"

#include <cstdlib>

#include "util/spawn.h"

namespace pdv {
namespace {

constexpr char kPrefix[] = "Não foi possível abrir o navegador: ";

bool is_plain_https(const std::string& url) {
  if (url.rfind("https://", 0) != 0 || url.size() <= 8) return false;
  // Taken as unsigned, so bytes from 0x80 up pass; as negative chars they would fail the 0x20
  // test.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

Status open_in_browser(const std::string& url) {
  if (!is_plain_https(url)) return Error::Invalid(std::string(kPrefix) + "endereço não permitido");
  // Tests point this at a stand-in so that no browser opens.
  const char* opener = std::getenv("PDV_URL_OPENER");
  std::string program = opener != nullptr && opener[0] != '\0' ? opener : "xdg-open";
  Status started = spawn_detached({program, url});
  if (!started.ok()) return Error::Internal(kPrefix + started.error().text());
  return Status::Ok();
}

}  // namespace pdv
