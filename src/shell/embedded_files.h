// The served front-end files, compressed with Brotli inside the program.
#ifndef PDV_SHELL_EMBEDDED_FILES_H_
#define PDV_SHELL_EMBEDDED_FILES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.h"

namespace pdv {

struct EmbeddedFile {
  const char* path;  // "/index.html"
  const unsigned char* data;
  size_t size;
  size_t raw_size;
};

// Written at build time by pdv-embed.
extern const EmbeddedFile kEmbeddedFiles[];
extern const size_t kEmbeddedFileCount;

// The file stored under "path" ("/" is "/index.html"), or null.
const EmbeddedFile* find_embedded(std::string_view path);

// The file's bytes, decompressed.
Result<std::string> inflate_embedded(const EmbeddedFile& file);

// The MIME type served for "path", from its extension.
const char* mime_type_for(std::string_view path);

}  // namespace pdv

#endif  // PDV_SHELL_EMBEDDED_FILES_H_
