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

uint32_t be(const std::vector<unsigned char>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + i];
  return v;
}

int64_t sales_root_page(const std::filesystem::path& db_file) {
  std::unique_ptr<Connection> conn = Connection::open(db_file, 1000).value();
  return conn->query_int64("SELECT rootpage FROM sqlite_schema WHERE name = 'sales'").value();
}

}  // namespace

void zero_sales_page(const std::filesystem::path& db_file) {
  int64_t root = sales_root_page(db_file);
  std::vector<unsigned char> bytes = read_bytes(db_file);
  uint32_t page_size = be(bytes, 16, 2);
  if (page_size == 1) page_size = 65536;
  size_t root_at = static_cast<size_t>(root - 1) * page_size;
  // An interior table page (type 5) points to its children; its first cell
  // begins with the page number of the first leaf.
  ASSERT_EQ(5, bytes[root_at]) << "the sales table must span several pages";
  uint32_t first_cell = be(bytes, root_at + 12, 2);
  uint32_t leaf = be(bytes, root_at + first_cell, 4);
  size_t leaf_at = static_cast<size_t>(leaf - 1) * page_size;
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(leaf_at),
            bytes.begin() + static_cast<std::ptrdiff_t>(leaf_at + page_size), 0);
  write_bytes(db_file, bytes);
}

void truncate_half(const std::filesystem::path& db_file) {
  std::filesystem::resize_file(db_file, std::filesystem::file_size(db_file) / 2);
}

void garble_header(const std::filesystem::path& db_file) {
  std::vector<unsigned char> bytes = read_bytes(db_file);
  for (size_t i = 0; i < 100 && i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(0xA5 ^ i);
  write_bytes(db_file, bytes);
}

void empty_file(const std::filesystem::path& db_file) { std::filesystem::resize_file(db_file, 0); }

ReadOnlyDir::ReadOnlyDir(std::filesystem::path dir) : dir_(std::move(dir)) { set(true); }

ReadOnlyDir::~ReadOnlyDir() { set(false); }

void ReadOnlyDir::set(bool on) {
  if (::geteuid() == 0) {
    std::string cmd = std::string("chattr ") + (on ? "+i" : "-i") + " '" + dir_.string() + "'";
    ASSERT_EQ(0, std::system(cmd.c_str())) << cmd;
  } else {
    ::chmod(dir_.c_str(), on ? 0555 : 0700);
  }
}

}  // namespace pdv::test
