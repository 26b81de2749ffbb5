/*
 * Turns errno values and SQLite result codes into short Portuguese sentences. Each kind has a
 * lookup that returns null for a code it does not list, and a public function that then falls back
 * to the wording of the system or of SQLite. The full number is appended in each case, so two
 * codes that share a sentence can still be told apart.
 */
#include "util/error_text.h"

#include <cerrno>
#include <system_error>

namespace pdv {
namespace {

const char* errno_words(int err) {
  switch (err) {
    case ENOENT: return "arquivo ou pasta não encontrado";
    case ENOTDIR: return "não é uma pasta";
    case EISDIR: return "é uma pasta, não um arquivo";
    case EACCES: return "permissão negada";
    case EPERM: return "operação não permitida";
    case ENOSPC: return "o disco está cheio";
    case EDQUOT: return "a cota de disco acabou";
    case EROFS: return "o disco está protegido contra gravação";
    case EEXIST: return "o arquivo já existe";
    case ENOTEMPTY: return "a pasta não está vazia";
    case EIO: return "erro de leitura ou gravação no disco";
    case EBUSY: return "o arquivo está em uso";
    case ETXTBSY: return "o arquivo está em uso";
    case EMFILE: return "arquivos abertos demais";
    case ENFILE: return "arquivos abertos demais no sistema";
    case ENAMETOOLONG: return "nome de arquivo longo demais";
    case EXDEV: return "não é possível mover entre discos diferentes";
    case EFBIG: return "arquivo grande demais";
    case ENOMEM: return "memória insuficiente";
    case EINVAL: return "argumento inválido";
    case ELOOP: return "atalhos (links) demais no caminho";
    // On Linux EWOULDBLOCK has the same number, so it is covered here and a case of its own would
    // not compile.
    case EAGAIN: return "recurso temporariamente indisponível";
    case EINTR: return "operação interrompida";
    case ETIMEDOUT: return "o tempo de espera acabou";
    case ECONNREFUSED: return "conexão recusada";
    case ENOEXEC: return "o arquivo não é um programa";
    default: return nullptr;
  }
}

// SQLite's primary result codes (the low byte of an extended code); their
// numbers are fixed by SQLite's file format and API.
const char* sqlite_words(int primary) {
  // Expects a code already cut to its low byte. Codes 1 and 19 are left out on purpose of the
  // fallback: sqlite_error_text adds SQLite's own message to them.
  switch (primary) {
    case 2: return "erro interno do SQLite";
    case 3: return "acesso ao arquivo do banco negado";
    case 4: return "operação cancelada";
    case 5: return "o banco de dados está em uso por outro programa";
    case 6: return "o banco de dados está bloqueado";
    case 7: return "memória insuficiente";
    case 8: return "o banco de dados está protegido contra gravação";
    case 9: return "operação interrompida";
    case 10: return "erro de leitura ou gravação no disco";
    case 11: return "o arquivo do banco de dados está danificado";
    case 13: return "o disco está cheio";
    case 14: return "não foi possível abrir o arquivo do banco de dados";
    case 15: return "falha no bloqueio do banco de dados";
    case 17: return "a estrutura do banco de dados mudou";
    case 18: return "dado grande demais";
    case 20: return "tipo de dado incompatível";
    case 21: return "uso incorreto do SQLite";
    case 22: return "arquivo grande demais para o sistema";
    case 23: return "acesso negado";
    case 25: return "parâmetro fora do intervalo";
    case 26: return "o arquivo não é um banco de dados";
    default: return nullptr;
  }
}

}  // namespace

std::string os_error_text(int err) {
  const char* words = errno_words(err);
  // error_code supplies the system's text for an unlisted errno, so the result is never built from
  // a null pointer.
  std::string text = words != nullptr ? words : std::error_code(err, std::generic_category()).message();
  return text + " (erro do sistema " + std::to_string(err) + ")";
}

std::string sqlite_error_text(int code, std::string_view original) {
  // The low byte of an extended code is its primary code: 522 is 2 * 256 + 10, so it gets the
  // sentence for 10, a read or write error, while the suffix still says "SQLite 522".
  const char* words = sqlite_words(code & 0xff);
  std::string text;
  if (words != nullptr) {
    // A listed code drops "original", as its sentence already tells what happened.
    text = words;
  } else if ((code & 0xff) == 19) {
    // Constraint failures, such as 2067 (8 * 256 + 19), keep SQLite's message because it names the
    // table and column or the rule concerned.
    text = "regra do banco de dados violada: " + std::string(original);
  } else {
    text = "erro do banco de dados: " + std::string(original);
  }
  return text + " (SQLite " + std::to_string(code) + ")";
}

}  // namespace pdv
