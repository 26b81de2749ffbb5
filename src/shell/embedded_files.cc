/*
 * Looks up a served file by exact path in a table built into the program, decompresses it whole
 * into memory, and picks its MIME type from the ending of the path alone, without consulting the
 * table.
 */
#include "shell/embedded_files.h"

#include <brotli/decode.h>

namespace pdv {

const EmbeddedFile* find_embedded(std::string_view path) {
  if (path == "/") path = "/index.html";
  for (size_t i = 0; i < kEmbeddedFileCount; ++i) {
    if (path == kEmbeddedFiles[i].path) return &kEmbeddedFiles[i];
  }
  return nullptr;
}

Result<std::string> inflate_embedded(const EmbeddedFile& file) {
  std::string out(file.raw_size, '\0');
  size_t size = out.size();
  BrotliDecoderResult r = BrotliDecoderDecompress(
      file.size, file.data, &size, reinterpret_cast<uint8_t*>(out.data()));
  // The decoder takes size as the room in out and sets it to the bytes written; a stream that ends
  // short of raw_size is refused like one that does not fit.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || size != file.raw_size) {
    return Error::Internal(std::string("Arquivo embutido corrompido: ") + file.path);
  }
  return out;
}

const char* mime_type_for(std::string_view path) {
  struct Entry {
    const char* ext;
    const char* type;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".json", "application/json"},
  };
  for (const Entry& e : kTypes) {
    std::string_view ext(e.ext);
    // The length test keeps the subtraction from wrapping. For "/a.woff2" the last five characters
    // are "woff2", so ".woff" cannot match it.
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return e.type;
  }
  return "application/octet-stream";
}

}  // namespace pdv
