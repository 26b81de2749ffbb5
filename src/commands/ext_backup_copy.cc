/*
 * Returns at once: no copy is made and no outcome recorded.
 */
#include "commands/ext_backup_copy.h"

#include "commands/ext_backup_state.h"
#include "util/platform.h"

namespace pdv {

void copy_to_external_if_configured(Platform&, ExtBackupState&, const std::filesystem::path&) {}

}  // namespace pdv
