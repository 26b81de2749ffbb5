/*
 * Builds the Portuguese messages for a CUPS queue or job that is held up or lost. Both job texts
 * open with kJobUnconfirmed, so they can be told by that start. The paused and refusing queue
 * texts share on_page, which adds the web route when a page is known, and shell_word, which fits
 * the name into the closing terminal command.
 */
#include "spooler/print_texts.h"

#include <cctype>

namespace pdv {
namespace {

// A name as typed in a terminal: quoted when it holds anything but
// letters, digits and - _ .
std::string shell_word(const std::string& name) {
  // An empty name is not plain either: it comes out as '' and still counts as one argument.
  bool plain = !name.empty();
  // Unsigned, since std::isalnum is undefined for the negative values a plain char may give.
  for (unsigned char c : name) {
    if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) plain = false;
  }
  if (plain) return name;
  std::string out = "'";
  // A quote closes the string, adds \' and opens it again: d'or becomes 'd'\''or'.
  for (char c : name) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Ends in “ou ” because the terminal command follows in the same sentence.
std::string on_page(const std::string& page, const char* button) {
  if (page.empty()) return "";
  return "abra " + page + " no navegador e escolha “" + button + "” no menu “Manutenção”, ou ";
}

}  // namespace

std::string job_unconfirmed_text() {
  return std::string(kJobUnconfirmed) +
         ": o serviço de impressão (CUPS) parou de responder no meio do trabalho. A impressão pode "
         "ter saído incompleta; confira a impressora antes de imprimir de novo. O trabalho será "
         "cancelado assim que o serviço voltar, para não sair outra vez sozinho.";
}

std::string job_cut_off_text() {
  return std::string(kJobUnconfirmed) +
         ": o serviço de impressão (CUPS) parou no meio do trabalho, que foi cancelado. A "
         "impressão pode ter saído incompleta; confira a impressora antes de imprimir de novo.";
}

std::string paused_queue_text(const std::string& name, const std::string& page) {
  return "A impressora “" + name + "” está pausada no sistema de impressão (CUPS). Para retomar, " +
         on_page(page, "Retomar impressora") + "digite no terminal: cupsenable " + shell_word(name);
}

std::string rejecting_queue_text(const std::string& name, const std::string& page) {
  return "A impressora “" + name +
         "” não está aceitando trabalhos no sistema de impressão (CUPS). Para voltar a aceitar, " +
         on_page(page, "Aceitar trabalhos") + "digite no terminal: cupsaccept " + shell_word(name);
}

std::string removed_queue_text(const std::string& name) {
  return "A impressora “" + name +
         "” foi removida do sistema de impressão durante o trabalho; ele não foi impresso por "
         "inteiro.";
}

}  // namespace pdv
