/*
 * Damages database files by changing their bytes directly, and freezes folders, so tests can meet
 * real faults. To zero a page, a short-lived connection first asks SQLite for the root page; once
 * it is closed, the whole file is read, changed in memory and written back. Pages still in the log
 * would be missed, so the log must be folded in beforehand.
 */
#include "backup/damaged_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "store/sqlite.h"

namespace pdv::test {
namespace {

std::vector<unsigned char> read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads n bytes, at most 4, high byte first as SQLite stores them: 0x10 0x00 gives 4096.
uint32_t be(const std::vector<unsigned char>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + i];
  return v;
}

int64_t root_page(const std::filesystem::path& db_file, const std::string& name) {
  std::unique_ptr<Connection> conn = Connection::open(db_file, 1000).value();
  return conn->query_int64("SELECT rootpage FROM sqlite_schema WHERE name = '" + name + "'").value();
}

int64_t sales_root_page(const std::filesystem::path& db_file) { return root_page(db_file, "sales"); }

// The size sits at offset 16 in two bytes, too few for 65536, which is stored as 1.
uint32_t page_size_of(const std::vector<unsigned char>& bytes) {
  uint32_t size = be(bytes, 16, 2);
  return size == 1 ? 65536 : size;
}

// Pages count from 1: page 3 of 4096 bytes starts at 8192.
void zero_page(std::vector<unsigned char>& bytes, uint32_t page_size, int64_t page) {
  size_t at = static_cast<size_t>(page - 1) * page_size;
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(at + page_size), 0);
}

}  // namespace

void zero_index_root(const std::filesystem::path& db_file, const std::string& index) {
  int64_t root = root_page(db_file, index);
  // Page 1 holds the file header and the schema, so zeroing it would ruin far more than an index.
  ASSERT_GT(root, 1) << index;
  std::vector<unsigned char> bytes = read_bytes(db_file);
  zero_page(bytes, page_size_of(bytes), root);
  write_bytes(db_file, bytes);
}

void zero_sales_page(const std::filesystem::path& db_file) {
  int64_t root = sales_root_page(db_file);
  std::vector<unsigned char> bytes = read_bytes(db_file);
  uint32_t page_size = page_size_of(bytes);
  size_t root_at = static_cast<size_t>(root - 1) * page_size;
  // An interior table page (type 5) points to its children; its first cell
  // begins with the page number of the first leaf.
  ASSERT_EQ(5, bytes[root_at]) << "the sales table must span several pages";
  // The cell pointers follow the 12-byte header of an interior page, and each is an offset from
  // the start of the page.
  uint32_t first_cell = be(bytes, root_at + 12, 2);
  uint32_t leaf = be(bytes, root_at + first_cell, 4);
  zero_page(bytes, page_size, leaf);
  write_bytes(db_file, bytes);
}

void truncate_half(const std::filesystem::path& db_file) {
  std::filesystem::resize_file(db_file, std::filesystem::file_size(db_file) / 2);
}

void garble_header(const std::filesystem::path& db_file) {
  std::vector<unsigned char> bytes = read_bytes(db_file);
  // Byte 0 becomes 0xA5 and byte 1 0xA4, so the SQLite signature is gone.
  for (size_t i = 0; i < 100 && i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(0xA5 ^ i);
  write_bytes(db_file, bytes);
}

void empty_file(const std::filesystem::path& db_file) { std::filesystem::resize_file(db_file, 0); }

ReadOnlyDir::ReadOnlyDir(std::filesystem::path dir) : dir_(std::move(dir)) { set(true); }

ReadOnlyDir::~ReadOnlyDir() { set(false); }

// Root passes over mode bits, hence the immutable attribute. ASSERT_EQ needs a function returning
// void, which a constructor is not.
void ReadOnlyDir::set(bool on) {
  if (::geteuid() == 0) {
    std::string cmd = std::string("chattr ") + (on ? "+i" : "-i") + " '" + dir_.string() + "'";
    ASSERT_EQ(0, std::system(cmd.c_str())) << cmd;
  } else {
    ::chmod(dir_.c_str(), on ? 0555 : 0700);
  }
}

}  // namespace pdv::test
