// Damage as disks and power cuts make it, done to a real database file:
// a zeroed page in the middle of the sales table, a cut-off file, a
// garbled header, an emptied file; and a folder nobody may write to.
#ifndef PDV_TESTS_HOST_BACKUP_DAMAGED_STORE_H_
#define PDV_TESTS_HOST_BACKUP_DAMAGED_STORE_H_

#include <filesystem>
#include <string>

namespace pdv::test {

// Zeroes one leaf page of the "sales" table (the file must be closed, its
// log folded in). Fails the test when the table has no interior page.
void zero_sales_page(const std::filesystem::path& db_file);

// Zeroes the root page of the index "index" (the file must be closed, its
// log folded in): the table's rows stay whole.
void zero_index_root(const std::filesystem::path& db_file, const std::string& index);

// Cuts the file to half its size.
void truncate_half(const std::filesystem::path& db_file);

// Overwrites the 100-byte SQLite header with other bytes.
void garble_header(const std::filesystem::path& db_file);

// Empties the file, as a power cut during a disk repair leaves it.
void empty_file(const std::filesystem::path& db_file);

// While it lives, nothing can be created, renamed or deleted in "dir",
// also for root (the immutable attribute; mode 0555 for other users).
class ReadOnlyDir {
 public:
  explicit ReadOnlyDir(std::filesystem::path dir);
  ~ReadOnlyDir();
  ReadOnlyDir(const ReadOnlyDir&) = delete;
  ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;

 private:
  void set(bool on);
  std::filesystem::path dir_;
};

}  // namespace pdv::test

#endif  // PDV_TESTS_HOST_BACKUP_DAMAGED_STORE_H_
