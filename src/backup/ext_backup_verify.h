// external_backup_verify: whether the newest copy in the external folder
// opens as a backup, and what it holds. Restores and changes nothing.
#ifndef PDV_BACKUP_EXT_BACKUP_VERIFY_H_
#define PDV_BACKUP_EXT_BACKUP_VERIFY_H_

#include "json/json.h"
#include "util/result.h"

namespace pdv {

class AuthState;
class Platform;

// {"file","at","bytes","products","sales","clients","users"} of the newest
// ".json" in "<folder>/PDV-Tarvo-backup" (any, a pre-update copy too):
// its name, last-write time, size and the lengths of those arrays
// ("clients" and "users" are 0 when missing), and "checksum": whether the
// checksum kept beside it vouched for its content (false for a copy
// without one). REQUIRES admin or gerente.
// Fails, in this order of checks, with "A cópia externa não está
// configurada.", "A pasta da cópia não está disponível agora (...)",
// "Ainda não há cópia nessa pasta. ...", "Não consegui ler a cópia: {}",
// "O backup {file} está danificado: ..." (its checksum does not match),
// "O arquivo da cópia está corrompido: não abre como backup." and "O
// arquivo não parece um backup do Quenvar (faltam produtos e vendas).".
Result<Json> external_backup_verify(Platform& app, AuthState& auth);

}  // namespace pdv

#endif  // PDV_BACKUP_EXT_BACKUP_VERIFY_H_
